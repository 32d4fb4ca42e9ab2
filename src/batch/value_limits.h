#pragma once
// What a JPEG file can hold. Its EXIF, its XMP and its IPTC each live in one segment of at
// most 65,533 bytes. ExifTool spreads EXIF or IPTC that outgrows its segment over further
// segments, moves large XMP values to "extended" XMP segments, and with minor errors
// ignored drops the whole XMP when even that does not fit: most readers skip the further
// segments, so the values, or everything else in the XMP, would be lost to them. Other
// file types have no such limit.

#include <QString>
#include <QStringList>

// A JPEG segment holds at most this many bytes after its two-byte length.
inline constexpr qint64 kJpegSegmentBytes = 65533;
// An XMP packet in a JPEG file, everything included.
inline constexpr qint64 kJpegXmpPacketBytes = 65502;
// An IPTC value longer than this needs the extended dataset form, which most readers reject.
inline constexpr qint64 kIptcValueBytes = 32767;

// The bytes that tag arguments ("-Name=value", "-Name+=value") make each block take in a JPEG
// file that holds no metadata yet: the EXIF segment and the IPTC segment after their length,
// the XMP packet. Only tags whose block is known count; each is sized with its entry, element
// or dataset and the headers and directories its block needs, so that the block as ExifTool
// writes it is never larger. A block no tag reaches counts 0.
struct JpegBlockBytes {
    qint64 exif = 0;
    qint64 xmp = 0;
    qint64 iptc = 0;
    qint64 largestIptcValue = 0;
};

JpegBlockBytes jpegBlockBytes(const QStringList &arguments);
// Whether blocks of that size each fit in one segment.
bool fitsInJpeg(const JpegBlockBytes &bytes);

// The bytes a value takes in XMP: UTF-8, with the XML signs written as ExifTool writes them
// ("&amp;", "&lt;", "&gt;", "&quot;", "&#39;").
qint64 xmlBytes(const QString &value);

// Whether a run's tag arguments give some tag a value; removals alone add nothing.
bool addsTagValues(const QStringList &runArguments);

struct JpegSegments;
// The quick bound: whether a run's tag values (`runArguments`) surely leave the file's EXIF,
// XMP and IPTC, as they are now (`now`), each in one segment. Every value counts in each block
// in the largest form it can take there, with the headers, directories and descriptions it may
// bring; a value that may be an XMP structure is beyond the bound. False says only that the
// run must be measured.
bool quickBoundKeepsBlocksWhole(const JpegSegments &now, const QStringList &runArguments);
