#include "platform/private_temp.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names tried under the shared folder before giving up.
constexpr int kFolderNames = 32;

QByteArray nativeFolder(const QString &folder)
{
    QString path = folder;
    // With a trailing slash the system would follow a link in the last place.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return QFile::encodeName(path);
}

bool isOwnFolder(const struct stat &st) { return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid(); }

bool isPrivate(const struct stat &st) { return isOwnFolder(st) && (st.st_mode & 0777) == 0700; }

// Opens the folder itself (never a link in its place); -1 when that is not possible.
int openFolder(const QByteArray &path)
{
    return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Makes the folder when it is missing and takes it when it is this user's own real folder,
// setting its mode to 0700 (a mode only this user can have changed).
bool claimFolder(const QByteArray &path)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    const int fd = openFolder(path);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ours = ::fstat(fd, &st) == 0 && isOwnFolder(st);
    if (ours && (st.st_mode & 0777) != 0700)
        ours = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ours;
}

// Removes the regular file `name` in the folder `folderFd` unless another open of it holds a
// lock: a file in use (the safety copy of a running batch, in this program or another) stays.
// The lock is held across the removal, so a file its maker locks a moment later is no longer
// there by that name, which its maker notices.
bool removeUnlessLocked(int folderFd, const char *name)
{
    const int fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool removed = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && ::unlinkat(folderFd, name, 0) == 0;
    ::close(fd);
    return removed;
}

QString withSlash(const QString &path) { return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'); }

} // namespace

bool isPrivateFolder(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    struct stat st {};
    return ::lstat(nativeFolder(folder).constData(), &st) == 0 && isPrivate(st);
}

QString makePrivateTempFolder(const QString &base)
{
    const QString first = withSlash(base) + QStringLiteral("tarvelin-") + QString::number(::getuid());
    for (int i = 0; i < kFolderNames; ++i) {
        const QString path = i == 0 ? first : first + QLatin1Char('-') + QString::number(i);
        if (claimFolder(QFile::encodeName(path)) && isPrivateFolder(path))
            return path + QLatin1Char('/');
    }
    return {};
}

QString privateTempFolderForUse(const QString &current, const QString &base, const QString &ownBase)
{
    if (!current.isEmpty()) {
        const QByteArray path = nativeFolder(current);
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 && errno == ENOENT)
            ::mkdir(path.constData(), 0700); // gone: made again, then checked like any other
        if (isPrivateFolder(current))
            return withSlash(current);
    }
    const QString shared = makePrivateTempFolder(base);
    if (!shared.isEmpty() || ownBase.isEmpty() || !QDir().mkpath(ownBase))
        return shared;
    return makePrivateTempFolder(ownBase);
}

QString privateTempFolderNow(const QString &current)
{
    return privateTempFolderForUse(current, QDir::tempPath(),
                                   QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
}

int removePrivateFiles(const QString &folder, const QString &prefix)
{
    if (folder.isEmpty() || prefix.isEmpty())
        return 0;
    const int fd = openFolder(nativeFolder(folder));
    if (fd < 0)
        return 0;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !isPrivate(st)) {
        ::close(fd);
        return 0;
    }
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return 0;
    }
    const QByteArray start = QFile::encodeName(prefix);
    int removed = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(start))
            continue;
        if (removeUnlessLocked(fd, entry->d_name))
            ++removed;
    }
    ::closedir(dir); // closes fd as well
    return removed;
}
