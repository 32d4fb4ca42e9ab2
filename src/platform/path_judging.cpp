#include "platform/path_judging.h"

#include "platform/name_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace {

bool isFileOrFolder(mode_t mode)
{
    return S_ISREG(mode) || S_ISDIR(mode);
}

} // namespace

QString systemPath(const QString &path)
{
    // Qt's absolute paths drop ".." as text: the current folder is put in front here instead.
    const QString absolute = path.startsWith(QLatin1Char('/')) ? path : QDir::currentPath() + QLatin1Char('/') + path;
    QStringList names = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    names.removeAll(QStringLiteral("."));
    const qsizetype lastUp = names.lastIndexOf(QStringLiteral(".."));
    if (lastUp < 0)
        return QLatin1Char('/') + names.join(QLatin1Char('/'));
    const QByteArray walked = QFile::encodeName(QLatin1Char('/') + names.mid(0, lastUp + 1).join(QLatin1Char('/')));
    char *resolved = ::realpath(walked.constData(), nullptr);
    if (!resolved)
        return absolute;
    const std::optional<QString> folder = nameFromBytes(QByteArray(resolved));
    ::free(resolved);
    if (!folder)
        return absolute;
    const QString rest = names.mid(lastUp + 1).join(QLatin1Char('/'));
    if (rest.isEmpty())
        return *folder;
    return (*folder == QLatin1String("/") ? QString() : *folder) + QLatin1Char('/') + rest;
}

PathEnd pathEnd(const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    struct stat st {};
    if (target.isEmpty() || ::stat(QFile::encodeName(target).constData(), &st) != 0)
        return {};
    const PathEnd::Kind kind = S_ISREG(st.st_mode)   ? PathEnd::RegularFile
                               : S_ISDIR(st.st_mode) ? PathEnd::Folder
                                                     : PathEnd::NotFileOrFolder;
    return {kind, target};
}

std::optional<QString> fileEntry(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QString absolute = systemPath(path);
    struct stat st {};
    if (::lstat(QFile::encodeName(absolute).constData(), &st) != 0)
        return std::nullopt;
    if (S_ISREG(st.st_mode))
        return absolute;
    // Listed as a link, the link would be what ExifTool replaces: it keeps the link as the
    // "_original" copy and writes a new file in its place, and the photo stays unchanged.
    if (S_ISLNK(st.st_mode))
        if (const PathEnd end = pathEnd(absolute); end.kind == PathEnd::RegularFile)
            return end.target;
    return std::nullopt;
}

bool looksUndecodable(const QString &path)
{
    // A kept byte has no form that the system would take back as that byte.
    return holdsKeptByte(path) || (path.contains(QChar(QChar::ReplacementCharacter)) && !QFileInfo::exists(path));
}

std::optional<LeftOutPath> namedPathProblem(const QString &path)
{
    if (looksUndecodable(path))
        return LeftOutPath{path, LeftOutReason::NotUtf8};
    // stat, never open: opening a pipe waits for a writer, for ever.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return leftOutForError(path, errno);
    if (!isFileOrFolder(st.st_mode))
        return LeftOutPath{path, LeftOutReason::NotFileOrFolder};
    return std::nullopt;
}

NamedPath judgeNamedPath(const QString &absolute)
{
    if (std::optional<LeftOutPath> problem = namedPathProblem(absolute))
        return {false, std::nullopt, problem};
    if (QFileInfo(absolute).isDir()) // follows a link to a folder
        return {true, std::nullopt, std::nullopt};
    if (std::optional<QString> entry = fileEntry(absolute))
        return {false, entry, std::nullopt};
    // Changed since it was looked at; judged again, and taken for gone when it is now fine.
    const std::optional<LeftOutPath> problem = namedPathProblem(absolute);
    return {false, std::nullopt, problem ? problem : leftOutForError(absolute, ENOENT)};
}
