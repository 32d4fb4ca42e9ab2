#include "preview/picture_reader.h"

#include "formats/file_kind.h"
#include "formats/jpeg_segments.h"
#include "formats/picture_frames.h"
#include "platform/regular_file.h"
#include "preview/picture_kinds.h"
#include "preview/picture_pieces_device.h"
#include "preview/png_row_reducer.h"

#include <QFile>
#include <QImageReader>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <limits>

QSize previewDecodeSize(QSize own)
{
    if (own.isEmpty())
        return own;
    const double pixels = double(own.width()) * double(own.height());
    const double factor = std::min({1.0, double(kPreviewDecodeWidth) / own.width(),
                                    std::sqrt(double(kPreviewDecodePixels) / pixels)});
    if (factor >= 1.0)
        return own;
    return QSize(std::max(1, int(std::lround(own.width() * factor))),
                 std::max(1, int(std::lround(own.height() * factor))));
}

bool pngDecodesReduced(const QByteArray &head)
{
    // The signature, then the header chunk: length, "IHDR", width, height, bit depth,
    // colour type, compression, filter, interlace.
    if (head.size() < 29 || fileKindOf(head) != FileKind::Png || head.mid(12, 4) != "IHDR")
        return false;
    return quint8(head.at(28)) == 0;
}

JpegFrame jpegFrameOf(QIODevice &device)
{
    JpegFrame frame;
    if (fileKindOf(device) != FileKind::Jpeg)
        return frame;
    int sofMarker = 0;
    walkJpegMarkerSegments(device, [&](const JpegMarkerSegment &segment) {
        const int marker = segment.marker;
        const bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame && sofMarker == 0) {
            const QByteArray header = device.read(6); // precision, height, width, components
            if (header.size() != 6)
                return false;
            sofMarker = marker;
            frame.components = quint8(header.at(5));
        } else if (marker == 0xDA) {
            const QByteArray scan = device.read(1);
            if (scan.size() != 1 || sofMarker == 0)
                return false;
            frame.found = true;
            frame.buffered = (sofMarker != 0xC0 && sofMarker != 0xC1) || quint8(scan.at(0)) < frame.components;
        }
        return true;
    });
    return frame;
}

QImage turnedUpright(const QImage &image, QImageIOHandler::Transformations transformation)
{
    QImage turned = image.mirrored(transformation & QImageIOHandler::TransformationMirror,
                                   transformation & QImageIOHandler::TransformationFlip);
    if (transformation & QImageIOHandler::TransformationRotate90)
        turned = turned.transformed(QTransform().rotate(90));
    return turned;
}

namespace {
// `pixels` of `bytes` each; the most a qint64 holds where they would take more, so that no
// size a file declares wraps round to a small one.
qint64 bytesOfPixels(qint64 pixels, qint64 bytes)
{
    constexpr qint64 kMost = std::numeric_limits<qint64>::max();
    return bytes > 0 && pixels > kMost / bytes ? kMost : pixels * bytes;
}

qint64 pixelsOf(QSize size)
{
    return qint64(size.width()) * size.height();
}

// The bytes a pixel takes as a reader decodes it whole (a smooth reduction works in 32-bit
// colour, so at least four).
qint64 decodedPixelBytes(QImage::Format decoded)
{
    return std::max(4, QImage::toPixelFormat(decoded).bitsPerPixel() / 8);
}

// The memory a reader takes to decode a picture of `stored` size whole.
qint64 wholeDecodeBytes(QSize stored, QImage::Format decoded)
{
    return bytesOfPixels(pixelsOf(stored), decodedPixelBytes(decoded));
}
} // namespace

qint64 readerDecodeBytes(QSize stored, const QByteArray &head, const JpegFrame &jpeg, QImage::Format decoded)
{
    if (pngDecodesReduced(head))
        return 0;
    if (jpeg.found)
        return jpeg.buffered ? bytesOfPixels(pixelsOf(stored), 2 * jpeg.components) : pixelsOf(stored) / 16;
    return wholeDecodeBytes(stored, decoded);
}

namespace {

// `format`: the reader that decodes the picture, chosen before (no other is ever asked).
// `tgaByName`: the file is named as a TGA, which only its name tells (see isNamedTga).
PreviewPicture readFrom(QIODevice &device, const QByteArray &format, bool tgaByName)
{
    PreviewPicture picture;
    const QByteArray head = device.peek(64);
    const JpegFrame jpeg = jpegFrameOf(device);
    const PictureParts parts = picturePartsOf(device, head);
    if (!device.seek(0))
        return picture;
    // Only the chosen reader: no other plugin may take the content for its own.
    QImageReader reader(&device, format);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    const QSize stored = reader.size(); // before turning upright; invalid when unknown
    auto tooLarge = [&] {
        picture.tooLargeFormat = format;
        picture.storedSize = stored;
        picture.transformation = reader.transformation();
        return picture;
    };
    if (stored.isValid()) {
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        picture.size = turned ? stored.transposed() : stored;
        const QSize decode = previewDecodeSize(stored);
        if (pngDecodesReduced(head)
            && (decode != stored || wholeDecodeBytes(stored, reader.imageFormat()) > kWholeDecodeBytes)) {
            // The reader knew the header, so rows that cannot be decoded are damaged or cut.
            picture.image = turnedUpright(readPngReduced(device, decode), reader.transformation());
            picture.unreadable = picture.image.isNull();
            return picture;
        }
        if (readerDecodeBytes(stored, head, jpeg, reader.imageFormat()) > kWholeDecodeBytes)
            return tooLarge();
        if (decode != stored)
            reader.setScaledSize(decode);
    }
    // A frame or object the decoder makes whole is held to the canvas's bound, however small
    // the canvas, and all it holds at once (its copies of the pictures read among them) to the
    // bound of them together: the notice names the largest part's size.
    if (parts.largest.isValid()
        && (wholeDecodeBytes(parts.largest, reader.imageFormat()) > kWholeDecodeBytes
            || bytesOfPixels(parts.mostHeldPixels, decodedPixelBytes(reader.imageFormat())) > kHeldPartsBytes)) {
        tooLarge();
        picture.size = parts.largest;
        return picture;
    }
    picture.image = reader.read();
    if (picture.image.isNull() && stored.isValid() && bytesOfPixels(pixelsOf(stored), 4) > kWholeDecodeBytes)
        return tooLarge(); // the decoder wanted the whole picture after all
    if (picture.image.isNull()) {
        // Small enough to decode whole, or of a size the file no longer tells: a picture of a
        // known format whose data fails. A TGA's reader fails as well on the compressed kind
        // it does not read, which is not damage: ffmpeg is asked for it.
        picture.unreadable = !tgaByName;
        picture.size = QSize();
    }
    else if (!picture.size.isValid())
        picture.size = picture.image.size();
    return picture;
}

} // namespace

PreviewPicture readPreviewPicture(const QString &path)
{
    QFile file;
    if (!openRegularFile(file, path))
        return {};
    PreviewPicture picture;
    const bool tgaByName = isNamedTga(path);
    const QByteArray head = file.peek(64);
    const QByteArray format = tgaByName ? QByteArray("tga") : decodedPictureFormatOf(head);
    if (format.isEmpty()) {
        picture.kindNotShown = isPictureKindNotShown(head);
        return picture;
    }
    // The decoders would inflate and keep every text, comment and metadata block the file
    // carries, a TIFF's as often as its entries name them: they are handed only what the
    // picture needs.
    std::unique_ptr<PicturePieces> pieces = picturePiecesOf(tgaByName ? FileKind::Other : fileKindOf(file));
    if (pieces) {
        PicturePiecesDevice picturePart(file, std::move(pieces));
        if (picturePart.open(QIODevice::ReadOnly))
            picture = readFrom(picturePart, format, false);
    } else if (file.seek(0)) {
        picture = readFrom(file, format, tgaByName);
    }
    return picture;
}
