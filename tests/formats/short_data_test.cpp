// TIFF data that ends within its header, wherever it stands (a file, a PNG's EXIF chunk, a
// Nikon maker note's own structure), is never read past its end: it is not followed, and its
// IPTC is left for ExifTool to read. A picture's parts are walked only as far as it goes.
#include "batch/iptc_bytes.h"
#include "formats/picture_part_bytes.h"

#include "formats/picture_frames.h"
#include "formats/png_iptc.h"
#include "formats/tiff_iptc.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace iptcbytes;

namespace {

template <typename Read>
auto readBytes(QByteArray bytes, Read read)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return read(buffer);
}

std::optional<QList<QByteArray>> readTiff(const QByteArray &bytes)
{
    return readBytes(bytes, [](QIODevice &device) { return readTiffIptc(device); });
}

std::optional<QList<QByteArray>> readPng(const QByteArray &bytes)
{
    return readBytes(bytes, [](QIODevice &device) { return readPngIptc(device); });
}

} // namespace

TEST(FormatReaders, TiffDataCutShortInItsHeaderIsNeverReadPastItsEnd)
{
    const QByteArray ihdr = pngChunk("IHDR", bigEndian(1, 4) + bigEndian(1, 4) + QByteArray("\x08\0\0\0\0", 5));
    const QByteArray pngEnd = pngChunk("IDAT", qCompress(QByteArray(2, '\0')).mid(4)) + pngChunk("IEND", {});
    for (const QByteArray &magic : {QByteArray("II*\0", 4), QByteArray("MM\0*", 4)}) {
        for (int more = 0; more < 4; ++more) {
            // The byte order, and fewer than the four bytes of the first directory's offset.
            const QByteArray header = magic + QByteArray(more, '\x08');
            SCOPED_TRACE(header.toHex().toStdString());
            EXPECT_FALSE(readTiff(header)) << "a file";
            EXPECT_FALSE(readPng(QByteArray("\x89PNG\r\n\x1a\n", 8) + ihdr + pngChunk("eXIf", header) + pngEnd))
                << "a PNG's EXIF chunk";
            // A Nikon maker note of the second kind: its header, then TIFF data of its own.
            const QByteArray note = QByteArray("Nikon\0\x02\x10\0\0", 10) + header;
            EXPECT_FALSE(readTiff(tiffBytes(false, {{0x010f, 2, QByteArray("NIKON\0", 6)}},
                                            {{0x927c, 7, note}}, {}, true)))
                << "a maker note";
        }
    }
}

// Cut anywhere, a picture whose parts are walked is read only within what it holds, and a
// part is told only once its size is there whole.
TEST(FormatReaders, PicturePartsOfDataCutShortAreNeverReadPastItsEnd)
{
    for (const pictureparts::PartCase &c : pictureparts::hugePartFiles()) {
        SCOPED_TRACE(c.name);
        for (qsizetype kept = 0; kept < c.bytes.size(); ++kept) {
            const PictureParts found = readBytes(c.bytes.left(kept), [&](QIODevice &device) {
                return picturePartsOf(device, c.bytes.left(std::min<qsizetype>(kept, 16)));
            });
            const qint64 wholePixels = qint64(c.largest.width()) * c.largest.height();
            EXPECT_TRUE(!found.largest.isValid() || qint64(found.largest.width()) * found.largest.height() <= wholePixels)
                << kept;
        }
    }
}
