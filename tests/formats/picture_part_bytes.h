#pragma once
// Small picture files that declare one part far larger than the picture they show: the part
// is declared, its data left short. Each with the largest part the walk of its kind tells
// (none for the kinds whose reader holds every part to the canvas, which are not walked).

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QtEndian>
#include <limits>
#include <zlib.h>

namespace pictureparts {

template <typename Number>
QByteArray bytesOf(Number value, bool big, int size = sizeof(Number))
{
    char bytes[sizeof(Number)];
    if (big)
        qToBigEndian(value, bytes);
    else
        qToLittleEndian(value, bytes);
    return big ? QByteArray(bytes + sizeof(Number) - size, size) : QByteArray(bytes, size);
}
inline QByteArray be32(quint32 v) { return bytesOf(v, true); }
inline QByteArray be16(quint16 v) { return bytesOf(v, true); }
inline QByteArray le16(quint16 v) { return bytesOf(v, false); }
inline QByteArray le24(quint32 v) { return bytesOf(v, false, 3); }
inline QByteArray le32(quint32 v) { return bytesOf(v, false); }
inline QByteArray le64(quint64 v) { return bytesOf(v, false); }

// A PNG-style chunk: length, type, data, checksum.
inline QByteArray chunk(const QByteArray &type, const QByteArray &data)
{
    const QByteArray typed = type + data;
    return be32(quint32(data.size())) + typed
           + be32(quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()))));
}

// A RIFF chunk: type, little-endian length, data padded to an even length.
inline QByteArray riffChunk(const QByteArray &type, const QByteArray &data)
{
    return type + le32(quint32(data.size())) + data + QByteArray(data.size() & 1, '\0');
}

inline const QByteArray kMng("\x8AMNG\r\n\x1A\n", 8);
inline const QByteArray kJng("\x8BJNG\r\n\x1A\n", 8);

// The canvas of an MNG: width, height, ticks, layers, frames, play time, profile.
inline QByteArray mngHeader(quint32 width, quint32 height)
{
    return chunk("MHDR", be32(width) + be32(height) + be32(1) + be32(0) + be32(0) + be32(0) + be32(1));
}

// A frame chunk: framing mode 1 (each picture shown is a frame of its own), and a delay of
// `delay` ticks after each frame from now on.
inline QByteArray frameChunk(quint32 delay)
{
    return chunk("FRAM", QByteArray("\x01\0\x02\0\0\0", 6) + be32(delay));
}

// Objects `first` to `last` magnified `factor` times across and down, pixels repeated.
inline QByteArray magnifyChunk(quint16 first, quint16 last, quint16 factor)
{
    return chunk("MAGN", be16(first) + be16(last) + QByteArray(1, '\x01') + be16(factor).repeated(6) + QByteArray(1, '\x01'));
}

// An 8-bit grey PNG object of `width` x `height` whose data holds one row.
inline QByteArray greyObject(quint32 width, quint32 height)
{
    return chunk("IHDR", be32(width) + be32(height) + QByteArray("\x08\0\0\0\0", 5))
           + chunk("IDAT", qCompress(QByteArray(2, '\0')).mid(4)) + chunk("IEND", {});
}

// A JPEG stream's start up to its frame header of `width` x `height` (one component).
inline QByteArray jpegStart(quint16 width, quint16 height)
{
    return QByteArray("\xFF\xD8\xFF\xE0", 4) + be16(16) + QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14)
           + QByteArray("\xFF\xC2", 2) + be16(11) + QByteArray(1, '\x08') + be16(height) + be16(width)
           + QByteArray("\x01\x01\x11\x00", 4) + QByteArray("\xFF\xDA", 2);
}

// A TIFF (`big`: a BigTIFF) of 100 x 100 pixels in tiles of `tile` x `tile`.
inline QByteArray tiledTiff(bool big, quint32 tile)
{
    struct Entry { quint16 tag, type; quint32 value; };
    const Entry entries[] = {{256, 3, 100}, {257, 3, 100}, {258, 3, 8}, {259, 3, 8}, {262, 3, 1},
                             {277, 3, 1},   {322, 4, tile}, {323, 4, tile}, {324, 4, 0}, {325, 4, 16}};
    QByteArray out = big ? QByteArray("II+\0\x08\0\0\0", 8) + le64(16) + le64(std::size(entries))
                         : QByteArray("II*\0", 4) + le32(8) + le16(std::size(entries));
    for (const Entry &e : entries) {
        out += le16(e.tag) + le16(e.type) + (big ? le64(1) : le32(1));
        const QByteArray value = e.type == 3 ? le16(quint16(e.value)) : le32(e.value);
        out += value + QByteArray((big ? 8 : 4) - value.size(), '\0');
    }
    return out + (big ? le64(0) : le32(0)) + QByteArray(16, '\0');
}

struct PartCase {
    const char *name;
    QByteArray bytes;
    QSize largest;
    // The most pixels the decoder holds at once (each object, and a copy of each picture read):
    // the largest part's unless given.
    qint64 mostHeld = -1;
};

// An MNG of `count` objects of one colour, `side` pixels square, with no data: each kept under
// a number of its own (`kept`), or each in place of the one before.
inline QByteArray mngOfSolidObjects(int count, quint32 side, bool kept)
{
    QByteArray out = kMng + mngHeader(100, 100);
    for (int i = 1; i <= count; ++i) {
        if (kept)
            out += chunk("DEFI", be16(quint16(i)));
        out += chunk("BASI", be32(side) + be32(side) + QByteArray("\x08\0\0\0\0", 5)) + chunk("IEND", {});
    }
    return out + chunk("MEND", {});
}

// An MNG of `count` grey pictures of 3000 x 3000 without an object number, each with one row of
// data: one frame (no delay between them), or each a frame of its own (a tick between them).
inline QByteArray mngOfPictures(int count, bool oneFrame)
{
    return kMng + mngHeader(100, 100) + (oneFrame ? frameChunk(0) : QByteArray()) + greyObject(3000, 3000).repeated(count)
           + chunk("MEND", {});
}

// The largest pixel count a walk gives: what a qint64 holds, halved.
inline constexpr qint64 kMostHeldTold = std::numeric_limits<qint64>::max() / 2;

inline QList<PartCase> hugePartFiles()
{
    const QByteArray end = chunk("MEND", {});
    // The alpha stream comes between the colour stream's chunks, which split its frame header.
    const QByteArray stream = jpegStart(30000, 20000);
    const qsizetype split = stream.indexOf("\xFF\xC2") + 3;
    const QByteArray jngHeader =
        chunk("JHDR", be32(100) + be32(100) + QByteArray("\x0C\x08\x08\x08\x08\x00\x00\x00", 8));
    const QByteArray vp8l = QByteArray(1, '\x2F') + le32((16000 - 1) | ((16000 - 1) << 14)) + QByteArray(20, '\0');
    const QByteArray animation =
        riffChunk("VP8X", QByteArray("\x02\0\0\0", 4) + le24(99) + le24(99)) + riffChunk("ANIM", QByteArray(6, '\0'))
        + riffChunk("ANMF", le24(0) + le24(0) + le24(16000 - 1) + le24(16000 - 1) + le24(100) + QByteArray(1, '\0')
                                + riffChunk("VP8L", vp8l));
    const QByteArray vp8 = riffChunk("VP8 ", QByteArray("\x10\x02\x00\x9D\x01\x2A", 6) + le16(16383) + le16(16383)
                                                 + QByteArray(20, '\0'));
    const QByteArray gifScreen = QByteArray("GIF89a", 6) + le16(100) + le16(100) + QByteArray("\x80\0\0", 3)
                                 + QByteArray(6, '\0');
    const QByteArray gifFrame = QByteArray(1, '\x2C') + le16(0) + le16(0) + le16(44000) + le16(44000)
                                + QByteArray(1, '\0') + QByteArray("\x02\x02\x44\x01\x00", 5);
    const QByteArray gifComment = QByteArray("\x21\xFE\x03" "abc\x00", 7);
    const qint64 kept = 60 * qint64(3000 * 3000);
    return {
        {"MNG, one frame of 44000 x 44000 on a canvas of 100 x 100",
         kMng + mngHeader(100, 100) + greyObject(44000, 44000) + end, QSize(44000, 44000), 2 * qint64(44000) * 44000},
        {"MNG, a solid object", kMng + mngHeader(100, 100) + chunk("BASI", be32(30000) + be32(30000) + QByteArray(2, '\x08'))
                                    + chunk("IEND", {}) + end,
         QSize(30000, 30000), 2 * 30000 * 30000},
        {"MNG, 60 objects of 3000 x 3000 kept at once", mngOfSolidObjects(60, 3000, true), QSize(3000, 3000), 2 * kept},
        // Each object in place of the one before, but a copy of each kept: one frame.
        {"MNG, 60 objects of 3000 x 3000 one after another", mngOfSolidObjects(60, 3000, false), QSize(3000, 3000),
         kept + 3000 * 3000},
        {"MNG, 60 objects of 3000 x 3000 kept, then discarded, then one copied",
         mngOfSolidObjects(60, 3000, true).chopped(12) + chunk("DISC", {}) + chunk("DEFI", be16(1))
             + chunk("BASI", be32(3000) + be32(3000) + QByteArray("\x08\0\0\0\0", 5)) + chunk("IEND", {})
             + chunk("CLON", be16(1) + be16(2)) + chunk("DISC", be16(2)) + chunk("MEND", {}),
         QSize(3000, 3000), 2 * kept},
        // One frame of 400 pictures without a number, each in place of the one before: the
        // decoder keeps a copy of each until the frame is whole.
        {"MNG, one frame of 400 pictures of 3000 x 3000 without a number", mngOfPictures(400, true),
         QSize(3000, 3000), 401 * qint64(3000 * 3000)},
        // Each its own frame: the decoder stops at the delay after the first, with the second read.
        {"MNG, 400 pictures of 3000 x 3000 without a number, a frame each", mngOfPictures(400, false),
         QSize(3000, 3000), 3 * 3000 * 3000},
        {"MNG, 60 JNG pictures of 3000 x 3000 without a number, a frame each",
         kMng + mngHeader(100, 100)
             + (chunk("JHDR", be32(3000) + be32(3000) + QByteArray("\x08\x08\x08\0\0\0\0\0", 8)) + chunk("IEND", {})).repeated(60)
             + end,
         QSize(3000, 3000), 3 * 3000 * 3000},
        {"MNG, an object magnified 300 times",
         kMng + mngHeader(100, 100) + chunk("DEFI", be16(1)) + greyObject(100, 100) + magnifyChunk(1, 1, 300)
             + chunk("SHOW", be16(1) + be16(1) + QByteArray(1, '\0')) + end,
         QSize(30000, 30000), qint64(30000) * 30000 + 100 * 100},
        // Each object magnified as its own number is: the background not at all.
        {"MNG, a background of 3000 x 3000 beside a sprite of 20 x 20 magnified twice",
         kMng + mngHeader(100, 100) + frameChunk(0) + chunk("DEFI", be16(5)) + greyObject(3000, 3000)
             + chunk("DEFI", be16(2)) + greyObject(20, 20) + magnifyChunk(1, 3, 2) + end,
         QSize(3000, 3000), 2 * 3000 * 3000 + 40 * 40 + 20 * 20},
        {"MNG, a delta's block", kMng + mngHeader(100, 100) + greyObject(100, 100)
                                     + chunk("DHDR", be16(1) + QByteArray("\x01\x04", 2) + be32(20000) + be32(20000) + be32(0) + be32(0))
                                     + chunk("IEND", {}) + end,
         QSize(20000, 20000), 3 * 100 * 100},
        // Long chunks, and many: read a block at a time, not a few bytes each.
        {"MNG, a DISC chunk of 4,000 numbers",
         kMng + mngHeader(100, 100) + greyObject(100, 100) + chunk("DISC", be16(7).repeated(4000)) + end, QSize(100, 100),
         2 * 100 * 100},
        {"MNG, 1,000 chunks of no data", kMng + mngHeader(100, 100) + greyObject(100, 100) + chunk("nOPe", {}).repeated(1000) + end,
         QSize(100, 100), 2 * 100 * 100},
        // Sizes whose bytes go beyond what a qint64 holds.
        {"MNG, an object of 0x60000000 x 0x60000000",
         kMng + mngHeader(100, 100) + chunk("BASI", be32(0x60000000) + be32(0x60000000) + QByteArray(2, '\x08'))
             + chunk("IEND", {}) + end,
         QSize(0x60000000, 0x60000000), kMostHeldTold},
        {"MNG, an object of 0x7fffffff x 0x7fffffff",
         kMng + mngHeader(100, 100) + chunk("BASI", be32(0x7fffffff) + be32(0x7fffffff) + QByteArray(2, '\x08'))
             + chunk("IEND", {}) + end,
         QSize(0x7fffffff, 0x7fffffff), kMostHeldTold},
        {"JNG, a JPEG frame header split over two chunks",
         kJng + jngHeader + chunk("JDAT", stream.left(split)) + chunk("IDAT", QByteArray(4, '\0'))
             + chunk("JDAT", stream.mid(split)) + chunk("IEND", {}),
         QSize(30000, 20000), 2 * 100 * 100},
        {"GIF, one frame of 44000 x 44000 on a screen of 100 x 100, cut to the screen",
         gifScreen + gifComment + gifFrame + ";", QSize()},
        {"WebP, an animation frame of 16000 x 16000 beyond its canvas of 100 x 100, not read",
         "RIFF" + le32(quint32(4 + animation.size())) + "WEBP" + animation, QSize()},
        {"WebP, a picture of 16383 x 16383 (its canvas)", "RIFF" + le32(quint32(4 + vp8.size())) + "WEBP" + vp8, QSize()},
        {"TIFF, tiles of 30000 x 30000 on a page of 100 x 100, not read", tiledTiff(false, 30000), QSize()},
        {"BigTIFF, tiles of 30000 x 30000 on a page of 100 x 100, not read", tiledTiff(true, 30000), QSize()},
    };
}

} // namespace pictureparts
