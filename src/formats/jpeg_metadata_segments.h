#pragma once
// The metadata segments of a JPEG file as read from its own bytes: how many segments its
// EXIF, XMP and IPTC take, and its IPTC as stored. Both answer only for a file whose segments
// were walked up to its picture data: a walk that ended before it has not seen them all.

#include <QByteArray>
#include <optional>

class QIODevice;

// How many segments, and bytes, each block of a JPEG file takes, read from the segment
// headers before its picture data (and the standard XMP, to count its descriptions).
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
// None when the file is no JPEG file, cannot be read, or its segments could not be walked up
// to its picture data (cut short, or more stray bytes and segments than the walk takes): it
// was not measured.
std::optional<JpegSegments> readJpegSegments(QIODevice &device);

// Two measured segment counts compared: whether the file after a run (`after`) still holds
// each block in one segment, as `before` did or as a new block needs, and kept the XMP it had
// or was given.
bool segmentCountsKeepBlocksWhole(const JpegSegments &before, const JpegSegments &after, bool writesXmp);

// The IPTC block of a JPEG file, from its "Photoshop 3.0" segments (empty when it has none),
// for the one shape read here whole: one run of such segments, its image resources whole, at
// most one IPTC resource among them, its datasets whole or the last cut short by the block's
// end, and no other copy of IPTC. None for any other shape (segments not walked up to the
// picture data, Photoshop data in two places or in the old "Adobe_Photoshop2.5:" form,
// resources that do not fill their segments, two IPTC resources, a byte-swapped or broken
// block, more Photoshop data than IPTC takes, EXIF that may hold IPTC of its own), and when the
// file is no JPEG file or cannot be read: its IPTC is then for ExifTool to read.
std::optional<QByteArray> readJpegIptc(QIODevice &device);
