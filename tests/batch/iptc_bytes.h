#pragma once
// IPTC and the JPEG segments that hold it, made byte by byte, so that tests can give a file any
// shape other programs leave.

#include "test_support.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <algorithm>
#include <utility>
#include <zlib.h>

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

// ---- TIFF structures ----------------------------------------------------------------------

inline QByteArray number(quint32 value, int size, bool little)
{
    QByteArray bytes = bigEndian(value, size);
    if (little)
        std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

struct Entry {
    quint16 tag;
    // 3 SHORT, 4 LONG (one value each, or the bytes where there are any) or 7 UNDEFINED (the bytes)
    quint16 type;
    QByteArray data;
    quint32 value = 0;
};

// TIFF structure: IFD0 (with the entries of a one-pixel picture when `picture`), an EXIF
// directory it points to, with an interoperability directory, and IFD1 after them, each left
// out when empty.
inline QByteArray tiffBytes(bool little, QList<Entry> ifd0, QList<Entry> exif, const QList<Entry> &ifd1, bool picture,
                     const QList<Entry> &interop = {})
{
    if (!interop.isEmpty())
        exif << Entry{0xa005, 4, {}, 0};
    if (picture)
        ifd0 << Entry{256, 3, {}, 1} << Entry{257, 3, {}, 1} << Entry{258, 3, {}, 8} << Entry{259, 3, {}, 1}
             << Entry{262, 3, {}, 1} << Entry{273, 4, {}, 0} << Entry{277, 3, {}, 1} << Entry{278, 3, {}, 1}
             << Entry{279, 4, {}, 1};
    if (!exif.isEmpty())
        ifd0 << Entry{0x8769, 4, {}, 0};
    const auto byTag = [](const Entry &a, const Entry &b) { return a.tag < b.tag; };
    std::sort(ifd0.begin(), ifd0.end(), byTag);
    const auto size = [](const QList<Entry> &ifd) { return ifd.isEmpty() ? 0u : quint32(2 + 12 * ifd.size() + 4); };
    std::sort(exif.begin(), exif.end(), byTag);
    const quint32 exifAt = 8 + size(ifd0), interopAt = exifAt + size(exif), ifd1At = interopAt + size(interop),
                  dataAt = ifd1At + size(ifd1);
    QByteArray data(2, '\0');  // the picture's one pixel first
    const auto directory = [&](const QList<Entry> &entries, quint32 next) {
        QByteArray out = number(quint32(entries.size()), 2, little);
        for (const Entry &e : entries) {
            const quint32 count = e.data.isEmpty() ? 1 : quint32(e.data.size()) / (e.type == 4 ? 4 : 1);
            out += number(e.tag, 2, little) + number(e.type, 2, little) + number(count, 4, little);
            const quint32 value = e.tag == 273 ? dataAt : e.tag == 0x8769 ? exifAt : e.tag == 0xa005 ? interopAt : e.value;
            if (e.type == 3)
                out += number(value, 2, little) + QByteArray(2, '\0');
            else if (e.type == 4 && e.data.isEmpty())
                out += number(value, 4, little);
            else if (e.data.size() <= 4)
                out += e.data.leftJustified(4, '\0');
            else {
                out += number(dataAt + quint32(data.size()), 4, little);
                data += e.data + QByteArray(e.data.size() % 2, '\0');
            }
        }
        return out + number(next, 4, little);
    };
    QByteArray out = (little ? QByteArray("II*\0", 4) : QByteArray("MM\0*", 4)) + number(8, 4, little);
    out += directory(ifd0, ifd1.isEmpty() ? 0 : ifd1At);
    if (!exif.isEmpty())
        out += directory(exif, 0);
    if (!interop.isEmpty())
        out += directory(interop, 0);
    if (!ifd1.isEmpty())
        out += directory(ifd1, 0);
    return out + data;
}

// A little-endian TIFF of one pixel whose first directory holds, after the picture's entries,
// `copies` entries of `tag` (UNDEFINED) that all point at the one `data`: a file of about the
// data's size that names it `copies` times.
inline QByteArray tiffNamingDataManyTimes(quint16 tag, const QByteArray &data, int copies)
{
    const QList<std::pair<quint16, quint32>> picture{{256, 1}, {257, 1}, {258, 8}, {259, 1}, {262, 1},
                                                     {273, 0}, {277, 1}, {278, 1}, {279, 1}};
    const qsizetype entries = picture.size() + copies;
    const quint32 pixelAt = quint32(8 + 2 + 12 * entries + 4), dataAt = pixelAt + 2;
    QByteArray out = QByteArray("II*\0", 4) + number(8, 4, true) + number(quint32(entries), 2, true);
    for (const auto &[pictureTag, value] : picture) {
        const quint16 type = pictureTag == 273 || pictureTag == 279 ? 4 : 3;
        out += number(pictureTag, 2, true) + number(type, 2, true) + number(1, 4, true)
            + number(pictureTag == 273 ? pixelAt : value, 4, true);
    }
    for (int i = 0; i < copies; ++i)
        out += number(tag, 2, true) + number(7, 2, true) + number(quint32(data.size()), 4, true) + number(dataAt, 4, true);
    return out + number(0, 4, true) + QByteArray(2, '\0') + data;
}

// An IPTC block of about `size` bytes: keywords of up to 32,000 bytes each (a length of 32,768
// or more would read as the extended form).
inline QByteArray largeIptcBlock(qsizetype size)
{
    QByteArray block;
    while (block.size() + 5 < size)
        block += dataset(2, 25, QByteArray(std::min<qsizetype>(32000, size - block.size() - 5), 'k'));
    return block;
}

inline Entry iptcTag(const QByteArray &block) { return {0x83bb, 7, block}; }
// The IPTC tag as ExifTool writes it: LONGs, the block padded to their size.
inline Entry iptcLongs(const QByteArray &block) { return {0x83bb, 4, block + QByteArray((4 - block.size() % 4) % 4, '\0')}; }
inline Entry photoshopTag(const QByteArray &block) { return {0x8649, 7, iptcResource(block)}; }

// ---- PNG ---------------------------------------------------------------------------------

inline QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    const QByteArray typed = type + data;
    return bigEndian(quint32(data.size()), 4) + typed
        + bigEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.data()), uInt(typed.size()))), 4);
}

// A PNG of one grey pixel with `chunks` between its header and its picture data.
inline QByteArray onePixelPng(const QByteArray &chunks)
{
    const QByteArray header = bigEndian(1, 4) + bigEndian(1, 4) + QByteArray("\x08\0\0\0\0", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + chunks
        + pngChunk("IDAT", qCompress(QByteArray(2, '\0')).mid(4)) + pngChunk("IEND", {});
}

// A PNG of one pixel with the bytes in a compressed raw profile of IPTC, as ExifTool writes it:
// the size, then the bytes in hexadecimal digits, 72 to a line.
inline QByteArray pngWithIptcProfile(const QByteArray &bytes)
{
    QByteArray profile = "\nIPTC profile\n" + QByteArray::number(bytes.size()).rightJustified(8, ' ') + '\n';
    const QByteArray hex = bytes.toHex();
    for (qsizetype at = 0; at < hex.size(); at += 72)
        profile += hex.mid(at, 72) + '\n';
    return onePixelPng(pngChunk("zTXt", QByteArray("Raw profile type iptc\0\0", 23) + qCompress(profile).mid(4)));
}

// A PNG of one pixel with `tiff` as its EXIF chunk.
inline QByteArray pngWithExif(const QByteArray &tiff) { return onePixelPng(pngChunk("eXIf", tiff)); }

// Files of about 1 MB whose first directory, of as many entries as our reader walks, names one
// IPTC block of almost 1 MB in all but the picture's: in the IPTC tag, in the Photoshop tag,
// and the first inside a PNG's EXIF chunk. Holding every copy would take 4 GB.
inline QList<std::pair<QString, QByteArray>> filesNamingIptcThousandsOfTimes()
{
    constexpr int kCopies = 4096 - 9;
    const QByteArray block = largeIptcBlock(950 * 1024);
    const QByteArray inIptcTag = tiffNamingDataManyTimes(0x83bb, block, kCopies);
    return {{QStringLiteral("iptc many times.tif"), inIptcTag},
            {QStringLiteral("photoshop many times.tif"), tiffNamingDataManyTimes(0x8649, iptcResource(block), kCopies)},
            {QStringLiteral("iptc many times in exif.png"), pngWithExif(inIptcTag)}};
}

} // namespace iptcbytes
