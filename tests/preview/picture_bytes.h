#pragma once
// Picture files laid out byte by byte for the preview's tests.

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace picturebytes {

// `image` as Qt writes it in `format` ("png", "jpeg").
inline QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

// A JPEG marker segment: the marker, its length and `data`.
inline QByteArray jpegSegment(int marker, const QByteArray &data)
{
    const int length = int(data.size()) + 2;
    return QByteArray(1, '\xff') + char(marker) + char(length >> 8) + char(length & 0xff) + data;
}

// A little-endian classic TIFF whose one directory, of `entries` entries, follows its
// header; the caller appends the entries, the directory's end, then the data they point at.
class LittleTiff {
public:
    explicit LittleTiff(int entries)
    {
        put(8, 4);
        put(quint32(entries), 2);
    }
    // Where the data after a directory of `entries` entries begins.
    static quint32 dataAt(int entries) { return 8 + 2 + quint32(entries) * 12 + 4; }
    void put(quint32 value, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes.append(char((value >> (8 * i)) & 0xFF));
    }
    void entry(quint32 tag, quint32 type, quint32 count, quint32 value)
    {
        put(tag, 2);
        put(type, 2);
        put(count, 4);
        put(value, 4);
    }
    void endDirectory() { put(0, 4); }

    QByteArray bytes{"II*\0", 4};
};

} // namespace picturebytes
