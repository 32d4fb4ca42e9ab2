/*
 * Turns a PreviewPicture into the byte report the picture decoder writes on its standard output
 * and back, and handles the decoder's two other text channels: the percent-encoded request line
 * and the memory-bound line of its error output. writeDecodedPicture writes a QDataStream header,
 * then the image's rows in 32-bit colour; readDecodedPicture reads the same fields in the same
 * order, rejecting any out-of-range value or trailing byte. Only the two sizes, the turn, the
 * unreadable and kind-not-shown findings, the too-large format name and the image travel in the
 * report; every other field of the picture is left at its default on the reading side.
 */
#include "preview/picture_report.h"

#include <QDataStream>
#include <QFile>
#include <QIODevice>

namespace {

constexpr quint32 kReportMagic = 0x54525650; // "TRVP"
constexpr quint8 kReportVersion = 1;
constexpr int kMostFormatName = 16;

// Distinct bits, so a report can carry both findings in one byte.
enum Finding : quint8 { Unreadable = 1, KindNotShown = 2 };

QImage::Format reportFormat(bool alpha)
{
    return alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

} // namespace

bool writeDecodedPicture(const PreviewPicture &picture, QIODevice &out)
{
    const bool alpha = picture.image.hasAlphaChannel();
    // The reader rebuilds one of these two formats from the alpha byte alone, so the pixel bytes
    // must match it exactly.
    const QImage image = picture.image.isNull() ? QImage() : picture.image.convertToFormat(reportFormat(alpha));
    QByteArray header;
    {
        QDataStream stream(&header, QIODevice::WriteOnly);
        stream << kReportMagic << kReportVersion << qint32(picture.size.width()) << qint32(picture.size.height())
               << qint32(picture.storedSize.width()) << qint32(picture.storedSize.height())
               << quint8(picture.transformation)
               << quint8((picture.unreadable ? Unreadable : 0) | (picture.kindNotShown ? KindNotShown : 0))
               << quint8(qMin<qsizetype>(picture.tooLargeFormat.size(), kMostFormatName));
        // The length byte and the bytes written are cut to the same 16, so a 20-byte name is sent
        // as its first 16 bytes with length 16.
        stream.writeRawData(picture.tooLargeFormat.constData(), int(qMin<qsizetype>(picture.tooLargeFormat.size(), kMostFormatName)));
        stream << qint32(image.width()) << qint32(image.height()) << quint8(alpha) << qint32(image.dotsPerMeterX())
               << qint32(image.dotsPerMeterY());
    }
    if (out.write(header) != header.size())
        return false;
    // Four bytes a pixel: the rows follow one another without padding.
    const qint64 pixels = image.isNull() ? 0 : image.sizeInBytes();
    return pixels == 0 || out.write(reinterpret_cast<const char *>(image.constBits()), pixels) == pixels;
}

std::optional<PreviewPicture> readDecodedPicture(QIODevice &in)
{
    QDataStream stream(&in);
    quint32 magic = 0;
    quint8 version = 0, transformation = 0, findings = 0, formatLength = 0, alpha = 0;
    qint32 width = 0, height = 0, storedWidth = 0, storedHeight = 0;
    stream >> magic >> version >> width >> height >> storedWidth >> storedHeight >> transformation >> findings
        >> formatLength;
    // Checked before formatLength sizes the buffer below, so no more than 16 bytes are ever read
    // for the name.
    if (stream.status() != QDataStream::Ok || magic != kReportMagic || version != kReportVersion
        || formatLength > kMostFormatName)
        return std::nullopt;
    PreviewPicture picture;
    picture.size = QSize(width, height);
    picture.storedSize = QSize(storedWidth, storedHeight);
    // Only the mirror, flip and quarter-turn flags (the low three bits) are kept.
    picture.transformation = QImageIOHandler::Transformations(transformation & 7);
    picture.unreadable = findings & Unreadable;
    picture.kindNotShown = findings & KindNotShown;
    picture.tooLargeFormat.resize(formatLength);
    stream.readRawData(picture.tooLargeFormat.data(), formatLength);
    qint32 imageWidth = 0, imageHeight = 0, dpmX = 0, dpmY = 0;
    stream >> imageWidth >> imageHeight >> alpha >> dpmX >> dpmY;
    // The product is taken in 64 bits, so two large qint32 values cannot overflow. The cap of
    // 32,000,000 pixels is at most 128,000,000 bytes, which also fits the int passed to
    // readRawData.
    if (stream.status() != QDataStream::Ok || imageWidth < 0 || imageHeight < 0
        || qint64(imageWidth) * imageHeight > 2 * kPreviewDecodePixels)
        return std::nullopt;
    // A zero width or height leaves the picture's image null: a report with no picture.
    if (imageWidth > 0 && imageHeight > 0) {
        QImage image(imageWidth, imageHeight, reportFormat(alpha));
        if (image.isNull())
            return std::nullopt;
        const qint64 bytes = image.sizeInBytes();
        if (stream.readRawData(reinterpret_cast<char *>(image.bits()), int(bytes)) != bytes)
            return std::nullopt;
        image.setDotsPerMeterX(dpmX);
        image.setDotsPerMeterY(dpmY);
        picture.image = std::move(image);
    }
    // A whole report ends exactly after the pixels; any trailing byte rejects it.
    if (!in.atEnd())
        return std::nullopt;
    return picture;
}

qint64 decoderMemoryBoundOf(const QString &said)
{
    const QLatin1String words(kDecoderMemoryBoundWords);
    const qsizetype at = said.lastIndexOf(words);
    // The last occurrence is taken, and it must start a line. "...\nmemory bound: 65011712\n"
    // gives 65011712; "no memory bound: 5" gives 0.
    if (at < 0 || (at > 0 && said.at(at - 1) != QLatin1Char('\n')))
        return 0;
    const qsizetype from = at + words.size();
    const qsizetype end = said.indexOf(QLatin1Char('\n'), from);
    bool number = false;
    // The number runs to the end of its line, or to the end of the text. Anything that is not a
    // number, or is not positive, gives 0.
    const qint64 bound = QStringView(said).mid(from, end < 0 ? -1 : end - from).toLongLong(&number);
    return number && bound > 0 ? bound : 0;
}

QByteArray encodedDecoderRequest(const QString &path)
{
    // A line break in the name becomes %0A, so the request always stays one line.
    return QFile::encodeName(path).toPercentEncoding() + '\n';
}

QString decodedDecoderRequest(const QByteArray &line)
{
    const QByteArray encoded = line.endsWith('\n') ? line.chopped(1) : line;
    // An empty line, or one with a break inside, holds no request.
    if (encoded.isEmpty() || encoded.contains('\n'))
        return {};
    return QFile::decodeName(QByteArray::fromPercentEncoding(encoded));
}
