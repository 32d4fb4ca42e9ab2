#include "preview/picture_kinds.h"

#include "app/file_types.h"
#include "formats/file_kind.h"
#include "platform/regular_file.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace {

QString suffixOf(const QString &path)
{
    QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix.endsWith(QLatin1String("_original")))
        suffix.chop(int(qstrlen("_original")));
    return suffix;
}

} // namespace

NamedKind namedKindOf(const QString &path)
{
    static const QStringList raw = {QStringLiteral("cr2"), QStringLiteral("crw"), QStringLiteral("ciff"),
                                    QStringLiteral("cs1"), QStringLiteral("dng"), QStringLiteral("erf"),
                                    QStringLiteral("mef"), QStringLiteral("mos"), QStringLiteral("mrw"),
                                    QStringLiteral("nef"), QStringLiteral("orf"), QStringLiteral("pef"),
                                    QStringLiteral("raw")};
    if (raw.contains(FileTypes1::typeNameOf(path)))
        return NamedKind::Raw;
    // The kinds the preview decodes itself (decodedPictureFormatOf), a camera's JPEG
    // thumbnail file, and what the preview's tools read.
    static const QStringList pictures = {
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jfif"), QStringLiteral("png"),
        QStringLiteral("gif"), QStringLiteral("tif"),  QStringLiteral("tiff"), QStringLiteral("pbm"),
        QStringLiteral("pgm"), QStringLiteral("ppm"),  QStringLiteral("mng"),  QStringLiteral("jng"),
        QStringLiteral("webp"), QStringLiteral("bmp"), QStringLiteral("thm"),  QStringLiteral("heic"),
        QStringLiteral("heif"), QStringLiteral("hif"), QStringLiteral("psd"),  QStringLiteral("jp2"),
        QStringLiteral("jpx"), QStringLiteral("j2k"),  QStringLiteral("tga")};
    return pictures.contains(suffixOf(path)) ? NamedKind::Picture : NamedKind::Other;
}

QByteArray decodedPictureFormatOf(const QByteArray &head)
{
    switch (fileKindOf(head)) {
    case FileKind::Jpeg:
        return "jpeg";
    case FileKind::Png:
        return "png";
    case FileKind::Tiff:
        return "tiff";
    case FileKind::Other:
        break;
    }
    if (head.startsWith(QByteArray("II+\0", 4)) || head.startsWith(QByteArray("MM\0+", 4)))
        return "tiff"; // BigTIFF
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return "gif";
    if (head.startsWith("\x8AMNG\r\n\x1A\n") || head.startsWith("\x8BJNG\r\n\x1A\n"))
        return "mng";
    if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return "webp";
    if (head.startsWith("BM"))
        return "bmp";
    // The portable bitmaps: "P", the variant's digit, then white space.
    if (head.size() >= 3 && head.at(0) == 'P' && QByteArrayView(" \t\r\n").contains(head.at(2))) {
        switch (head.at(1)) {
        case '1':
        case '4':
            return "pbm";
        case '2':
        case '5':
            return "pgm";
        case '3':
        case '6':
            return "ppm";
        default:
            break;
        }
    }
    return {};
}

bool isPictureKindNotShown(const QByteArray &head)
{
    static const QByteArray gzip("\x1F\x8B", 2), icon("\0\0\1\0", 4), cursor("\0\0\2\0", 4);
    if (head.startsWith(gzip) || head.startsWith(icon) || head.startsWith(cursor) || head.startsWith("icns"))
        return true;
    // The text kinds, after any white space or byte-order mark.
    const QByteArray text = head.startsWith("\xEF\xBB\xBF") ? head.mid(3).trimmed() : head.trimmed();
    for (const char *start : {"<?xml", "<svg", "<!DOCTYPE svg", "<!--", "/* XPM */", "#define"})
        if (text.startsWith(start))
            return true;
    return false;
}

QByteArray fileHead(const QString &path, int count)
{
    QFile file;
    return openRegularFile(file, path) ? file.read(count) : QByteArray();
}

bool isNamedTga(const QString &path)
{
    static const QStringList names = {QStringLiteral("tga"), QStringLiteral("icb"), QStringLiteral("vda"),
                                      QStringLiteral("vst")};
    return names.contains(suffixOf(path));
}

TgaLayout tgaLayoutOf(const QByteArray &head, qint64 fileSize)
{
    if (head.size() < 18)
        return TgaLayout::Damaged;
    auto byte = [&head](int at) { return quint8(head.at(at)); };
    auto word = [&head](int at) { return qFromLittleEndian<quint16>(head.constData() + at); };
    const int mapType = byte(1), type = byte(2), depth = byte(16);
    const bool packed = type >= 9 && type <= 11, plain = type >= 1 && type <= 3;
    const bool mapped = type == 1 || type == 9; // a colour-mapped picture needs its map
    if ((!packed && !plain) || mapType > 1 || (mapped && mapType != 1))
        return TgaLayout::Damaged;
    if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32)
        return TgaLayout::Damaged;
    const qint64 pixels = qint64(word(12)) * word(14);
    if (pixels == 0)
        return TgaLayout::Damaged;
    const qint64 mapBytes = mapType == 1 ? qint64(word(5)) * ((byte(7) + 7) / 8) : 0;
    const qint64 pixelBytes = (depth + 7) / 8;
    // The least the pixels take: each stored whole, or packed in runs of up to 128 pixels,
    // each run a byte and one pixel.
    const qint64 leastPixelBytes = plain ? pixels * pixelBytes : (pixels + 127) / 128 * (1 + pixelBytes);
    if (fileSize < 18 + byte(0) + mapBytes + leastPixelBytes)
        return TgaLayout::Damaged;
    return packed ? TgaLayout::Packed : TgaLayout::Plain;
}

QSize tgaSizeOf(const QByteArray &head)
{
    if (head.size() < 18)
        return {};
    return QSize(qFromLittleEndian<quint16>(head.constData() + 12), qFromLittleEndian<quint16>(head.constData() + 14));
}

QStringList ffmpegOnlyInput(const QByteArray &head, const QString &path)
{
    if (head.startsWith("8BPS"))
        return {QStringLiteral("-f"), QStringLiteral("psd_pipe")};
    // A JPEG 2000 file's signature box, or a bare code stream.
    if (head.startsWith(QByteArray("\0\0\0\x0CjP  \r\n\x87\n", 12)) || head.startsWith("\xFF\x4F\xFF\x51"))
        return {QStringLiteral("-f"), QStringLiteral("j2k_pipe")};
    if (isNamedTga(path) && !head.isEmpty())
        return {QStringLiteral("-f"), QStringLiteral("image2pipe"), QStringLiteral("-c:v"), QStringLiteral("targa")};
    return {};
}

bool toolSaysInputDamaged(const QString &output)
{
    // ffmpeg's text for its "invalid data" error and for a movie whose header lacks what
    // every movie has, and libheif's for its "invalid input" error.
    return output.contains(QLatin1String("Invalid data found when processing input"))
           || output.contains(QLatin1String("missing mandatory atoms, broken header"))
           || output.contains(QLatin1String("Invalid input:"));
}

bool toolSaysNoVideoStream(const QString &output)
{
    // ffmpeg finds no stream for a picture output ("Output file #0 does not contain any
    // stream", in some versions without the number).
    return output.contains(QLatin1String("does not contain any stream"));
}
