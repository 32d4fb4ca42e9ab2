/*
 * Renames without replacing, using renameat2 with RENAME_NOREPLACE first; where the file system or
 * kernel lacks that flag, it makes a hard link under the new name and then removes the old one.
 * renameWithoutReplacing calls the test hook before trying, and each failure carries the system's
 * text, with a taken target told apart.
 */
#include "platform/no_replace_rename.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::function<void(const QString &, const QString &)> &beforeHook()
{
    static std::function<void(const QString &, const QString &)> hook;
    return hook;
}

// EEXIST, from renameat2 or from link, means the target name was taken; any other error is a plain
// failure.
NoReplaceRename failure(int error)
{
    const QString why = QString::fromLocal8Bit(std::strerror(error));
    return {error == EEXIST ? NoReplaceRename::TargetExists : NoReplaceRename::Failed, why};
}

} // namespace

void setBeforeNoReplaceRenameHookForTesting(std::function<void(const QString &, const QString &)> hook)
{
    beforeHook() = std::move(hook);
}

NoReplaceRename linkThenUnlink(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::link(source.constData(), target.constData()) != 0)
        return failure(errno);
    if (::unlink(source.constData()) != 0) {
        // errno is saved first, because the unlink that undoes the link may overwrite it.
        const int error = errno;
        ::unlink(target.constData()); // the file keeps its old name only
        return failure(error);
    }
    return {NoReplaceRename::Renamed, QString()};
}

NoReplaceRename renameWithoutReplacing(const QString &from, const QString &to)
{
    if (beforeHook())
        beforeHook()(from, to);
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return {NoReplaceRename::Renamed, QString()};
    // EINVAL: this file system does not know the flag; ENOSYS: nor does the kernel.
    if (errno == EINVAL || errno == ENOSYS)
        return linkThenUnlink(from, to);
    return failure(errno);
}
