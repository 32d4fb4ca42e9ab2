/*
 * Gathers the stat fields that tell one file apart and show whether it changed, either from a path
 * or from an open descriptor. Both overloads return nothing when stat fails.
 */
#include "platform/file_identity.h"

#include <QFile>

FileIdentity fileIdentityOf(const struct stat &st)
{
    FileIdentity id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modified = st.st_mtim;
    id.changed = st.st_ctim;
    id.names = st.st_nlink;
    return id;
}

std::optional<FileIdentity> fileIdentityOf(const QString &path)
{
    struct stat st {};
    // stat follows symbolic links, so the identity is that of the target.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return fileIdentityOf(st);
}

std::optional<FileIdentity> fileIdentityOf(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return fileIdentityOf(st);
}
