#include "platform/private_temp.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUuid>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Names tried under the shared folder before giving up.
constexpr int kFolderNames = 32;
// Folders of an instance's own made before giving up, should clean-ups take each new one.
constexpr int kHeldFolderNames = 8;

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

// The system's reason for the last call that failed, with the path it failed on.
void noteFailure(QString *whyNot, const QByteArray &path, int error)
{
    if (!whyNot)
        return;
    *whyNot = qt_error_string(error);
    if (!path.isEmpty())
        whyNot->prepend(QFile::decodeName(path) + QStringLiteral(": "));
}

// Makes the folder when it is missing and takes it when it is this user's own real folder,
// setting its mode to 0700 (a mode only this user can have changed). A name taken by
// something else (another user's folder, a link, a file) fails as the name being there.
bool claimFolder(const QByteArray &path, QString *whyNot)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        noteFailure(whyNot, path, errno);
        return false;
    }
    const int fd = openFolder(path);
    if (fd < 0) {
        noteFailure(whyNot, path, errno == ELOOP || errno == ENOTDIR ? EEXIST : errno);
        return false;
    }
    struct stat st {};
    bool ours = ::fstat(fd, &st) == 0 && isOwnFolder(st);
    if (!ours)
        noteFailure(whyNot, path, EEXIST);
    if (ours && (st.st_mode & 0777) != 0700) {
        ours = ::fchmod(fd, 0700) == 0;
        if (!ours)
            noteFailure(whyNot, path, errno);
    }
    ::close(fd);
    return ours;
}

// Makes the folder and the missing ones above it, as mkdir -p does.
bool makeFolderPath(const QByteArray &path, QString *whyNot)
{
    struct stat st {};
    if (::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    const qsizetype slash = path.lastIndexOf('/');
    if (slash > 0 && !makeFolderPath(path.left(slash), whyNot))
        return false;
    if (::mkdir(path.constData(), 0777) != 0 && errno != EEXIST) {
        noteFailure(whyNot, path, errno);
        return false;
    }
    if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        noteFailure(whyNot, path, ENOTDIR);
        return false;
    }
    return true;
}

// Removes the regular file `name` in the folder `folderFd` unless another open of it holds a
// lock: a file held so stays. The lock is held across the removal, so a file its maker locks
// a moment later is no longer there by that name, which its maker notices. 1 when the file
// was removed, else 0.
int removeUnlessLocked(int folderFd, const char *name)
{
    const int fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return 0;
    struct stat st {};
    const bool removed = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && ::unlinkat(folderFd, name, 0) == 0;
    ::close(fd);
    return removed ? 1 : 0;
}

// Removes the folder `name` in the folder `folderFd` when it is a real folder of this user's
// that no running instance holds: the instance that made it holds it locked while it runs, so
// the lock taken here is refused then. Under the lock its regular files go (a file another open
// holds locked stays, and with it the folder), then the folder.
int removeFolderUnlessHeld(int folderFd, const char *name)
{
    const int fd = ::openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat opened {}, named {};
    const bool unheld = ::fstat(fd, &opened) == 0 && isOwnFolder(opened) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && ::fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev
        && named.st_ino == opened.st_ino;
    int removed = 0;
    // The listing takes a descriptor of its own; the lock belongs to both until `fd` closes.
    const int listed = unheld ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    if (DIR *dir = listed >= 0 ? ::fdopendir(listed) : nullptr) {
        while (const dirent *entry = ::readdir(dir))
            removed += removeUnlessLocked(listed, entry->d_name);
        ::closedir(dir);
        ::unlinkat(folderFd, name, AT_REMOVEDIR);
    } else if (listed >= 0) {
        ::close(listed);
    }
    ::close(fd);
    return removed;
}

// Calls `remove` (which answers how many files it removed) for each entry whose name begins
// with `prefix` directly in `folder`, when that is a private folder: opened once, no link
// followed, so a folder swapped meanwhile loses nothing. Returns the number of files removed.
int forEachPrivateEntry(const QString &folder, const QString &prefix, int (*remove)(int folderFd, const char *name))
{
    const int fd = openPrivateFolder(folder);
    DIR *dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return 0;
    }
    const QByteArray start = QFile::encodeName(prefix);
    int removed = 0;
    while (const dirent *entry = ::readdir(dir))
        if (QByteArray(entry->d_name).startsWith(start))
            removed += remove(fd, entry->d_name);
    ::closedir(dir); // closes fd as well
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

int openPrivateFolder(const QString &folder)
{
    if (folder.isEmpty())
        return -1;
    const int fd = openFolder(nativeFolder(folder));
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !isPrivate(st))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

QString makePrivateTempFolder(const QString &base, QString *whyNot)
{
    if (base.isEmpty()) {
        noteFailure(whyNot, QByteArray(), ENOENT);
        return {};
    }
    const QString first = withSlash(base) + QStringLiteral("tarvelin-") + QString::number(::getuid());
    for (int i = 0; i < kFolderNames; ++i) {
        const QString path = i == 0 ? first : first + QLatin1Char('-') + QString::number(i);
        if (!claimFolder(QFile::encodeName(path), whyNot))
            continue;
        if (isPrivateFolder(path))
            return path + QLatin1Char('/');
        noteFailure(whyNot, QFile::encodeName(path), EEXIST);  // swapped since it was claimed
    }
    return {};
}

QString privateTempFolderForUse(const QString &current, const QString &base, const QString &ownBase,
                                QString *whyNot)
{
    if (!current.isEmpty()) {
        const QByteArray path = nativeFolder(current);
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 && errno == ENOENT)
            ::mkdir(path.constData(), 0700); // gone: made again, then checked like any other
        if (isPrivateFolder(current))
            return withSlash(current);
    }
    const QString shared = makePrivateTempFolder(base, whyNot);
    if (!shared.isEmpty() || ownBase.isEmpty())
        return shared;
    if (!makeFolderPath(nativeFolder(ownBase), whyNot))
        return shared;
    return makePrivateTempFolder(ownBase, whyNot);
}

QString privateTempFolderNow(const QString &current, QString *whyNot)
{
    // Qt answers an empty path when TMPDIR names no folder: the folder is looked for there all
    // the same, so the system says why it cannot be had (never at the root instead).
    QString base = QDir::tempPath();
    if (base.isEmpty())
        base = qEnvironmentVariable("TMPDIR");
    return privateTempFolderForUse(current, base,
                                   QStandardPaths::writableLocation(QStandardPaths::CacheLocation), whyNot);
}

int removePrivateFiles(const QString &folder, const QString &prefix)
{
    if (prefix.isEmpty())
        return 0;
    return forEachPrivateEntry(folder, prefix, removeUnlessLocked);
}

int removeUnheldPrivateFolders(const QString &folder, const QString &prefix)
{
    if (prefix.isEmpty())
        return 0;
    return forEachPrivateEntry(folder, prefix, removeFolderUnlessHeld);
}

int makeHeldFolder(const QString &folder, QString *held, QString *whyNot)
{
    for (int attempt = 0; attempt < kHeldFolderNames; ++attempt) {
        const QString path = withSlash(folder) + QStringLiteral("trv-work-")
            + QUuid::createUuid().toString(QUuid::Id128) + QLatin1Char('/');
        const QByteArray native = nativeFolder(path);
        if (::mkdir(native.constData(), 0700) != 0) {
            noteFailure(whyNot, native, errno);
            return -1;
        }
        // Taken by a clean-up before it was opened, or locked by one before this lock: that
        // clean-up removes it, so another is made.
        const int fd = openFolder(native);
        if (fd < 0) {
            noteFailure(whyNot, native, errno);
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fchmod(fd, 0700) == 0 && namesHeldFolder(path, fd)) {
            *held = path;
            return fd;
        }
        noteFailure(whyNot, native, ENOENT);
        ::close(fd);
    }
    return -1;
}

bool namesHeldFolder(const QString &held, int fd)
{
    struct stat named {}, opened {};
    return fd >= 0 && ::lstat(nativeFolder(held).constData(), &named) == 0 && ::fstat(fd, &opened) == 0
        && isPrivate(named) && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

QString lackOfRoom(const QString &folder, qint64 bytes)
{
    const QByteArray probe = QFile::encodeName(withSlash(folder) + QStringLiteral("trv-room-")
                                               + QUuid::createUuid().toString(QUuid::WithoutBraces));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return qt_error_string(errno);
    // Taken where the file system reserves room itself, at once. On a disk that cannot (ext2,
    // say) the C library would write into each block in turn, seconds for each gigabyte while
    // the window waits: there the free room it reports is compared instead. Only one that
    // reports no size at all (ramfs, held in memory) has its blocks written.
    int error = bytes > 0 && ::fallocate(fd, 0, 0, off_t(bytes)) != 0 ? errno : 0;
    if (error == EOPNOTSUPP || error == ENOSYS) {
        struct statvfs fs {};
        if (::fstatvfs(fd, &fs) == 0 && fs.f_blocks > 0)
            error = qint64(fs.f_bavail) * qint64(fs.f_frsize) < bytes ? ENOSPC : 0;
        else
            error = ::posix_fallocate(fd, 0, off_t(bytes));
    }
    ::close(fd);
    ::unlink(probe.constData());
    return error == 0 ? QString() : qt_error_string(error);
}
