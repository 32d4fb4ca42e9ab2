#include "platform/file_snapshot.h"

#include "platform/background_removal.h"
#include "platform/instance_temp.h"
#include "platform/kept_copy_note.h"
#include "platform/new_file_evidence.h"
#include "formats/jpeg_outside_iptc.h"
#include "platform/no_replace_rename.h"
#include "platform/regular_file.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>
#include <functional>
#include <utility>
#include <cstdlib>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr size_t kChunk = 1 << 20;
// The longest name a folder entry can have, in bytes.
constexpr qsizetype kNameMax = 255;

std::function<void()> &beforeWriteBackHook()
{
    static std::function<void()> hook;
    return hook;
}

std::function<void(qint64)> &putBackProgressHook()
{
    static std::function<void(qint64)> hook;
    return hook;
}

std::function<void(PutBackStep)> &putBackStepHook()
{
    static std::function<void(PutBackStep)> hook;
    return hook;
}

void putBackStepTaken(PutBackStep step)
{
    if (putBackStepHook())
        putBackStepHook()(step);
}

int &timesFailure()
{
    static int error = 0;
    return error;
}

// Sets the file's access and modification times; 0, or -1 with errno set.
int setTimes(int fd, const struct timespec times[2])
{
    if (timesFailure() != 0) {
        errno = timesFailure();
        return -1;
    }
    return ::futimens(fd, times);
}

// What a copy from one file into another did: the bytes copied before it ended, and the
// system's error when a read or write failed (0 when the source ended first).
struct Copied {
    off_t bytes = 0;
    int error = 0;
};

// Copies at most `most` bytes (all when negative) of `from`, from its start, into `to`, in
// binary, up to the first read or write that fails. `progress` (when given) hears of the bytes
// written before the first part and after each.
Copied copyAll(int from, int to, off_t most = -1, const std::function<void(qint64)> &progress = {})
{
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    Copied copied;
    for (;;) {
        if (progress)
            progress(qint64(copied.bytes));
        const size_t want = most < 0 ? kChunk : size_t(qMin<off_t>(off_t(kChunk), most - copied.bytes));
        if (want == 0)
            return copied;
        const ssize_t got = ::pread(from, buffer.get(), want, copied.bytes);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            copied.error = got < 0 ? errno : 0;
            return copied;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::pwrite(to, buffer.get() + done, size_t(got - done), copied.bytes + done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                copied.error = put < 0 ? errno : EIO;
                copied.bytes += done;
                return copied;
            }
            done += put;
        }
        copied.bytes += got;
    }
}

// Whether a write failed for want of room: a full disk, a quota, a file-size limit.
bool isLackOfRoom(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// Why writing into `folder` failed, from the system's `error`.
SnapshotFailure writeFailure(const QString &folder, int error)
{
    return {isLackOfRoom(error) ? SnapshotFailure::Kind::NoRoom : SnapshotFailure::Kind::Failed, folder,
            qt_error_string(error)};
}

// Removes the file named `path`, then closes `fd` (when open), off the window's thread: the
// last close of a removed file frees its blocks, which on a busy disk waits for the writes
// under way. Only for a name that no later file takes (it holds a copy's own id).
void removeAndCloseInBackground(const QByteArray &path, int fd)
{
    runInBackground([path] { ::unlink(path.constData()); });
    closeInBackground(fd);
}

// A copy being written under a name of this instance's own: removed again, and its
// descriptor closed, unless it was given the name it is kept by.
struct CopyInTheMaking {
    QByteArray path;
    int fd = -1;
    ~CopyInTheMaking()
    {
        if (fd >= 0)
            removeAndCloseInBackground(path, fd);
    }
    int release() { return std::exchange(fd, -1); }
};

// The file `path` names with every link on the way followed, absolute; empty when there is none.
QByteArray resolvedPath(const QString &path)
{
    char *resolved = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!resolved)
        return {};
    const QByteArray found(resolved);
    ::free(resolved);
    return found;
}

// Whether `a` and `b` describe the same file.
bool sameFile(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Gives the file open as `to` every extended attribute of the one open as `from` (its access
// list among them); false when one cannot be read or set.
bool copyExtendedAttributes(int from, int to)
{
    const ssize_t listSize = ::flistxattr(from, nullptr, 0);
    if (listSize < 0)
        return errno == ENOTSUP;
    QByteArray names(listSize, '\0');
    const ssize_t listed = ::flistxattr(from, names.data(), size_t(names.size()));
    if (listed < 0)
        return false;
    for (const QByteArray &name : names.left(listed).split('\0')) {
        if (name.isEmpty())
            continue;
        const ssize_t valueSize = ::fgetxattr(from, name.constData(), nullptr, 0);
        if (valueSize < 0)
            return false;
        QByteArray value(valueSize, '\0');
        const ssize_t got = ::fgetxattr(from, name.constData(), value.data(), size_t(value.size()));
        if (got < 0 || ::fsetxattr(to, name.constData(), value.constData(), size_t(got), 0) != 0)
            return false;
    }
    return true;
}

// The new file a put-back writes, open: removed again unless it is to stay. Once it has taken
// the file's name by an exchange, `path` names the file it replaced, which goes too. Its
// removal is handed over before the note's (see ~FileSnapshot), so a program ended between the
// two leaves the note, by which the next start removes what is left here.
struct PutBackInTheMaking {
    QByteArray path;
    int fd = -1;
    bool keep = false;
    ~PutBackInTheMaking()
    {
        if (!keep)
            removeAndCloseInBackground(path, fd);
        else if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

QString putBackFileName(const QString &id) { return QStringLiteral(".trv-putback-") + id; }

QString keptCopyName(const QString &id, const QString &fileName)
{
    const QString start = QStringLiteral("kept-") + id;
    const QString withName = start + QLatin1Char('-') + fileName;
    if (QFile::encodeName(withName).size() <= kNameMax)
        return withName;
    const QString withSuffix = start + QLatin1Char('.') + QFileInfo(fileName).suffix();
    if (!QFileInfo(fileName).suffix().isEmpty() && QFile::encodeName(withSuffix).size() <= kNameMax)
        return withSuffix;
    return start;
}

std::unique_ptr<FileSnapshot> FileSnapshot::take(const QString &path, SnapshotFailure *whyNot, ExifToolWrites writes)
{
    QFile original;
    if (!openRegularFile(original, path)) {
        *whyNot = {SnapshotFailure::Kind::Failed, {}, original.errorString()};
        return nullptr;
    }
    struct stat before {};
    if (::fstat(original.handle(), &before) != 0) {
        *whyNot = {SnapshotFailure::Kind::Failed, {}, qt_error_string(errno)};
        return nullptr;
    }
    // Written in this instance's own folder, where no other instance's clean-up reaches it, and
    // given the name it is kept by only once it is whole and on the disk: a program ended while
    // it copies leaves no copy that looks whole beside the file, and the next clean-up removes
    // what it wrote.
    QString folder, whyNoFolder;
    const QString ownFolder = instanceTempFolder(&folder, &whyNoFolder);
    if (ownFolder.isEmpty()) {
        *whyNot = {SnapshotFailure::Kind::NoFolder, {}, whyNoFolder};
        return nullptr;
    }
    awaitRemovalsForRoom(folder, qint64(before.st_size));
    const QString id = QUuid::createUuid().toString(QUuid::Id128);
    CopyInTheMaking copy{QFile::encodeName(ownFolder + QStringLiteral("copy-") + id)};
    copy.fd = ::open(copy.path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (copy.fd < 0) {
        *whyNot = writeFailure(folder, errno);
        return nullptr;
    }
    const Copied copied = copyAll(original.handle(), copy.fd);
    if (copied.error != 0 || ::fdatasync(copy.fd) != 0) {
        *whyNot = writeFailure(folder, copied.error != 0 ? copied.error : errno);
        return nullptr;
    }
    if (copied.bytes != before.st_size) {
        *whyNot = {SnapshotFailure::Kind::FileChanged, folder, {}};
        return nullptr;
    }
    const QString keptName = keptCopyName(id, QFileInfo(path).fileName());
    // Its note first: a program ended before the copy has its name leaves a note whose copy is
    // missing, which the next start removes; never a copy that no note names.
    QString whyNoNote;
    const int noteFd = writeKeptCopyNote(ownFolder, folder, id, path, keptName, writes, &whyNoNote);
    if (noteFd < 0) {
        *whyNot = {SnapshotFailure::Kind::Failed, folder, whyNoNote};
        return nullptr;
    }
    const NoReplaceRename named = renameWithoutReplacing(QFile::decodeName(copy.path), folder + keptName);
    if (named.result != NoReplaceRename::Renamed) {
        *whyNot = {SnapshotFailure::Kind::Failed, folder,
                   named.result == NoReplaceRename::TargetExists ? qt_error_string(EEXIST) : named.errorText};
        removeKeptCopyNote(folder, id, noteFd);
        return nullptr;
    }
    return std::unique_ptr<FileSnapshot>(new FileSnapshot(path, id, folder, keptName, copy.release(), noteFd, before));
}

FileSnapshot::FileSnapshot(const QString &path, const QString &id, const QString &folder, const QString &keptName,
                           int copyFd, int noteFd, const struct stat &before)
    : m_path(path), m_id(id), m_folder(folder), m_copy(folder + keptName), m_copyFd(copyFd), m_noteFd(noteFd),
      m_before(before), m_written(fileIdentityOf(before))
{
}

FileSnapshot::~FileSnapshot()
{
    // Said first, on the spot: the removals below may lag far behind the batch on a busy disk,
    // and a program ended before they are done then leaves nothing that the next start takes
    // for a file whose steps were cut short.
    if (!m_keepCopy)
        noteDoneWith();
    // Off the window's thread: the copy's last close frees a whole file's blocks, which on a
    // busy disk waits for the writes under way. In this order, on the one thread that takes
    // them in turn: the copy goes before its note, so that a program ended meanwhile leaves
    // the note beside the copy, which says whether the copy was still needed; never a copy no
    // note names. Until its removal the note stays locked, so no other instance's start tells
    // of a copy that is about to go.
    if (!m_keepCopy)
        removeInBackground(m_copy);
    closeInBackground(m_copyFd);
    // Done with: gone, or kept and said where by the batch.
    runInBackground([folder = m_folder, id = m_id, noteFd = m_noteFd] { removeKeptCopyNote(folder, id, noteFd); });
}

std::optional<FileIdentity> FileSnapshot::chainFile() const
{
    return m_chainEnded ? std::nullopt : std::optional<FileIdentity>(m_written);
}

void FileSnapshot::followChainTo(const std::optional<FileIdentity> &file)
{
    if (file && !m_chainEnded)
        m_written = *file;
    else
        m_chainEnded = true;
}

FileSnapshot::RestoreOutcome FileSnapshot::restore()
{
    const RestoreOutcome outcome = writeBack();
    if (outcome.result != Restore::Done)
        m_keepCopy = true; // already under the name it is kept by
    else
        // Said with the put-back: once the file changes again (the user edits it before the
        // next start), only the note still tells that the put-back had finished.
        noteDoneWith();
    return outcome;
}

void FileSnapshot::noteDoneWith()
{
    if (std::exchange(m_doneWithNoted, true))
        return;
    // A note that cannot say so goes at once, with the copy: their blocks are still freed by
    // the last closes, off the window's thread.
    if (!noteCopyDoneWith(m_noteFd)) {
        ::unlink(QFile::encodeName(m_copy).constData());
        removeKeptCopyNoteName(m_folder, m_id, m_noteFd);
    }
}

void setBeforeWriteBackHookForTesting(std::function<void()> hook) { beforeWriteBackHook() = std::move(hook); }

void setTimesFailureForTesting(int error) { timesFailure() = error; }

void setPutBackStepHookForTesting(std::function<void(PutBackStep)> hook) { putBackStepHook() = std::move(hook); }

void setPutBackProgressHookForTesting(std::function<void(qint64)> hook) { putBackProgressHook() = std::move(hook); }

FileSnapshot::RestoreOutcome FileSnapshot::writeBack()
{
    const auto failed = [](int error) { return RestoreOutcome{Restore::Failed, qt_error_string(error)}; };
    // The chain went on to a new file that ExifTool's own steps put at the path: the file the
    // copy was taken from lies elsewhere. That file is written only with the evidence the chain
    // took it on: no link, and every byte outside its IPTC as in the copy.
    const bool newFile = !m_written.sameFileAs(fileIdentityOf(m_before));
    // Never created: a file that is gone stays gone. Non-blocking, so a pipe put in the file's
    // place fails at once (ENXIO) instead of waiting for a reader.
    const int fd = newFile ? openNoLink(m_path, O_RDWR)
                           : ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR || error == ENXIO)
            return {Restore::FileReplaced, {}};
        // A folder, or a link in place of the new file, is never the file the chain reached.
        if (error == EISDIR || (newFile && error == ELOOP))
            return {Restore::OtherFile, {}};
        return failed(error);
    }
    const auto closed = [fd](RestoreOutcome outcome) {
        ::close(fd);
        return outcome;
    };
    struct stat now {};
    if (::fstat(fd, &now) != 0 || !S_ISREG(now.st_mode))
        return closed({Restore::FileReplaced, {}});
    if (m_chainEnded || !fileIdentityOf(now).unchangedSince(m_written))
        return closed({fileIdentityOf(now).sameFileAs(m_written) ? Restore::FileReplaced : Restore::OtherFile, {}});
    // A copy that no longer holds what was taken leaves the file as the last step left it.
    struct stat copy {};
    if (::fstat(m_copyFd, &copy) != 0 || copy.st_size != m_before.st_size)
        return closed({Restore::CopyChanged, {}});
    if (newFile) {
        const std::optional<QByteArray> taken = jpegDigestOutsideIptc(m_copyFd);
        if (!taken || !showsNewFileEvidence(fd, m_written, *taken))
            return closed({Restore::OtherFile, {}});
    }
    if (beforeWriteBackHook())
        beforeWriteBackHook()();
    if (now.st_nlink == 1) {
        if (const std::optional<RestoreOutcome> whole = replaceWhole(fd, now, newFile))
            return closed(*whole);
    }
    // A file with other names keeps them only when its own bytes are written: a new file
    // renamed over one name would leave the others on the converted content. So would a file
    // whose owner or extended attributes a new file cannot be given, or whose folder takes no
    // new file of ours. Checked before the first byte; should the copy still end early or a
    // write fail, the outcome says how much of the earlier content the file now holds. The
    // note says so first: a program ended meanwhile leaves the file torn, and the next start
    // says it may be damaged.
    if (!noteInPlacePutBackAhead(m_noteFd))
        return closed(failed(errno));
    const Copied copied = copyAll(m_copyFd, fd, m_before.st_size, putBackProgressHook());
    if (copied.error != 0 || copied.bytes != m_before.st_size) {
        if (copied.bytes == 0)
            return closed(copied.error != 0 ? failed(copied.error) : RestoreOutcome{Restore::CopyChanged, {}});
        return closed({Restore::PartlyPutBack, copied.error != 0 ? qt_error_string(copied.error) : QString(),
                       qint64(copied.bytes)});
    }
    // Cut to its earlier size, or it goes on with what the last step left beyond it.
    if (::ftruncate(fd, copied.bytes) != 0)
        return closed({Restore::PartlyPutBack, qt_error_string(errno), qint64(copied.bytes)});
    const struct timespec times[2] = {m_before.st_atim, m_before.st_mtim};
    // The content is back from here on: what fails now is said as what it is.
    if (setTimes(fd, times) != 0)
        return closed({Restore::TimesNotSet, qt_error_string(errno)});
    if (::close(fd) != 0)
        return {Restore::NotClosed, qt_error_string(errno)};
    putBackStepTaken(PutBackStep::WrittenInPlace);
    return {Restore::Done, {}};
}

std::optional<FileSnapshot::RestoreOutcome> FileSnapshot::replaceWhole(int fd, const struct stat &now, bool newFile)
{
    const auto failed = [](int error) { return RestoreOutcome{Restore::Failed, qt_error_string(error)}; };
    // The file itself, where a link leads to it: the link stays as it is. ExifTool's new file
    // is no link (the chain took it on that evidence).
    const QByteArray target = newFile ? QFile::encodeName(QFileInfo(m_path).absoluteFilePath()) : resolvedPath(m_path);
    struct stat named {};
    if (target.isEmpty() || ::lstat(target.constData(), &named) != 0)
        return RestoreOutcome{Restore::FileReplaced, {}};
    if (!sameFile(named, now))
        return RestoreOutcome{Restore::OtherFile, {}};
    const QByteArray folder = target.left(target.lastIndexOf('/') + 1);
    const QByteArray newPath = folder + QFile::encodeName(putBackFileName(m_id));
    const int newFd = ::open(newPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (newFd < 0)
        return errno == EACCES || errno == EPERM || errno == EROFS ? std::nullopt : std::optional(failed(errno));
    PutBackInTheMaking made{newPath, newFd};
    const Copied copied = copyAll(m_copyFd, made.fd, m_before.st_size, putBackProgressHook());
    if (copied.error != 0)
        return failed(copied.error);
    if (copied.bytes != m_before.st_size)
        return RestoreOutcome{Restore::CopyChanged, {}};
    // The file's own identity: owner and group, extended attributes (its access list among
    // them), then the mode, which a change of owner may have cut.
    if ((now.st_uid != ::geteuid() || now.st_gid != ::getegid()) && ::fchown(made.fd, now.st_uid, now.st_gid) != 0)
        return std::nullopt;
    if (!copyExtendedAttributes(fd, made.fd))
        return std::nullopt;
    if (::fchmod(made.fd, now.st_mode & 07777) != 0)
        return failed(errno);
    const struct timespec times[2] = {m_before.st_atim, m_before.st_mtim};
    const int timesError = setTimes(made.fd, times) == 0 ? 0 : errno;
    struct stat madeNow {};
    if (::fsync(made.fd) != 0 || ::fstat(made.fd, &madeNow) != 0 || ::close(std::exchange(made.fd, -1)) != 0)
        return failed(errno);
    // Checked again right before it goes over the file: the name still leads to the file the
    // chain reached, as the last step left it.
    if (::lstat(target.constData(), &named) != 0 || (!newFile && resolvedPath(m_path) != target))
        return RestoreOutcome{Restore::FileReplaced, {}};
    if (!fileIdentityOf(named).unchangedSince(m_written))
        return RestoreOutcome{fileIdentityOf(named).sameFileAs(m_written) ? Restore::FileReplaced : Restore::OtherFile,
                              {}};
    // The note names the new file before it takes the file's name: a program ended from then
    // on leaves a note that tells, by the file under the name, whether the put-back finished.
    if (!noteExchangeAhead(m_noteFd, madeNow))
        return failed(errno);
    putBackStepTaken(PutBackStep::BeforeExchange);
    // Exchanged, so that a file put under the name in the last moment is seen and gets its name
    // back: none is ever replaced. Where the file system cannot exchange, renamed.
    if (::renameat2(AT_FDCWD, newPath.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) == 0) {
        putBackStepTaken(PutBackStep::Exchanged);
        struct stat replaced {};
        if (::lstat(newPath.constData(), &replaced) != 0 || !fileIdentityOf(replaced).unchangedSince(m_written)) {
            // Should that fail, the other file stays under the new file's name, and both stay.
            made.keep = ::renameat2(AT_FDCWD, newPath.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) != 0;
            return RestoreOutcome{Restore::OtherFile, {}};
        }
    } else if (errno != EINVAL && errno != ENOSYS) {
        return failed(errno);
    } else if (::rename(newPath.constData(), target.constData()) != 0) {
        return failed(errno);
    } else {
        made.keep = true;
        putBackStepTaken(PutBackStep::Exchanged);
    }
    // The new name on the disk too, before the batch goes on.
    if (const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    if (timesError != 0)
        return RestoreOutcome{Restore::TimesNotSet, qt_error_string(timesError)};
    return RestoreOutcome{Restore::Done, {}};
}
