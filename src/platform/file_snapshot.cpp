#include "platform/file_snapshot.h"

#include "platform/private_temp.h"
#include "platform/regular_file.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr size_t kChunk = 1 << 20;
// The longest name a folder entry can have, in bytes.
constexpr qsizetype kNameMax = 255;

// Copies everything `from` holds from its start into `to`, in binary; the number of bytes
// copied, or -1 at the first read or write that fails (errno says why).
off_t copyAll(int from, int to)
{
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    off_t total = 0;
    for (;;) {
        const ssize_t got = ::pread(from, buffer.get(), kChunk, total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0 ? total : -1;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::pwrite(to, buffer.get() + done, size_t(got - done), total + done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return -1;
            done += put;
        }
        total += got;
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
    QString whyNoFolder;
    const QString folder = privateTempFolderNow(QString(), &whyNoFolder);
    if (folder.isEmpty()) {
        *whyNot = {SnapshotFailure::Kind::NoFolder, {}, whyNoFolder};
        return nullptr;
    }
    // Made under the name it is kept by, where no clean-up removes it: a program ended between
    // two steps (killed, or at logout) leaves the file half written and this copy for the user.
    const QString copyPath = folder
        + keptCopyName(QUuid::createUuid().toString(QUuid::Id128), QFileInfo(path).fileName());
    const int copyFd = ::open(QFile::encodeName(copyPath).constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (copyFd < 0) {
        *whyNot = writeFailure(folder, errno);
        return nullptr;
    }
    // Made here, so that every way out below removes the copy again.
    std::unique_ptr<FileSnapshot> snapshot(new FileSnapshot(path, copyPath, copyFd, before));
    const off_t copied = copyAll(original.handle(), copyFd);
    if (copied < 0) {
        *whyNot = writeFailure(folder, errno);
        return nullptr;
    }
    if (copied != before.st_size) {
        *whyNot = {SnapshotFailure::Kind::FileChanged, folder, {}};
        return nullptr;
    }
    return snapshot;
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

FileSnapshot::RestoreOutcome FileSnapshot::writeBack()
{
    const auto failed = [](int error) { return RestoreOutcome{Restore::Failed, qt_error_string(error)}; };
    // Never created: a file that is gone stays gone. Non-blocking, so a pipe put in the file's
    // place fails at once (ENXIO) instead of waiting for a reader.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR || error == ENXIO)
            return {Restore::FileReplaced, {}};
        // A folder is never the file the chain reached.
        if (error == EISDIR)
            return {Restore::OtherFile, {}};
        return failed(error);
    }
    struct stat now {};
    if (::fstat(fd, &now) != 0 || !S_ISREG(now.st_mode)) {
        ::close(fd);
        return {Restore::FileReplaced, {}};
    }
    if (m_chainEnded || !fileIdentityOf(now).unchangedSince(m_written)) {
        ::close(fd);
        return {fileIdentityOf(now).sameFileAs(m_written) ? Restore::FileReplaced : Restore::OtherFile, {}};
    }
    // A copy that no longer holds what was taken leaves the file as the last step left it.
    struct stat copy {};
    if (::fstat(m_copyFd, &copy) != 0 || copy.st_size != m_before.st_size) {
        ::close(fd);
        return {Restore::CopyChanged, {}};
    }
    const off_t size = copyAll(m_copyFd, fd);
    if (size >= 0 && size != m_before.st_size) {
        // Cut short while it was read: there is no error of the system's to tell.
        ::close(fd);
        return {Restore::CopyChanged, {}};
    }
    const struct timespec times[2] = {m_before.st_atim, m_before.st_mtim};
    if (size < 0 || ::ftruncate(fd, size) != 0 || ::futimens(fd, times) != 0) {
        const int error = errno;
        ::close(fd);
        return failed(error);
    }
    if (::close(fd) != 0)
        return failed(errno);
    return {Restore::Done, {}};
}
