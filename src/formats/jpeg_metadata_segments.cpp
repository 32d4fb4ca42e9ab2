#include "formats/jpeg_metadata_segments.h"

#include "formats/iptc_block.h"
#include "formats/jpeg_segments.h"

#include <algorithm>

namespace {

const QByteArray kExifHeader("Exif\0", 5);
const QByteArray kXmpHeader("http://ns.adobe.com/xap/1.0/\0", 29);
const QByteArray kExtendedXmpHeader("http://ns.adobe.com/xmp/extension/\0", 35);
const QByteArray kOldPhotoshopHeader("Adobe_Photoshop2.5:");
constexpr int kApp1 = 0xe1, kApp13 = 0xed;
// More Photoshop data than this is more than IPTC that ExifTool writes ever takes.
constexpr qint64 kMostPhotoshopBytes = 16 * 65536;

// Whether an APP1 segment that is no XMP may hold a copy of IPTC. ExifTool takes EXIF from such
// a segment (its "Exif" header in any letter case, after up to four other bytes, and from a
// second segment too), and reads and rewrites the IPTC in an entry of the IPTC tag (0x83BB) or
// the Photoshop tag (0x8649) in any of its IFDs as a copy of its own. An entry begins with its
// tag and its type (1 to 13) in the segment's byte order: a segment whose bytes hold those
// four in neither order holds no such entry, whatever shape its IFDs take.
bool mayHoldIptcCopy(const QByteArray &segment)
{
    const auto isTag = [](quint16 tag) { return tag == 0x83bb || tag == 0x8649; };
    const auto isType = [](uchar b) { return b >= 1 && b <= 13; };
    const uchar *bytes = reinterpret_cast<const uchar *>(segment.constData());
    for (qsizetype at = 0; at + 4 <= segment.size(); ++at) {
        const uchar *entry = bytes + at;
        if ((isTag(quint16(entry[0] << 8 | entry[1])) && entry[2] == 0 && isType(entry[3]))
            || (isTag(quint16(entry[1] << 8 | entry[0])) && isType(entry[2]) && entry[3] == 0))
            return true;
    }
    return false;
}

// The rest of a segment whose first bytes (`head`) were read already.
QByteArray restOf(QIODevice &device, const JpegMarkerSegment &segment, const QByteArray &head)
{
    return head + device.read(segment.length - head.size());
}

} // namespace

std::optional<JpegSegments> readJpegSegments(QIODevice &file)
{
    JpegSegments found;
    PhotoshopDirectories photoshop(kMostPhotoshopBytes);
    const JpegWalkEnd end = walkJpegMarkerSegments(file, [&](const JpegMarkerSegment &segment) {
        if (segment.marker != kApp1 && segment.marker != kApp13) {
            photoshop.end();
            return true;
        }
        const QByteArray head = file.read(qMin<qint64>(segment.length, 64));
        if (segment.marker == kApp13 && head.startsWith(kPhotoshopHeader)) {
            ++found.iptc;
            found.iptcBytes += segment.length;
            photoshop.add(restOf(file, segment, head).mid(kPhotoshopHeader.size()));
            return true;
        }
        photoshop.end();
        if (segment.marker == kApp1 && head.startsWith(kExifHeader)) {
            ++found.exif;
            found.exifBytes += segment.length;
        } else if (segment.marker == kApp1 && head.startsWith(kXmpHeader)) {
            ++found.xmp;
            found.xmpBytes += segment.length - kXmpHeader.size();
            found.xmpDescriptions += int(restOf(file, segment, head).count("<rdf:Description"));
        } else if (segment.marker == kApp1 && head.startsWith(kExtendedXmpHeader)) {
            ++found.extendedXmp;
        }
        return true;
    });
    if (end != JpegWalkEnd::PictureData)
        return std::nullopt;
    for (const QByteArray &directory : photoshop.directories)
        for (const QByteArray &block : photoshopResources(directory).iptc)
            for (const IptcDataset &dataset : iptcDatasets(block))
                found.extendedIptcValue = found.extendedIptcValue || dataset.extended;
    return found;
}

bool segmentCountsKeepBlocksWhole(const JpegSegments &before, const JpegSegments &after, bool writesXmp)
{
    const bool xmpKept = after.xmp > 0 || (before.xmp == 0 && !writesXmp);
    return xmpKept && after.exif <= qMax(1, before.exif) && after.xmp <= qMax(1, before.xmp)
        && after.extendedXmp <= before.extendedXmp && after.iptc <= qMax(1, before.iptc)
        && (!after.extendedIptcValue || before.extendedIptcValue);
}

std::optional<QByteArray> readJpegIptc(QIODevice &file)
{
    PhotoshopDirectories photoshop(kMostPhotoshopBytes);
    bool followed = true;
    const JpegWalkEnd end = walkJpegMarkerSegments(file, [&](const JpegMarkerSegment &segment) {
        const bool app1 = segment.marker == kApp1;
        const QByteArray head
            = app1 || segment.marker == kApp13 ? file.read(qMin<qint64>(segment.length, 64)) : QByteArray();
        if (!head.startsWith(kPhotoshopHeader)) {
            photoshop.end();
            // ExifTool reads IPTC from the old form of the segment, and from EXIF, as copies.
            if (head.startsWith(kOldPhotoshopHeader))
                followed = false;
            else if (app1 && !head.startsWith(kXmpHeader) && !head.startsWith(kExtendedXmpHeader))
                followed = !mayHoldIptcCopy(restOf(file, segment, head));
            return followed;
        }
        followed = photoshop.add(restOf(file, segment, head).mid(kPhotoshopHeader.size()));
        return followed;
    });
    if (end != JpegWalkEnd::PictureData || !followed || photoshop.directories.size() > 1)
        return std::nullopt;
    if (photoshop.directories.isEmpty())
        return QByteArray();
    const PhotoshopResources resources = photoshopResources(photoshop.directories.first());
    if (!resources.whole || resources.iptc.size() > 1)
        return std::nullopt;
    const QByteArray block = resources.iptc.value(0);
    if (!isWholeIptcBlock(block))
        return std::nullopt;
    return block;
}
