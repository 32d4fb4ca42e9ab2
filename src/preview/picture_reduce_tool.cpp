#include "preview/picture_reduce_tool.h"

QString ffmpegPictureReader(const QByteArray &format)
{
    const QByteArray name = format.toLower();
    if (name == "tif" || name == "tiff")
        return QStringLiteral("tiff_pipe");
    if (name == "jpg" || name == "jpeg")
        return QStringLiteral("jpeg_pipe");
    for (const char *known : {"png", "bmp", "webp", "gif", "ppm", "pgm", "pbm"})
        if (name == known)
            return QLatin1String(known) + QStringLiteral("_pipe");
    return {};
}

ToolCommand pictureReduceCommand(const QString &ffmpeg, const QString &reader, const QString &file,
                                 QSize size, const QString &out)
{
    // The picture is written as it is stored: the program turns it upright as it reads the
    // result. In 8-bit colour the program reads it row by row; "-n": an existing file is
    // never replaced.
    return {ffmpeg,
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-noautorotate"),
             QStringLiteral("-f"), reader, QStringLiteral("-i"), file, QStringLiteral("-vf"),
             QStringLiteral("scale=%1:%2:flags=area").arg(size.width()).arg(size.height()),
             QStringLiteral("-pix_fmt"), QStringLiteral("rgba"),
             QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-n"), out}};
}
