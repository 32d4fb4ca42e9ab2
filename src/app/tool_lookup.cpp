/*
 * Finds the external tools' executables and stores their paths on App. findTool tries the stored
 * path first, then each program on PATH, then in /usr/local/bin and /usr/bin. It accepts a
 * candidate only when isUsableTool sees an executable regular file whose name contains the
 * expected word.
 */
#include "app/tool_lookup.h"

#include "app/app.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
const QStringList kFixedFolders{QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin")};

QString onPath(const QString &program) { return QStandardPaths::findExecutable(program); }
} // namespace

ToolSearch exiftoolSearch() { return {QStringLiteral("exiftool"), {QStringLiteral("exiftool")}, kFixedFolders}; }
ToolSearch ffmpegSearch() { return {QStringLiteral("ffmpeg"), {QStringLiteral("ffmpeg")}, kFixedFolders}; }
ToolSearch rawToolSearch()
{
    return {QStringLiteral("dcraw"), {QStringLiteral("simple_dcraw"), QStringLiteral("dcraw")}, kFixedFolders};
}

bool isUsableTool(const QString &path, const QString &name)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // The name test is a substring match that ignores case, so '/opt/bin/Exiftool.pl' passes for
    // 'exiftool'.
    return info.fileName().contains(name, Qt::CaseInsensitive) && info.isFile() && info.isExecutable();
}

QString findTool(const QString &stored, const ToolSearch &search,
                 const std::function<QString(const QString &)> &findOnPath)
{
    const QString trimmed = stored.trimmed();
    if (isUsableTool(trimmed, search.nameInStoredPath))
        return QFileInfo(trimmed).absoluteFilePath();
    // Each program is looked for everywhere before the next is tried: simple_dcraw on PATH and in
    // the folders, then dcraw.
    for (const QString &program : search.programs) {
        const QString found = findOnPath(program);
        if (isUsableTool(found, program))
            return QFileInfo(found).absoluteFilePath();
        for (const QString &folder : search.folders) {
            const QString candidate = folder + QLatin1Char('/') + program;
            // Fixed-folder candidates are returned as built, since they are already absolute.
            if (isUsableTool(candidate, program))
                return candidate;
        }
    }
    return {};
}

bool App::GetPathExiftool(const QString &tryFirst)
{
    pathToExiftool = findTool(tryFirst, exiftoolSearch(), onPath);
    if (!pathToExiftool.isEmpty())
        return true;
    // Only a missing ExifTool is reported; a missing ffmpeg or dcraw just yields false.
    showMessage(ltMsgExiftool1(), QString());
    // Without ExifTool nothing works: end the application (a no-op before the event loop
    // runs; start-up then returns the failure itself).
    QCoreApplication::exit(1);
    return false;
}

bool App::GetPathFfmpeg(const QString &tryFirst)
{
    pathToffmpeg = findTool(tryFirst, ffmpegSearch(), onPath);
    return !pathToffmpeg.isEmpty();
}

bool App::GetPathLibraw(const QString &tryFirst)
{
    pathTodcraw = findTool(tryFirst, rawToolSearch(), onPath);
    return !pathTodcraw.isEmpty();
}
