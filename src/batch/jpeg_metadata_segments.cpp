/*
 * Walks a JPEG file's segments and sorts the APP1 and APP13 ones by the identifier they begin
 * with, to count the EXIF, standard XMP, extended XMP and Photoshop (IPTC) segments and their
 * sizes. readJpegSegments also gathers the Photoshop payloads, up to about kMostPhotoshopBytes, to
 * find any IPTC value kept in the extended dataset form. readJpegIptc gathers the same payloads
 * for the IPTC block itself, but gives nothing when they would pass the cap.
 * segmentCountsKeepBlocksWhole compares two counts taken before and after a run.
 */
#include "batch/jpeg_metadata_segments.h"

#include "batch/iptc_block.h"
#include "platform/jpeg_segments.h"
#include "platform/regular_file.h"

#include <QFile>
#include <algorithm>

namespace {

const QByteArray kExifHeader("Exif\0", 5);
const QByteArray kXmpHeader("http://ns.adobe.com/xap/1.0/\0", 29);
const QByteArray kExtendedXmpHeader("http://ns.adobe.com/xmp/extension/\0", 35);
const QByteArray kPhotoshopHeader("Photoshop 3.0\0", 14);
constexpr int kApp1 = 0xe1, kApp13 = 0xed;
// More Photoshop data than this is more than IPTC that ExifTool writes ever takes.
constexpr qint64 kMostPhotoshopBytes = 16 * 65536;

// The rest of a segment whose first bytes (`head`) were read already.
QByteArray restOf(QIODevice &device, const JpegSegment &segment, const QByteArray &head)
{
    // Needs the device to sit just after `head`, with `segment.length` counting from where `head`
    // began; a short read gives a shorter result.
    return head + device.read(segment.length - head.size());
}

} // namespace

std::optional<JpegSegments> readJpegSegments(const QString &path)
{
    QFile file;
    if (!openRegularFile(file, path))
        return std::nullopt;
    JpegSegments found;
    QByteArray photoshop;
    const bool jpeg = walkJpegSegments(file, [&](const JpegSegment &segment) {
        if (segment.marker != kApp1 && segment.marker != kApp13)
            return true;
        // 64 bytes covers the longest identifier (35 bytes); a shorter segment gives a shorter
        // head, which may then match no identifier.
        const QByteArray head = file.read(qMin<qint64>(segment.length, 64));
        if (segment.marker == kApp1 && head.startsWith(kExifHeader)) {
            ++found.exif;
            found.exifBytes += segment.length;
        } else if (segment.marker == kApp1 && head.startsWith(kXmpHeader)) {
            ++found.xmp;
            // XMP bytes leave out the identifier, while EXIF and IPTC bytes count the whole
            // segment length.
            found.xmpBytes += segment.length - kXmpHeader.size();
            // The whole segment is read here, since the descriptions may lie beyond the first 64
            // bytes.
            found.xmpDescriptions += int(restOf(file, segment, head).count("<rdf:Description"));
        } else if (segment.marker == kApp1 && head.startsWith(kExtendedXmpHeader)) {
            ++found.extendedXmp;
        } else if (segment.marker == kApp13 && head.startsWith(kPhotoshopHeader)) {
            ++found.iptc;
            found.iptcBytes += segment.length;
            // The cap is checked before appending, so the gathered data can pass it by up to one
            // segment; each payload loses its 14-byte identifier.
            if (photoshop.size() < kMostPhotoshopBytes)
                photoshop += restOf(file, segment, head).mid(kPhotoshopHeader.size());
        }
        return true;
    });
    if (!jpeg)
        return std::nullopt;
    // The joined payloads are read as Photoshop resources and the IPTC inside is split into
    // datasets; one extended dataset is enough to set the flag.
    const QList<IptcDataset> datasets = iptcDatasets(iptcOfPhotoshopResources(photoshop));
    found.extendedIptcValue
        = std::any_of(datasets.begin(), datasets.end(), [](const IptcDataset &d) { return d.extended; });
    return found;
}

bool segmentCountsKeepBlocksWhole(const JpegSegments &before, const JpegSegments &after, bool writesXmp)
{
    // XMP counts as kept when the file still has some, or when it had none and the runs write
    // none. Other counts may rise from 0 to 1 but not past a larger earlier count: before 0 and
    // after 1 passes, before 2 and after 3 fails. Extended XMP may not grow at all.
    const bool xmpKept = after.xmp > 0 || (before.xmp == 0 && !writesXmp);
    return xmpKept && after.exif <= qMax(1, before.exif) && after.xmp <= qMax(1, before.xmp)
        && after.extendedXmp <= before.extendedXmp && after.iptc <= qMax(1, before.iptc)
        && (!after.extendedIptcValue || before.extendedIptcValue);
}

std::optional<QByteArray> readJpegIptc(const QString &path)
{
    QFile file;
    if (!openRegularFile(file, path))
        return std::nullopt;
    QByteArray photoshop;
    bool tooMuch = false;
    const bool jpeg = walkJpegSegments(file, [&](const JpegSegment &segment) {
        if (segment.marker != kApp13)
            return true;
        // APP13 segments without the Photoshop identifier are passed over.
        if (file.read(kPhotoshopHeader.size()) != kPhotoshopHeader)
            return true;
        // Unlike readJpegSegments, the incoming segment is counted before it is added, so the
        // block never passes the cap. Returning false from here makes the result empty.
        tooMuch = photoshop.size() + segment.length > kMostPhotoshopBytes;
        if (!tooMuch)
            photoshop += file.read(segment.length - kPhotoshopHeader.size());
        return !tooMuch;
    });
    if (!jpeg || tooMuch)
        return std::nullopt;
    return iptcOfPhotoshopResources(photoshop);
}
