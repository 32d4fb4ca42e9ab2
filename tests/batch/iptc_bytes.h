#pragma once
// IPTC and the JPEG segments that hold it, made byte by byte, so that tests can give a file any
// shape other programs leave.

#include "test_support.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <algorithm>
#include <utility>

namespace iptcbytes {

inline QByteArray bigEndian(quint32 value, int size)
{
    QByteArray bytes;
    for (int i = size - 1; i >= 0; --i)
        bytes += char((value >> (8 * i)) & 0xff);
    return bytes;
}

// One stored dataset: 0x1C, record, number, a two-byte length, the value.
inline QByteArray dataset(int record, int number, const QByteArray &value)
{
    return QByteArray(1, 0x1c) + char(record) + char(number) + bigEndian(quint32(value.size()), 2) + value;
}

inline QByteArray city(const QByteArray &value) { return dataset(2, 90, value); }
inline QByteArray designation(const QByteArray &escape) { return dataset(1, 90, escape); }

// One image resource: signature, id, an empty name, size, data padded to an even length.
inline QByteArray resource(quint16 id, const QByteArray &data, const QByteArray &signature = "8BIM")
{
    QByteArray r = signature + bigEndian(id, 2) + QByteArray(2, '\0') + bigEndian(quint32(data.size()), 4) + data;
    return data.size() % 2 ? r + '\0' : r;
}
inline QByteArray iptcResource(const QByteArray &block) { return resource(0x0404, block); }

// A marker segment: the marker, its length, its data.
inline QByteArray segment(uchar marker, const QByteArray &data)
{
    return QByteArray(1, '\xff') + char(marker) + bigEndian(quint32(data.size() + 2), 2) + data;
}

// An APP13 segment holding Photoshop image resources.
inline QByteArray photoshopSegment(const QByteArray &resources)
{
    return segment(0xed, QByteArray("Photoshop 3.0\0", 14) + resources);
}

// The same in the old form, whose header eight bytes follow that readers pass over.
inline QByteArray oldPhotoshopSegment(const QByteArray &resources)
{
    return segment(0xed, QByteArray("Adobe_Photoshop2.5:") + QByteArray(8, '\0') + resources);
}

// An APP1 segment of EXIF in the given byte order whose first IFD holds one entry of type
// UNDEFINED for each of `entries` (tag and bytes).
inline QByteArray exifSegment(const QList<std::pair<quint16, QByteArray>> &entries, bool littleEndian = false)
{
    const auto number = [littleEndian](quint32 value, int size) {
        QByteArray bytes = bigEndian(value, size);
        if (littleEndian)
            std::reverse(bytes.begin(), bytes.end());
        return bytes;
    };
    quint32 dataAt = 8 + 2 + 12 * quint32(entries.size()) + 4;
    QByteArray directory = number(quint32(entries.size()), 2), data;
    for (const auto &[tag, bytes] : entries) {
        directory += number(tag, 2) + number(7, 2) + number(quint32(bytes.size()), 4);
        directory += bytes.size() <= 4 ? bytes.leftJustified(4, '\0') : number(dataAt + quint32(data.size()), 4);
        if (bytes.size() > 4)
            data += bytes + QByteArray(bytes.size() % 2, '\0');
    }
    const QByteArray tiff = (littleEndian ? QByteArray("II*\0", 4) : QByteArray("MM\0*", 4)) + number(8, 4);
    return segment(0xe1, QByteArray("Exif\0\0", 6) + tiff + directory + number(0, 4) + data);
}

// A small JPEG made at `path` with `segments` after its first segment, and `stray` bytes (no
// segment) before them.
inline bool makeJpegWith(const QString &path, const QList<QByteArray> &segments, const QByteArray &stray = {})
{
    if (!testsupport::makeJpeg(path))
        return false;
    const QByteArray jpeg = testsupport::contentOf(path);
    const qsizetype firstEnd = 4 + ((uchar(jpeg.at(4)) << 8) | uchar(jpeg.at(5)));
    QByteArray made = jpeg.left(firstEnd) + stray;
    for (const QByteArray &segment : segments)
        made += segment;
    return testsupport::writeFile(path, made + jpeg.mid(firstEnd));
}

} // namespace iptcbytes
