#include "platform/file_snapshot.h"

#include "platform/no_replace_rename.h"
#include "platform/private_temp.h"
#include "platform/regular_file.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr size_t kChunk = 1 << 20;
// New names tried for the copy when the clean-up of another start took the one just made.
constexpr int kCopyNames = 3;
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

// A new copy file in `folder`, open for reading and writing and locked; -1 when none could
// be had. The clean-up of another start removes only files it can lock itself: a file it
// locked first, between the copy's making and its lock, is gone or going, so another name
// is tried.
int makeLockedCopyFile(const QString &folder, QString *copyPath, QString *whyNot)
{
    for (int attempt = 0; attempt < kCopyNames; ++attempt) {
        // "trv-" marks the private folder's files that the clean-up at start-up removes.
        *copyPath = folder + QStringLiteral("trv-original-") + QUuid::createUuid().toString(QUuid::Id128);
        const int fd = ::open(QFile::encodeName(*copyPath).constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            *whyNot = qt_error_string(errno);
            return -1;
        }
        struct stat st {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0)
            return fd;
        ::close(fd);
    }
    *whyNot = QStringLiteral("the temporary copy was removed as it was made");
    return -1;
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

std::unique_ptr<FileSnapshot> FileSnapshot::take(const QString &path, QString *whyNot)
{
    QFile original;
    if (!openRegularFile(original, path)) {
        *whyNot = original.errorString();
        return nullptr;
    }
    struct stat before {};
    if (::fstat(original.handle(), &before) != 0) {
        *whyNot = qt_error_string(errno);
        return nullptr;
    }
    const QString folder = privateTempFolderNow();
    if (folder.isEmpty()) {
        *whyNot = QStringLiteral("no private temporary folder");
        return nullptr;
    }
    QString copyPath;
    const int copyFd = makeLockedCopyFile(folder, &copyPath, whyNot);
    if (copyFd < 0)
        return nullptr;
    // Made here, so that every way out below removes the copy again.
    std::unique_ptr<FileSnapshot> snapshot(new FileSnapshot(path, copyPath, copyFd, before));
    const off_t copied = copyAll(original.handle(), copyFd);
    if (copied != before.st_size) {
        *whyNot = copied < 0 ? qt_error_string(errno) : QStringLiteral("the file changed while it was copied");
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
    // Removed before its lock goes, so no clean-up ever sees it unlocked.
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
        keepCopy();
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
    const off_t size = copyAll(m_copyFd, fd);
    const struct timespec times[2] = {m_before.st_atim, m_before.st_mtim};
    if (size != m_before.st_size || ::ftruncate(fd, size) != 0 || ::futimens(fd, times) != 0) {
        const int error = errno;
        ::close(fd);
        return failed(error);
    }
    if (::close(fd) != 0)
        return failed(errno);
    return {Restore::Done, {}};
}

void FileSnapshot::keepCopy()
{
    m_keepCopy = true;
    const QFileInfo copy(m_copy);
    const QString id = copy.fileName().section(QLatin1Char('-'), -1);
    const QString kept = copy.path() + QLatin1Char('/') + keptCopyName(id, QFileInfo(m_path).fileName());
    // Without the "trv-" mark no clean-up removes it; should the new name not be had, the
    // copy stays where it is, and copyPath() says so.
    if (renameWithoutReplacing(m_copy, kept).result == NoReplaceRename::Renamed)
        m_copy = kept;
}
