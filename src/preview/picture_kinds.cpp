#include "preview/picture_kinds.h"

#include "app/file_types.h"
#include "platform/regular_file.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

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
    // Qt's own readers, a camera's JPEG thumbnail file, and what the preview's tools read.
    static const QStringList tools = {QStringLiteral("thm"), QStringLiteral("heic"), QStringLiteral("heif"),
                                      QStringLiteral("hif"), QStringLiteral("psd"), QStringLiteral("jp2"),
                                      QStringLiteral("jpx"), QStringLiteral("j2k"), QStringLiteral("tga")};
    const QString suffix = suffixOf(path);
    if (suffix.isEmpty())
        return NamedKind::Other;
    if (tools.contains(suffix) || QImageReader::supportedImageFormats().contains(suffix.toLatin1()))
        return NamedKind::Picture;
    return NamedKind::Other;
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
    // ffmpeg's text for its "invalid data" error, and libheif's for its "invalid input" one.
    return output.contains(QLatin1String("Invalid data found when processing input"))
           || output.contains(QLatin1String("Invalid input:"));
}
