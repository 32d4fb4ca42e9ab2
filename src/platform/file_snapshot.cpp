#include "platform/file_snapshot.h"

#include "platform/instance_temp.h"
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
#include <fcntl.h>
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
// binary, up to the first read or write that fails.
Copied copyAll(int from, int to, off_t most = -1)
{
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    Copied copied;
    for (;;) {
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

// A copy being written under a name of this instance's own: removed again, and its
// descriptor closed, unless it was given the name it is kept by.
struct CopyInTheMaking {
    QByteArray path;
    int fd = -1;
    ~CopyInTheMaking()
    {
        if (fd >= 0) {
            ::unlink(path.constData());
            ::close(fd);
        }
    }
    int release() { return std::exchange(fd, -1); }
};

} // namespace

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

std::unique_ptr<FileSnapshot> FileSnapshot::take(const QString &path, SnapshotFailure *whyNot)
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
    const QString keptPath = folder + keptCopyName(id, QFileInfo(path).fileName());
    const NoReplaceRename named = renameWithoutReplacing(QFile::decodeName(copy.path), keptPath);
    if (named.result != NoReplaceRename::Renamed) {
        *whyNot = {SnapshotFailure::Kind::Failed, folder,
                   named.result == NoReplaceRename::TargetExists ? qt_error_string(EEXIST) : named.errorText};
        return nullptr;
    }
    return std::unique_ptr<FileSnapshot>(new FileSnapshot(path, keptPath, copy.release(), before));
}

FileSnapshot::FileSnapshot(const QString &path, const QString &copy, int copyFd, const struct stat &before)
    : m_path(path), m_copy(copy), m_copyFd(copyFd), m_before(before), m_written(fileIdentityOf(before))
{
}

FileSnapshot::~FileSnapshot()
{
    if (!m_keepCopy)
        QFile::remove(m_copy);
    ::close(m_copyFd);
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
    return outcome;
}

void setBeforeWriteBackHookForTesting(std::function<void()> hook) { beforeWriteBackHook() = std::move(hook); }

void setTimesFailureForTesting(int error) { timesFailure() = error; }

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
    // Checked before the first byte; should the copy still end early or a write fail, the
    // outcome says how much of the earlier content the file now holds.
    const Copied copied = copyAll(m_copyFd, fd, m_before.st_size);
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
    return {Restore::Done, {}};
}
