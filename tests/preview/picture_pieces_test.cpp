// What a picture's decoder is handed: the picture unchanged, and no text, comment or other
// part that it would keep in memory for nothing.
#include "formats/byte_order.h"
#include "formats/file_kind.h"
#include "formats/picture_pieces.h"
#include "preview/picture_pieces_device.h"
#include "hostile_memory.h"
#include "picture_bytes.h"
#include "test_support.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <gtest/gtest.h>

namespace {

using picturebytes::encoded;
using picturebytes::jpegSegment;
using hostile::pngChunk;

QImage picture()
{
    QImage image(40, 30, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 6, y * 8, 120, 255 - x));
    image.setDotsPerMeterX(5000);
    image.setDotsPerMeterY(4000);
    return image;
}

// The walk for `content`'s kind; a JPEG's for a stream whose first marker is not one
// (stray bytes after the start).
std::unique_ptr<PicturePieces> piecesFor(const QByteArray &content)
{
    std::unique_ptr<PicturePieces> pieces = picturePiecesOf(fileKindOf(content));
    return pieces ? std::move(pieces) : jpegPicturePieces();
}

// All the device gives for `content`.
QByteArray kept(const QByteArray &content)
{
    QBuffer file;
    file.setData(content);
    file.open(QIODevice::ReadOnly);
    PicturePiecesDevice device(file, piecesFor(content));
    EXPECT_TRUE(device.open(QIODevice::ReadOnly));
    const QByteArray all = device.readAll();
    EXPECT_EQ(all.size(), device.size());
    return all;
}

struct Decoded {
    QImage image;
    QImageIOHandler::Transformations transformation;
    QSize size;
};
Decoded decoded(QIODevice &device)
{
    QImageReader reader(&device);
    reader.setAutoTransform(true);
    Decoded d;
    d.transformation = reader.transformation();
    d.size = reader.size();
    d.image = reader.read();
    return d;
}

// A TIFF written by Qt, with a description, turned by its orientation tag to be upright.
QByteArray describedTiff(int orientation)
{
    QImage image = picture();
    image.setText(QStringLiteral("Description"), QStringLiteral("a described picture"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setTransformation(orientation == 6 ? QImageIOHandler::TransformationRotate90
                                              : QImageIOHandler::TransformationNone);
    writer.write(image);
    return bytes;
}

TEST(PicturePieces, PicturesDecodeAsTheWholeFileDoes)
{
    QList<std::pair<QString, QByteArray>> files{
        {"made.png", encoded(picture(), "png")},
        {"made.jpg", encoded(picture(), "jpeg")},
        {"made.tif", describedTiff(1)},
        {"turned.tif", describedTiff(6)},
        {"progressive.jpg", [] {
             QByteArray bytes;
             QBuffer buffer(&bytes);
             buffer.open(QIODevice::WriteOnly);
             QImageWriter writer(&buffer, "jpeg");
             writer.setProgressiveScanWrite(true);
             writer.write(picture());
             return bytes;
         }()},
    };
    const QString samples = testsupport::samplesDir();
    for (const char *name : {"Canon.jpg", "Nikon.jpg", "ExifTool.jpg", "GPS.jpg", "IPTC.jpg", "XMP.jpg", "PNG.png", "ExifTool.tif"})
        if (!samples.isEmpty())
            files.append({QString::fromLatin1(name), testsupport::contentOf(QDir(samples).filePath(QString::fromLatin1(name)))});
    for (const auto &[name, content] : files) {
        SCOPED_TRACE(name.toStdString());
        QBuffer whole;
        whole.setData(content);
        whole.open(QIODevice::ReadOnly);
        const Decoded expected = decoded(whole);
        QBuffer file;
        file.setData(content);
        file.open(QIODevice::ReadOnly);
        PicturePiecesDevice device(file, piecesFor(content));
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        const Decoded seen = decoded(device);
        EXPECT_EQ(seen.image, expected.image);
        EXPECT_EQ(seen.image.dotsPerMeterX(), expected.image.dotsPerMeterX());
        EXPECT_EQ(seen.transformation, expected.transformation);
        EXPECT_EQ(seen.size, expected.size);
    }
}

// A little-endian TIFF of 16 x 16 grey pixels, turned, with a description, a private
// tag and an ICC profile past the bound, all pointing at one block of `blockBytes`.
QByteArray laidOutTiff(quint32 blockBytes)
{
    constexpr int kEntries = 12;
    picturebytes::LittleTiff t(kEntries);
    const quint32 pixels = picturebytes::LittleTiff::dataAt(kEntries), block = pixels + 256;
    t.entry(256, 3, 1, 16);
    t.entry(257, 3, 1, 16);
    t.entry(258, 3, 1, 8);
    t.entry(259, 3, 1, 1);
    t.entry(262, 3, 1, 1);
    t.entry(270, 2, blockBytes, block);
    t.entry(273, 4, 1, pixels);
    t.entry(274, 3, 1, 6);
    t.entry(277, 3, 1, 1);
    t.entry(279, 4, 1, 256);
    t.entry(34675, 7, blockBytes, block);
    t.entry(40000, 7, blockBytes, block);
    t.endDirectory();
    for (int i = 0; i < 256; ++i)
        t.bytes.append(char(i));
    return t.bytes + QByteArray(blockBytes, 'z');
}

// A TIFF's header leads to a directory of only the entries that tell the picture; the
// decoder reads the same picture, turned the same way.
TEST(PicturePieces, TiffDirectoryKeepsOnlyTheEntriesOfThePicture)
{
    const QByteArray content = laidOutTiff(kMostTiffProfileBytes + 2);
    const QByteArray all = kept(content);
    ASSERT_TRUE(all.startsWith(content.left(4)));
    ASSERT_TRUE(all.mid(8, content.size() - 8) == content.mid(8));
    const qint64 at = qint64(numberAt(all, 4, 4, ByteOrder::Little));
    ASSERT_GE(at, content.size());
    ASSERT_LE(at + 2, all.size());
    QList<int> tags;
    const int entries = int(numberAt(all, at, 2, ByteOrder::Little));
    ASSERT_EQ(all.size(), at + 2 + entries * 12 + 4);
    for (int i = 0; i < entries; ++i)
        tags << int(numberAt(all, at + 2 + i * 12, 2, ByteOrder::Little));
    EXPECT_EQ(tags, (QList<int>{256, 257, 258, 259, 262, 273, 274, 277, 279}));
    EXPECT_EQ(numberAt(all, all.size() - 4, 4, ByteOrder::Little), 0u); // no directory after it

    QBuffer whole, file;
    whole.setData(content);
    whole.open(QIODevice::ReadOnly);
    file.setData(content);
    file.open(QIODevice::ReadOnly);
    PicturePiecesDevice device(file, tiffPicturePieces());
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    const Decoded expected = decoded(whole), seen = decoded(device);
    ASSERT_FALSE(expected.image.isNull());
    EXPECT_EQ(seen.image, expected.image);
    EXPECT_EQ(seen.transformation, QImageIOHandler::TransformationRotate90);

    // A directory cut short: the file goes as it is.
    const QByteArray cut = content.left(40);
    EXPECT_TRUE(kept(cut) == cut);
}

// A PNG passes without its text and unknown chunks, and keeps the first of each chunk that
// tells how its pixels are read; a chunk that is cut short reaches the decoder as it is.
TEST(PicturePieces, PngKeepsOnlyWhatThePictureNeeds)
{
    const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    const QByteArray header = pngChunk("IHDR", QByteArray(13, '\1'));
    const QByteArray gamma = pngChunk("gAMA", QByteArray("\0\0\xb1\x8f", 4));
    const QByteArray transparent = pngChunk("tRNS", QByteArray(2, '\0'));
    const QByteArray pixels = pngChunk("IDAT", "pixels");
    const QByteArray end = pngChunk("IEND", {});
    const QByteArray text = pngChunk("tEXt", QByteArray("Comment\0hello", 13));
    const QByteArray zText = pngChunk("zTXt", QByteArray("Comment\0\0x", 10));
    const QByteArray iText = pngChunk("iTXt", QByteArray("XML:com.adobe.xmp\0\0\0\0\0<x/>", 26));
    const QByteArray unknown = pngChunk("teXx", "private");
    const QByteArray critical = pngChunk("ABCD", "unknown but critical");
    const QByteArray badName = pngChunk("a1b2", "no chunk name");
    const struct {
        const char *what;
        QByteArray content, kept;
    } cases[] = {
        {"text chunks and an unknown one",
         signature + header + text + gamma + zText + iText + unknown + transparent + pixels + text + end,
         signature + header + gamma + transparent + pixels + end},
        {"a second gamma", signature + header + gamma + gamma + pixels + end, signature + header + gamma + pixels + end},
        {"an unknown critical chunk and a broken name", signature + header + critical + badName + pixels + end,
         signature + header + critical + badName + pixels + end},
        {"what follows the end", signature + header + pixels + end + text + pixels, signature + header + pixels + end},
        {"a text chunk cut short", signature + header + pixels + text.left(20), signature + header + pixels},
        {"a chunk header cut short", signature + header + pixels + text.left(5), signature + header + pixels + text.left(5)},
        {"pixels cut short", signature + header + pixels.left(10), signature + header + pixels.left(10)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kept(c.content).toHex(' '), c.kept.toHex(' '));
    }
}

// A JPEG passes without its comments, without the APP1 segments after the first and
// without APP2 segments that are no ICC profile or pass the profile's bound, wherever they
// stand: before the picture data, between its scans, or after it.
TEST(PicturePieces, JpegKeepsOnlyWhatThePictureNeeds)
{
    const QByteArray start("\xff\xd8", 2), end("\xff\xd9", 2);
    const QByteArray jfif = jpegSegment(0xE0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
    const QByteArray exif = jpegSegment(0xE1, QByteArray("Exif\0\0MM\0*\0\0\0\x08\0\0", 16));
    const QByteArray xmp = jpegSegment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0<x/>", 33));
    const QByteArray profile = jpegSegment(0xE2, QByteArray("ICC_PROFILE\0\1\1", 14) + QByteArray(60000, 'p'));
    const QByteArray otherApp2 = jpegSegment(0xE2, "MPF\0data");
    const QByteArray adobe = jpegSegment(0xEE, QByteArray("Adobe\0\144\0\0\0\0\1", 12));
    const QByteArray comment = jpegSegment(0xFE, "a comment");
    const QByteArray tables = jpegSegment(0xDB, QByteArray(65, '\1'));
    const QByteArray frame = jpegSegment(0xC2, QByteArray("\x08\0\x10\0\x10\x01\x01\x11\0", 9));
    const QByteArray scan = jpegSegment(0xDA, QByteArray("\x01\x01\0\0\x3f\0", 6));
    // Picture data with a stuffed 0xFF, a restart marker and filler before the next marker.
    const QByteArray data("\x12\xff\x00\x34\xff\xd0\x56\xff\xff", 9);
    const QByteArray stray("\x01\x02\x03", 3);
    QByteArray profiles, keptProfiles;
    for (qint64 bytes = 0; bytes < 2 * kMostJpegProfileBytes; bytes += profile.size() - 4) {
        profiles += profile;
        if (bytes + profile.size() - 4 <= kMostJpegProfileBytes)
            keptProfiles += profile;
    }
    const struct {
        const char *what;
        QByteArray content, kept;
    } cases[] = {
        {"before the picture data",
         start + jfif + exif + comment + xmp + otherApp2 + profiles + adobe + tables + frame + scan + data + end,
         start + jfif + exif + keptProfiles + adobe + tables + frame + scan + data + end},
        {"between scans and after the data",
         start + exif + frame + scan + data + comment + tables + scan + data + comment + xmp + end + comment,
         start + exif + frame + scan + data + tables + scan + data + end},
        {"stray bytes and filler between segments", start + stray + comment + "\xff\xff" + tables + frame + scan + data + end,
         start + stray + "\xff\xff" + tables + frame + scan + data + end},
        {"a segment cut short", start + tables + comment.left(5), start + tables},
        {"a segment header cut short", start + tables + comment.left(3), start + tables + comment.left(3)},
        {"picture data cut short", start + frame + scan + data.left(4), start + frame + scan + data.left(4)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray got = kept(c.content);
        EXPECT_EQ(got.size(), c.kept.size());
        EXPECT_TRUE(got == c.kept) << got.left(200).toHex(' ').toStdString();
    }
}

// Reads of any size, seeks back and peeks give what one read of the whole does.
TEST(PicturePieces, ReadsAndSeeksAgreeWithOneWholeRead)
{
    const QByteArray text = pngChunk("tEXt", QByteArray("Comment\0hello", 13));
    QByteArray content = encoded(picture(), "png");
    content.insert(33, text + text);
    content.insert(content.size() - 12, text);
    const QByteArray whole = kept(content);
    ASSERT_FALSE(whole.contains("hello"));
    QBuffer file;
    file.setData(content);
    file.open(QIODevice::ReadOnly);
    PicturePiecesDevice device(file, pngPicturePieces());
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    for (const qint64 step : {1, 7, 13, 4096}) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(device.seek(0));
        QByteArray read;
        while (!device.atEnd())
            read += device.read(step);
        EXPECT_TRUE(read == whole);
        for (const qint64 at : {qint64(whole.size() - 5), qint64(40), qint64(3)}) {
            ASSERT_TRUE(device.seek(at));
            EXPECT_EQ(device.peek(5), whole.mid(at, 5));
            EXPECT_EQ(device.read(5), whole.mid(at, 5));
        }
    }
}

} // namespace
