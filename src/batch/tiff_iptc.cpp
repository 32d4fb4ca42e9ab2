/*
 * Reads a classic TIFF file's IPTC straight from its bytes when the file holds exactly one plain
 * copy of it. TiffReader reads the header's byte order and first directory offset, then walks a
 * queue of directory offsets. Each directory queues its EXIF and sub-directory offsets and then
 * its next one, and records IPTC and Photoshop entries along the way. readTiffIptc then gives back
 * the block only when nothing found makes the shape doubtful.
 */
#include "batch/tiff_iptc.h"

#include "batch/iptc_block.h"
#include "platform/regular_file.h"

#include <QFile>
#include <QList>
#include <QSet>

namespace {

constexpr quint16 kIptcTag = 0x83bb, kPhotoshopTag = 0x8649, kExifIfdTag = 0x8769, kSubIfdsTag = 0x014a;
// Bounds of the walk: more directories or entries than a picture's makers write, and more IPTC
// or Photoshop data than any run writes, leave the file to ExifTool.
constexpr int kMostDirectories = 64, kMostEntries = 4096;
// One mebibyte; an entry whose data is larger stops the walk.
constexpr qint64 kMostBlockBytes = 16 * 65536;

int typeSize(quint16 type)
{
    // Bytes per value of each TIFF field type; a type outside the table gives 0, which
    // readDirectory treats as unreadable.
    static const int sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    return type < std::size(sizes) ? sizes[type] : 0;
}

class TiffReader {
public:
    explicit TiffReader(QFile &file) : file(file) {}

    // "II" means little-endian and "MM" big-endian; bytes 4 to 7 hold the first directory's
    // offset, the walk's only start.
    bool readHeader()
    {
        const QByteArray head = file.read(8);
        if (head.startsWith(QByteArray("II*\0", 4)))
            little = true;
        else if (!head.startsWith(QByteArray("MM\0*", 4)))
            return false;
        pending << number(head, 4, 4);
        return true;
    }

    // Walks every directory reached; false when one could not be read whole or the bounds were met.
    bool walk()
    {
        // Offsets already read are skipped, so a chain that loops back ends instead of repeating.
        QSet<quint64> seen;
        while (!pending.isEmpty()) {
            const quint64 at = pending.takeFirst();
            if (at == 0 || seen.contains(at))
                continue;
            // The 65th distinct directory stops the walk.
            if (seen.size() >= kMostDirectories)
                return false;
            // Only the directory whose offset came from the header is read while nothing has been
            // seen yet.
            const bool first = seen.isEmpty();
            seen.insert(at);
            if (!readDirectory(at, first))
                return false;
        }
        return true;
    }

    QList<QByteArray> iptcInFirst;  // IPTC tag blocks of the first directory
    int iptcElsewhere = 0;          // IPTC tags in other directories
    bool photoshopIptc = false;     // IPTC among Photoshop resources, or Photoshop data not read whole
    bool swappedLongs = false;      // an IPTC block stored as little-endian LONGs

private:
    // Unsigned integer of `size` bytes in the file's byte order; little-endian bytes 2A 00 give
    // 42.
    quint64 number(const QByteArray &bytes, qsizetype at, int size) const
    {
        quint64 value = 0;
        for (int i = 0; i < size; ++i) {
            const int k = little ? size - 1 - i : i;
            value = value << 8 | uchar(bytes.at(at + k));
        }
        return value;
    }

    // None when the range is negative, over the block bound, past the file's end, or read short.
    std::optional<QByteArray> readAt(quint64 at, qint64 size)
    {
        if (size < 0 || size > kMostBlockBytes || at > quint64(file.size()) || qint64(at) + size > file.size()
            || !file.seek(qint64(at)))
            return std::nullopt;
        const QByteArray bytes = file.read(size);
        return bytes.size() == size ? std::optional<QByteArray>(bytes) : std::nullopt;
    }

    bool readDirectory(quint64 at, bool first)
    {
        const std::optional<QByteArray> countBytes = readAt(at, 2);
        if (!countBytes)
            return false;
        const int count = int(number(*countBytes, 0, 2));
        if (count > kMostEntries)
            return false;
        // Each entry is 12 bytes, followed by the 4-byte offset of the next directory; 3 entries
        // read 40 bytes.
        const std::optional<QByteArray> entries = readAt(at + 2, 12 * count + 4);
        if (!entries)
            return false;
        for (int i = 0; i < count; ++i) {
            const qsizetype e = 12 * i;
            const quint16 tag = quint16(number(*entries, e, 2)), type = quint16(number(*entries, e + 2, 2));
            const quint64 values = number(*entries, e + 4, 4);
            if (tag != kIptcTag && tag != kPhotoshopTag && tag != kExifIfdTag && tag != kSubIfdsTag)
                continue;
            // The count is at most 2^32 and the size per value at most 8, so the product fits
            // qint64.
            const qint64 size = qint64(values) * typeSize(type);
            if (typeSize(type) == 0 || size > kMostBlockBytes)
                return false;
            // Up to 4 bytes of data sit in the entry itself; larger data lies at the offset stored
            // there.
            std::optional<QByteArray> data
                = size <= 4 ? std::optional<QByteArray>(entries->mid(e + 8, size)) : readAt(number(*entries, e + 8, 4), size);
            if (!data)
                return false;
            if (tag == kExifIfdTag || tag == kSubIfdsTag) {
                const int step = typeSize(type);
                // Directory offsets are read as 4-byte values; any other type ends the walk.
                if (step != 4)
                    return false;
                for (qsizetype k = 0; k + 4 <= data->size(); k += 4)
                    pending << number(*data, k, 4);
            } else if (tag == kIptcTag) {
                // Set by a little-endian file whose IPTC tag uses a type wider than one byte;
                // readTiffIptc then gives up.
                swappedLongs = swappedLongs || (little && typeSize(type) > 1);
                if (first)
                    iptcInFirst << *data;
                else
                    ++iptcElsewhere;
            } else {
                // Photoshop data that cannot be split whole, or that holds IPTC, is marked as a
                // second IPTC source.
                const PhotoshopResources resources = photoshopResources(*data);
                photoshopIptc = photoshopIptc || !resources.whole || !resources.iptc.isEmpty();
            }
        }
        // Queued after this directory's EXIF and sub-directory offsets; an offset of 0 ends the
        // chain in walk.
        pending << number(*entries, 12 * count, 4);
        return true;
    }

    QFile &file;
    bool little = false;
    QList<quint64> pending;
};

} // namespace

std::optional<QByteArray> readTiffIptc(const QString &path)
{
    QFile file;
    if (!openRegularFile(file, path))
        return std::nullopt;
    TiffReader reader(file);
    // Any of these shapes leaves the IPTC to ExifTool.
    if (!reader.readHeader() || !reader.walk() || reader.iptcElsewhere > 0 || reader.photoshopIptc
        || reader.swappedLongs || reader.iptcInFirst.size() > 1)
        return std::nullopt;
    // An empty block when no directory had an IPTC tag.
    const QByteArray block = reader.iptcInFirst.value(0);
    if (!isWholeIptcBlock(block))
        return std::nullopt;
    return block;
}

bool isTiffFile(const QString &path)
{
    QFile file;
    if (!openRegularFile(file, path))
        return false;
    // A file shorter than 4 bytes matches neither signature.
    const QByteArray head = file.read(4);
    return head == QByteArray("II*\0", 4) || head == QByteArray("MM\0*", 4);
}
