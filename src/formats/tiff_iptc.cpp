#include "formats/tiff_iptc.h"

#include "formats/byte_order.h"
#include "formats/file_kind.h"
#include "formats/iptc_block.h"

#include <QBuffer>
#include <QSet>
#include <algorithm>

namespace {

constexpr quint16 kIptcTag = 0x83bb, kPhotoshopTag = 0x8649, kExifIfdTag = 0x8769, kSubIfdsTag = 0x014a,
                  kInteropIfdTag = 0xa005, kMakeTag = 0x010f, kMakerNoteTag = 0x927c, kDngPrivateTag = 0xc634;
// Directories ExifTool reads as EXIF, or data it reads IPTC from, that are not walked here:
// global parameters, the AFCP copy of IPTC, Leaf's data, Photoshop's document data, DNG
// profiles and Kodak's directory of its raw files.
const QSet<quint16> kNotWalked{0x0190, 0x8568, 0x8606, 0x888a, 0x935c, 0xc6f5, 0xfe00};
// The tags of Nikon's maker notes that hold the edits of its desktop program, IPTC among them.
const QSet<quint16> kNikonCaptureTags{0x0e01, 0x0e13};
// Bounds of the walk: more directories (walked or still to walk) or entries than a picture's
// makers write, more IPTC, Photoshop data or maker notes than any run writes, and more of
// such data read in all than a picture's metadata takes (a directory may name one large block
// thousands of times), leave the file to ExifTool.
constexpr int kMostDirectories = 64, kMostEntries = 4096;
constexpr qint64 kMostBlockBytes = 16 * 65536, kMostBytesRead = 16 * kMostBlockBytes;

int typeSize(quint16 type)
{
    static const int sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    return type < std::size(sizes) ? sizes[type] : 0;
}

bool makerNoteMayHoldIptc(const QByteArray &note, const QByteArray &make);

class TiffReader {
public:
    explicit TiffReader(QIODevice &source) : device(source) {}

    bool readHeader()
    {
        if (!device.seek(0))
            return false;
        // The byte order, and the offset of the first directory after it.
        const QByteArray head = device.read(8);
        const std::optional<ByteOrder> byteOrder = tiffByteOrder(head);
        if (!byteOrder || head.size() != 8)
            return false;
        order = *byteOrder;
        firstAt = number(head, 4, 4);
        return queue(firstAt);
    }

    // Walks every directory reached; false when one could not be read whole, the bounds were
    // met, or a place that may hold IPTC is not followed here.
    bool walk()
    {
        while (!pending.isEmpty()) {
            const quint64 at = pending.takeFirst();
            if (!readDirectory(at, at == firstAt))
                return false;
        }
        return true;
    }

    // The tags of the first directory alone.
    std::optional<QSet<quint16>> firstDirectoryTags()
    {
        const std::optional<QByteArray> entries = directoryEntries(firstAt);
        if (!entries)
            return std::nullopt;
        QSet<quint16> tags;
        for (qsizetype e = 0; e + 12 <= entries->size() - 4; e += 12)
            tags.insert(quint16(number(*entries, e, 2)));
        return tags;
    }

    struct Block {
        QByteArray bytes;
        bool photoshop = false;  // an IPTC resource of the Photoshop tag
    };
    QList<Block> inFirst;  // the IPTC of the first directory, in the order of its entries
    int inIptcTag = 0, inPhotoshop = 0;

    // Whether the IPTC kept so far is more than the one shape followed, a block in the IPTC tag
    // alone or beside the same block in the Photoshop tag, can hold: no further copy changes
    // that answer.
    bool tooManyCopies() const { return inIptcTag > 1 || inPhotoshop > 1; }

private:
    quint64 number(const QByteArray &bytes, qsizetype at, int size) const { return numberAt(bytes, at, size, order); }

    // A directory to walk, unless it is known already; false once more are known than walked.
    bool queue(quint64 at)
    {
        if (at == 0 || known.contains(at))
            return true;
        known.insert(at);
        pending << at;
        return known.size() <= kMostDirectories;
    }

    std::optional<QByteArray> readAt(quint64 at, qint64 size)
    {
        if (size < 0 || size > kMostBlockBytes || size > kMostBytesRead - bytesRead || at > quint64(device.size())
            || qint64(at) + size > device.size() || !device.seek(qint64(at)))
            return std::nullopt;
        bytesRead += size;
        const QByteArray bytes = device.read(size);
        return bytes.size() == size ? std::optional<QByteArray>(bytes) : std::nullopt;
    }

    // A directory's entries and the offset of the next that ends them.
    std::optional<QByteArray> directoryEntries(quint64 at)
    {
        const std::optional<QByteArray> countBytes = readAt(at, 2);
        if (!countBytes)
            return std::nullopt;
        const int count = int(number(*countBytes, 0, 2));
        if (count > kMostEntries)
            return std::nullopt;
        return readAt(at + 2, 12 * count + 4);
    }

    bool readDirectory(quint64 at, bool first)
    {
        const std::optional<QByteArray> entries = directoryEntries(at);
        if (!entries)
            return false;
        const qsizetype count = (entries->size() - 4) / 12;
        for (qsizetype i = 0; i < count; ++i) {
            const qsizetype e = 12 * i;
            const quint16 tag = quint16(number(*entries, e, 2)), type = quint16(number(*entries, e + 2, 2));
            if (kNotWalked.contains(tag))
                return false;
            if (tag != kIptcTag && tag != kPhotoshopTag && tag != kExifIfdTag && tag != kSubIfdsTag
                && tag != kInteropIfdTag && tag != kMakerNoteTag && tag != kDngPrivateTag && (tag != kMakeTag || !first))
                continue;
            const qint64 size = qint64(number(*entries, e + 4, 4)) * typeSize(type);
            if (typeSize(type) == 0 || size > kMostBlockBytes)
                return false;
            const std::optional<QByteArray> data
                = size <= 4 ? std::optional<QByteArray>(entries->mid(e + 8, size)) : readAt(number(*entries, e + 8, 4), size);
            if (!data)
                return false;
            if (!readEntry(tag, type, *data, first))
                return false;
        }
        return queue(number(*entries, 12 * count, 4));
    }

    bool readEntry(quint16 tag, quint16 type, const QByteArray &data, bool first)
    {
        switch (tag) {
        case kExifIfdTag:
        case kSubIfdsTag:
        case kInteropIfdTag:
            if (typeSize(type) != 4)
                return false;
            for (qsizetype k = 0; k + 4 <= data.size(); k += 4)
                if (!queue(number(data, k, 4)))
                    return false;
            return true;
        case kIptcTag:
            // ExifTool reads the tag's bytes as they stand, whatever its type.
            return first && keep(data, false);
        case kPhotoshopTag: {
            const PhotoshopResources resources = photoshopResources(data);
            if (!resources.whole || resources.exif || (!first && !resources.iptc.isEmpty()))
                return false;
            return std::all_of(resources.iptc.begin(), resources.iptc.end(),
                               [this](const QByteArray &iptc) { return keep(iptc, true); });
        }
        case kMakeTag:
            make = data;
            return true;
        case kMakerNoteTag:
            return !makerNoteMayHoldIptc(data, make);
        case kDngPrivateTag:
            return !dngPrivateDataMayHoldIptc(data);
        default:
            return true;
        }
    }

    // Keeps a block of the first directory; false once the blocks kept settle that the file is
    // not followed, so that no more than two blocks are ever held.
    bool keep(const QByteArray &bytes, bool photoshop)
    {
        ++(photoshop ? inPhotoshop : inIptcTag);
        if (tooManyCopies())
            return false;
        inFirst << Block{bytes, photoshop};
        return true;
    }

    // DNG private data of Adobe's form holds the data of the raw file it was made from, each
    // kind in a chunk (a name and a size): only maker notes are judged here.
    bool dngPrivateDataMayHoldIptc(const QByteArray &data) const
    {
        const QByteArray adobe("Adobe\0", 6);
        if (!data.startsWith(adobe))
            return false;
        qsizetype at = adobe.size();
        while (at + 8 <= data.size()) {
            const QByteArray name = data.mid(at, 4);
            const qint64 size = qint64(bigEndian(data, at + 4, 4));
            if (name != "MakN" || size > data.size() - at - 8 || size < 6)
                return true;
            // Its byte order and its offset in the raw file come before the maker notes.
            if (makerNoteMayHoldIptc(data.mid(at + 14, size - 6), make))
                return true;
            at += 8 + size;
        }
        return at != data.size();
    }

    QIODevice &device;
    ByteOrder order = ByteOrder::Big;
    quint64 firstAt = 0;
    QByteArray make;
    QSet<quint64> known;  // every directory walked or still to walk
    QList<quint64> pending;
    qint64 bytesRead = 0;  // of the data of entries, against kMostBytesRead
};

// Whether ExifTool may find IPTC in maker notes of these bytes, on a camera of this make:
// Nikon's keep the edits of its desktop program, IPTC among them, and ExifTool reads the
// maker notes of a Nikon camera as Nikon's whatever their header; Panasonic's and Leica's
// hold EXIF data of their own.
bool makerNoteMayHoldIptc(const QByteArray &note, const QByteArray &make)
{
    if (note.startsWith(QByteArray("Nikon\0\x02", 7))) {
        // The maker notes are a TIFF structure of their own after their header.
        QByteArray inner = note.mid(10);
        QBuffer buffer(&inner);
        if (!buffer.open(QIODevice::ReadOnly))
            return true;
        TiffReader reader(buffer);
        const std::optional<QSet<quint16>> tags = reader.readHeader() ? reader.firstDirectoryTags() : std::nullopt;
        return !tags || tags->intersects(kNikonCaptureTags);
    }
    if (note.startsWith("Panasonic") || note.startsWith("LEICA"))
        return true;
    return make.toUpper().startsWith("NIKON") && !note.startsWith(QByteArray("Nikon\0\x01", 7));
}

std::optional<QList<QByteArray>> followedBlocks(QIODevice &device)
{
    TiffReader reader(device);
    if (!reader.readHeader() || !reader.walk())
        return std::nullopt;
    const QList<TiffReader::Block> &found = reader.inFirst;
    if (found.isEmpty())
        return QList<QByteArray>{};
    // One block in the IPTC tag, or that block written twice, in the IPTC and the Photoshop
    // tag; a Photoshop copy alone takes a new copy beside it.
    if (reader.tooManyCopies() || reader.inIptcTag != 1)
        return std::nullopt;
    QList<QByteArray> blocks;
    for (const TiffReader::Block &block : found) {
        if (!isWholeIptcBlock(block.bytes) || !sameIptcDatasets(block.bytes, found.first().bytes))
            return std::nullopt;
        blocks << block.bytes;
    }
    return blocks;
}

} // namespace

std::optional<QList<QByteArray>> readTiffIptc(QIODevice &device) { return followedBlocks(device); }
