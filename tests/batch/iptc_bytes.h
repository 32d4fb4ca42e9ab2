#pragma once
// IPTC and the JPEG segments that hold it, made byte by byte, so that tests can give a file any
// shape other programs leave.

#include "test_support.h"

#include <QByteArray>
#include <QList>
#include <QString>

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

// An APP13 segment holding Photoshop image resources.
inline QByteArray photoshopSegment(const QByteArray &resources)
{
    const QByteArray body = QByteArray("Photoshop 3.0\0", 14) + resources;
    return QByteArray("\xff\xed", 2) + bigEndian(quint32(body.size() + 2), 2) + body;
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
