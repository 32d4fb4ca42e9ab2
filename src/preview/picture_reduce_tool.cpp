#include "preview/picture_reduce_tool.h"

#include "preview/picture_reader.h"

QStringList ffmpegPictureReader(const QByteArray &format)
{
    const QByteArray name = format.toLower();
    auto piped = [](const QString &reader) { return QStringList{QStringLiteral("-f"), reader}; };
    if (name == "tif" || name == "tiff")
        return piped(QStringLiteral("tiff_pipe"));
    if (name == "jpg" || name == "jpeg")
        return piped(QStringLiteral("jpeg_pipe"));
    // TGA has no piped reader of its own: the piped reader of single pictures, told the codec.
    if (name == "tga")
        return {QStringLiteral("-f"), QStringLiteral("image2pipe"), QStringLiteral("-c:v"), QStringLiteral("targa")};
    for (const char *known : {"png", "bmp", "webp", "gif", "ppm", "pgm", "pbm"})
        if (name == known)
            return piped(QLatin1String(known) + QStringLiteral("_pipe"));
    return {};
}

bool ffmpegReadsPictureOf(QSize size)
{
    // The bound of ffmpeg's own size check: (8 w + 1024) (h + 128) < 2^31 - 1.
    constexpr qint64 kMostBytes = 2'147'483'647;
    return size.width() > 0 && size.height() > 0
           && (8 * qint64(size.width()) + 1024) * (qint64(size.height()) + 128) < kMostBytes;
}

namespace {

ToolCommand scaledBy(const QString &ffmpeg, const QStringList &input, const QString &file, const QString &scale,
                     const QString &out)
{
    // The picture is written as it is stored: the program turns it upright as it reads the
    // result. In 8-bit colour the program reads it row by row; "-n": an existing file is
    // never replaced.
    return {ffmpeg,
            QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-noautorotate")} + input
                + QStringList{QStringLiteral("-i"), file, QStringLiteral("-vf"), scale, QStringLiteral("-pix_fmt"),
                              QStringLiteral("rgba"), QStringLiteral("-frames:v"), QStringLiteral("1"),
                              QStringLiteral("-n"), out}};
}

} // namespace

ToolCommand pictureReduceCommand(const QString &ffmpeg, const QStringList &input, const QString &file,
                                 QSize size, const QString &out)
{
    return scaledBy(ffmpeg, input, file,
                    QStringLiteral("scale=%1:%2:flags=area").arg(size.width()).arg(size.height()), out);
}

ToolCommand pictureDecodeCommand(const QString &ffmpeg, const QStringList &input, const QString &file,
                                 const QString &out)
{
    // Within the width bound, and within the pixel bound at that width.
    const int width = kPreviewDecodeWidth;
    const int height = int(kPreviewDecodePixels / kPreviewDecodeWidth);
    return scaledBy(ffmpeg, input, file,
                    QStringLiteral("scale=w='min(iw,%1)':h='min(ih,%2)':force_original_aspect_ratio=decrease:flags=area")
                        .arg(width)
                        .arg(height),
                    out);
}
