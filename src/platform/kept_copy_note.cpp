#include "platform/kept_copy_note.h"

#include "platform/file_snapshot.h"
#include "platform/no_replace_rename.h"
#include "platform/private_temp.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kNotePrefix[] = "keptnote-";
// A note holds a path and a name: more is no note of ours.
constexpr qsizetype kNoteMax = 64 * 1024;

QString noteName(const QString &id) { return QString::fromLatin1(kNotePrefix) + id; }

// Writes all of `bytes` to `fd`; false, with errno set, when a write fails.
bool writeAll(int fd, const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        done += written;
    }
    return true;
}

// What the note open as `fd` says: the file's path and the copy's name, or none.
std::optional<std::pair<QByteArray, QByteArray>> readNote(int fd)
{
    QByteArray bytes(kNoteMax + 1, '\0');
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t read = ::pread(fd, bytes.data() + got, size_t(bytes.size() - got), got);
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            break;
        got += read;
    }
    if (got > kNoteMax)
        return std::nullopt;
    const QList<QByteArray> parts = bytes.left(got).split('\0');
    if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty() || parts[1].contains('/'))
        return std::nullopt;
    return std::make_pair(parts[0], parts[1]);
}

bool isRegularIn(int folderFd, const QByteArray &name)
{
    struct stat st {};
    return ::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

} // namespace

int writeKeptCopyNote(const QString &ownFolder, const QString &folder, const QString &id, const QString &filePath,
                      const QString &keptName, QString *whyNot)
{
    const QByteArray made = QFile::encodeName(ownFolder + noteName(id));
    const int fd = ::open(made.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *whyNot = qt_error_string(errno);
        return -1;
    }
    const QByteArray note
        = QFile::encodeName(QFileInfo(filePath).absoluteFilePath()) + '\0' + QFile::encodeName(keptName);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !writeAll(fd, note)) {
        *whyNot = qt_error_string(errno);
        ::unlink(made.constData());
        ::close(fd);
        return -1;
    }
    const NoReplaceRename moved = renameWithoutReplacing(QFile::decodeName(made), folder + noteName(id));
    if (moved.result != NoReplaceRename::Renamed) {
        *whyNot = moved.result == NoReplaceRename::TargetExists ? qt_error_string(EEXIST) : moved.errorText;
        ::unlink(made.constData());
        ::close(fd);
        return -1;
    }
    return fd;
}

void removeKeptCopyNote(const QString &folder, const QString &id, int noteFd)
{
    if (noteFd < 0)
        return;
    // Only the note this descriptor holds: one the folder has in its place stays.
    const QByteArray path = QFile::encodeName(folder + noteName(id));
    struct stat named {}, held {};
    if (::lstat(path.constData(), &named) == 0 && ::fstat(noteFd, &held) == 0 && named.st_dev == held.st_dev
        && named.st_ino == held.st_ino)
        ::unlink(path.constData());
    ::close(noteFd);
}

QList<KeptCopyLeft> keptCopiesLeftBehind(const QString &folder)
{
    QList<KeptCopyLeft> found;
    const int folderFd = openPrivateFolder(folder);
    DIR *dir = folderFd >= 0 ? ::fdopendir(folderFd) : nullptr;
    if (!dir) {
        if (folderFd >= 0)
            ::close(folderFd);
        return found;
    }
    const QString withSlash = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(kNotePrefix))
            continue;
        const int fd = ::openat(folderFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat st {};
        // A note whose batch runs (in this instance or another) is locked.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()
            || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        const std::optional<std::pair<QByteArray, QByteArray>> note = readNote(fd);
        if (!note || !isRegularIn(folderFd, note->second)) {
            // Its copy went (or never was): nothing to tell.
            if (note)
                ::unlinkat(folderFd, name.constData(), 0);
            ::close(fd);
            continue;
        }
        found.append({QFile::decodeName(note->first), withSlash + QFile::decodeName(note->second),
                      QFile::decodeName(name.mid(qsizetype(strlen(kNotePrefix)))), withSlash, fd});
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end(),
              [](const KeptCopyLeft &a, const KeptCopyLeft &b) { return a.file < b.file; });
    return found;
}

void forgetKeptCopiesLeft(const QList<KeptCopyLeft> &copies)
{
    for (const KeptCopyLeft &copy : copies) {
        // Beside the file itself, where a link led to it.
        const QFileInfo file(copy.file);
        const QString besideTarget
            = file.exists() ? QFileInfo(file.canonicalFilePath()).absolutePath() : file.absolutePath();
        const QByteArray putBack = QFile::encodeName(besideTarget + QLatin1Char('/') + putBackFileName(copy.id));
        struct stat st {};
        if (::lstat(putBack.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlink(putBack.constData());
        removeKeptCopyNote(copy.folder, copy.id, copy.noteFd);
    }
}

void releaseKeptCopiesLeft(const QList<KeptCopyLeft> &copies)
{
    for (const KeptCopyLeft &copy : copies)
        if (copy.noteFd >= 0)
            ::close(copy.noteFd);
}
