#include "platform/kept_copy_note.h"

#include "platform/exiftool_temp_file.h"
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

// What a put-back said it was about to do, as its note records it.
struct PutBackAhead {
    enum class Step { None, Exchange, InPlace };
    Step step = Step::None;
    dev_t device = 0; // for Exchange: the new file that was to take the file's name
    ino_t inode = 0;
};

// What the note open as `fd` says: the file's path, the copy's name, whether ExifTool writes the
// file in place, and the last step a put-back said it was about to take; none when it is no note
// of ours.
struct Note {
    QByteArray file, copyName;
    bool exifToolInPlace = false;
    PutBackAhead ahead;
    bool doneWith = false; // the batch was done with the copy
};

const char kExchangeRecord[] = "exchange ";
const char kInPlaceRecord[] = "in place";
const char kExifToolInPlaceRecord[] = "exiftool in place";
const char kDoneWithRecord[] = "done with";

std::optional<PutBackAhead> parsedRecord(const QByteArray &record)
{
    if (record == kInPlaceRecord)
        return PutBackAhead{PutBackAhead::Step::InPlace};
    if (!record.startsWith(kExchangeRecord))
        return std::nullopt;
    const QList<QByteArray> numbers = record.mid(qsizetype(strlen(kExchangeRecord))).split(' ');
    bool deviceRead = false, inodeRead = false;
    if (numbers.size() != 2)
        return std::nullopt;
    const qulonglong device = numbers[0].toULongLong(&deviceRead), inode = numbers[1].toULongLong(&inodeRead);
    if (!deviceRead || !inodeRead)
        return std::nullopt;
    return PutBackAhead{PutBackAhead::Step::Exchange, dev_t(device), ino_t(inode)};
}

// The note open as `fd`, whose name gives it the id `id`.
std::optional<Note> readNote(int fd, const QString &id)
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
    if (parts.size() < 2 || parts[0].isEmpty())
        return std::nullopt;
    // The copy is the one made under the note's own id for its file: never another note's copy,
    // another note, or a path that leads out of the folder. An id holds neither of the marks
    // that end it in a copy's name, so no two ids claim one copy.
    if (id.isEmpty() || id.contains(QLatin1Char('-')) || id.contains(QLatin1Char('.'))
        || parts[1] != QFile::encodeName(keptCopyName(id, QFileInfo(QFile::decodeName(parts[0])).fileName())))
        return std::nullopt;
    Note note{parts[0], parts[1], false, {}};
    note.exifToolInPlace = parts.mid(2).contains(kExifToolInPlaceRecord);
    // The last step said decides; one that cannot be read says nothing more than no step.
    if (parts.size() > 2) {
        note.doneWith = parts.last() == kDoneWithRecord;
        note.ahead = parsedRecord(parts.last()).value_or(PutBackAhead{});
    }
    return note;
}

// Adds a step to the end of the note open as `fd`.
bool appendRecord(int fd, const QByteArray &record)
{
    return ::lseek(fd, 0, SEEK_END) >= 0 && writeAll(fd, '\0' + record);
}

// Whether the regular file open as `fd` holds the same bytes as the one open as `copyFd`.
bool sameBytes(int fd, int copyFd)
{
    struct stat file {}, copy {};
    if (::fstat(fd, &file) != 0 || ::fstat(copyFd, &copy) != 0 || !S_ISREG(file.st_mode) || file.st_size != copy.st_size)
        return false;
    constexpr qsizetype kPart = 1 << 20;
    QByteArray a(kPart, '\0'), b(kPart, '\0');
    for (off_t at = 0; at < file.st_size;) {
        const ssize_t gotA = ::pread(fd, a.data(), size_t(kPart), at);
        if (gotA < 0 && errno == EINTR)
            continue;
        if (gotA <= 0)
            return false;
        qsizetype gotB = 0;
        while (gotB < gotA) {
            const ssize_t got = ::pread(copyFd, b.data() + gotB, size_t(gotA - gotB), at + gotB);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            gotB += got;
        }
        if (std::memcmp(a.constData(), b.constData(), size_t(gotA)) != 0)
            return false;
        at += gotA;
    }
    return true;
}

// Whether the put-back that the note says was under way had finished: the file holds the
// earlier content whole. After an exchange, the file under its name is the new file the note
// names; after a write in place, its bytes are the copy's.
bool putBackFinished(const Note &note, int folderFd)
{
    const QByteArray &file = note.file;
    switch (note.ahead.step) {
    case PutBackAhead::Step::None:
        return false;
    case PutBackAhead::Step::Exchange: {
        struct stat st {};
        return ::stat(file.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == note.ahead.device
            && st.st_ino == note.ahead.inode;
    }
    case PutBackAhead::Step::InPlace:
        break;
    }
    // Non-blocking, so a pipe put in the file's place is not waited on.
    const int fd = ::open(file.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    const int copyFd = ::openat(folderFd, note.copyName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const bool same = fd >= 0 && copyFd >= 0 && sameBytes(fd, copyFd);
    if (fd >= 0)
        ::close(fd);
    if (copyFd >= 0)
        ::close(copyFd);
    return same;
}

// Removes what a put-back of the copy `id` left beside `file`: its new file, before the
// exchange, or the file it replaced, after it.
void removePutBackLeft(const QString &file, const QString &id)
{
    // Beside the file itself, where a link led to it.
    const QFileInfo info(file);
    const QString besideTarget = info.exists() ? QFileInfo(info.canonicalFilePath()).absolutePath() : info.absolutePath();
    const QByteArray putBack = QFile::encodeName(besideTarget + QLatin1Char('/') + putBackFileName(id));
    struct stat st {};
    if (::lstat(putBack.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
        ::unlink(putBack.constData());
}

bool isRegularIn(int folderFd, const QByteArray &name)
{
    struct stat st {};
    return ::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

} // namespace

int writeKeptCopyNote(const QString &ownFolder, const QString &folder, const QString &id, const QString &filePath,
                      const QString &keptName, ExifToolWrites writes, QString *whyNot)
{
    const QByteArray made = QFile::encodeName(ownFolder + noteName(id));
    const int fd = ::open(made.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *whyNot = qt_error_string(errno);
        return -1;
    }
    QByteArray note = QFile::encodeName(QFileInfo(filePath).absoluteFilePath()) + '\0' + QFile::encodeName(keptName);
    if (writes == ExifToolWrites::InPlace)
        note += '\0' + QByteArray(kExifToolInPlaceRecord);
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

bool noteExchangeAhead(int noteFd, const struct stat &putBack)
{
    return appendRecord(noteFd, kExchangeRecord + QByteArray::number(qulonglong(putBack.st_dev)) + ' '
                                    + QByteArray::number(qulonglong(putBack.st_ino)));
}

bool noteInPlacePutBackAhead(int noteFd) { return appendRecord(noteFd, kInPlaceRecord); }

bool noteCopyDoneWith(int noteFd) { return appendRecord(noteFd, kDoneWithRecord); }

void removeKeptCopyNoteName(const QString &folder, const QString &id, int noteFd)
{
    if (noteFd < 0)
        return;
    // Only the note this descriptor holds: one the folder has in its place stays.
    const QByteArray path = QFile::encodeName(folder + noteName(id));
    struct stat named {}, held {};
    if (::lstat(path.constData(), &named) == 0 && ::fstat(noteFd, &held) == 0 && named.st_dev == held.st_dev
        && named.st_ino == held.st_ino)
        ::unlink(path.constData());
}

void removeKeptCopyNote(const QString &folder, const QString &id, int noteFd)
{
    if (noteFd < 0)
        return;
    removeKeptCopyNoteName(folder, id, noteFd);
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
        const QString id = QFile::decodeName(name.mid(qsizetype(strlen(kNotePrefix))));
        const std::optional<Note> note = readNote(fd, id);
        if (!note || !isRegularIn(folderFd, note->copyName)) {
            // Its copy went (or never was): nothing to tell.
            if (note)
                ::unlinkat(folderFd, name.constData(), 0);
            ::close(fd);
            continue;
        }
        if (note->doneWith || putBackFinished(*note, folderFd)) {
            // The file's steps all went well, or it holds its earlier content whole: nothing to
            // tell, and nothing to keep.
            removePutBackLeft(QFile::decodeName(note->file), id);
            ::unlinkat(folderFd, note->copyName.constData(), 0);
            ::unlinkat(folderFd, name.constData(), 0);
            ::close(fd);
            continue;
        }
        KeptCopyLeft left{QFile::decodeName(note->file), withSlash + QFile::decodeName(note->copyName), id, withSlash,
                          fd, note->ahead.step == PutBackAhead::Step::InPlace, {}};
        // ExifTool's new version beside a file it wrote in place: it was ended before it had
        // removed it, perhaps while it copied it into the file. After a put-back began, the
        // file's last writer was the put-back.
        if (note->exifToolInPlace && note->ahead.step == PutBackAhead::Step::None && exifToolTempFileLeft(left.file))
            left.exifToolFile = exifToolTempFileOf(left.file);
        found.append(left);
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end(),
              [](const KeptCopyLeft &a, const KeptCopyLeft &b) { return a.file < b.file; });
    return found;
}

void forgetKeptCopiesLeft(const QList<KeptCopyLeft> &copies)
{
    for (const KeptCopyLeft &copy : copies) {
        removePutBackLeft(copy.file, copy.id);
        removeKeptCopyNote(copy.folder, copy.id, copy.noteFd);
    }
}

void releaseKeptCopiesLeft(const QList<KeptCopyLeft> &copies)
{
    for (const KeptCopyLeft &copy : copies)
        if (copy.noteFd >= 0)
            ::close(copy.noteFd);
}
