#include "preview/picture_reader.h"

#include "formats/file_kind.h"
#include "formats/jpeg_segments.h"
#include "platform/regular_file.h"
#include "preview/picture_kinds.h"
#include "preview/picture_pieces_device.h"
#include "preview/png_row_reducer.h"

#include <QFile>
#include <QImageReader>
#include <QTransform>
#include <algorithm>
#include <cmath>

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
// The memory a reader takes to decode a picture of `stored` size whole (a smooth reduction
// works in 32-bit colour, so at least four bytes a pixel).
qint64 wholeDecodeBytes(QSize stored, QImage::Format decoded)
{
    return qint64(stored.width()) * stored.height() * std::max(4, QImage::toPixelFormat(decoded).bitsPerPixel() / 8);
}
} // namespace

qint64 readerDecodeBytes(QSize stored, const QByteArray &head, const JpegFrame &jpeg, QImage::Format decoded)
{
    if (pngDecodesReduced(head))
        return 0;
    if (jpeg.found) {
        const qint64 pixels = qint64(stored.width()) * stored.height();
        return jpeg.buffered ? pixels * 2 * jpeg.components : pixels / 16;
    }
    return wholeDecodeBytes(stored, decoded);
}

namespace {

// The file as the decoders read it: once `stop` is set every read fails, so a decoder
// that is told to stop gives up at its next read.
class StoppableFile : public QIODevice {
public:
    StoppableFile(QFile &file, const std::atomic<bool> &stop) : m_file(file), m_stop(stop) {}
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_file.size(); }
    bool seek(qint64 pos) override { return m_file.seek(pos) && QIODevice::seek(pos); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        return m_stop.load() ? -1 : m_file.read(data, maxSize);
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QFile &m_file;
    const std::atomic<bool> &m_stop;
};

// `tgaByName`: the file is named as a TGA, which only its name tells (see isNamedTga).
PreviewPicture readFrom(QIODevice &device, bool tgaByName)
{
    PreviewPicture picture;
    const QByteArray head = device.peek(64);
    const JpegFrame jpeg = jpegFrameOf(device);
    if (!device.seek(0))
        return picture;
    // The file is opened from its descriptor and carries no name: the content decides, but
    // for a TGA, whose content could pass for another format.
    QImageReader reader(&device, tgaByName ? QByteArray("tga") : QByteArray());
    reader.setDecideFormatFromContent(!tgaByName);
    reader.setAutoTransform(true);
    const QByteArray format = reader.format(); // asked first: a reader that failed knows none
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
    picture.image = reader.read();
    if (picture.image.isNull() && stored.isValid() && qint64(stored.width()) * stored.height() * 4 > kWholeDecodeBytes)
        return tooLarge(); // the decoder wanted the whole picture after all
    if (picture.image.isNull()) {
        // Small enough to decode whole, or of a size the file no longer tells: a picture of a
        // known format whose data fails. A TGA's reader fails as well on the compressed kind
        // it does not read, which is not damage: ffmpeg is asked for it.
        picture.unreadable = !format.isEmpty() && !tgaByName;
        picture.size = QSize();
    }
    else if (!picture.size.isValid())
        picture.size = picture.image.size();
    return picture;
}

} // namespace

PreviewPicture readPreviewPicture(const QString &path, const std::atomic<bool> &stop)
{
    QFile file;
    if (!openRegularFile(file, path))
        return {};
    StoppableFile device(file, stop);
    if (!device.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    const bool tgaByName = isNamedTga(path);
    PreviewPicture picture;
    // The decoders would inflate and keep every text, comment and metadata block the file
    // carries, a TIFF's as often as its entries name them: they are handed only what the
    // picture needs.
    std::unique_ptr<PicturePieces> pieces = picturePiecesOf(tgaByName ? FileKind::Other : fileKindOf(device));
    if (pieces) {
        PicturePiecesDevice picturePart(device, std::move(pieces));
        if (picturePart.open(QIODevice::ReadOnly))
            picture = readFrom(picturePart, false);
    } else if (device.seek(0)) {
        picture = readFrom(device, tgaByName);
    }
    // A decoder whose reads failed may still hand back a picture, filled out where its data
    // ended; and a read that was stopped says nothing about the picture, so no tool is
    // asked to reduce it.
    if (stop.load()) {
        picture.image = QImage();
        picture.tooLargeFormat.clear();
        picture.unreadable = false;
        picture.stopped = true;
    }
    return picture;
}
