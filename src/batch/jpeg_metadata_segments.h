#pragma once
// The metadata segments of a JPEG file as read from its own bytes: how many segments its
// EXIF, XMP and IPTC take, and its IPTC as stored.

#include <QByteArray>
#include <QString>
#include <optional>

// The metadata segments of a JPEG file, read from the segment headers before its picture
// data (and the standard XMP, to count its descriptions); none when it is no JPEG file.
struct JpegSegments {
    int exif = 0;
    int xmp = 0;
    int extendedXmp = 0;
    int iptc = 0;
    qint64 exifBytes = 0;
    qint64 xmpBytes = 0;
    qint64 iptcBytes = 0;
    int xmpDescriptions = 0;
    bool extendedIptcValue = false;  // an IPTC value in the extended dataset form
};
std::optional<JpegSegments> readJpegSegments(const QString &path);

// Two measured segment counts compared: whether the file after a run (`after`) still holds
// each block in one segment, as `before` did or as a new block needs, and kept the XMP it had
// or was given.
bool segmentCountsKeepBlocksWhole(const JpegSegments &before, const JpegSegments &after, bool writesXmp);

// The IPTC block of a JPEG file, from its "Photoshop 3.0" segments (empty when it has none).
// None when the file is no JPEG file, cannot be read, or holds more such segments than a
// JPEG file's IPTC ever takes: its IPTC is then for ExifTool to read.
std::optional<QByteArray> readJpegIptc(const QString &path);
