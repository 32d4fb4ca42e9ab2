#include "platform/file_write_watch.h"

#include "platform/background_removal.h"
#include "platform/regular_file.h"

#include <QFile>
#include <fcntl.h>
#include <sys/statvfs.h>

FileWriteWatch::FileWriteWatch(const QString &path) : m_path(path)
{
    QFile file;
    if (!openRegularFile(file, path))
        return;
    // A descriptor of its own, which outlives `file` and no started program inherits.
    m_fd = ::fcntl(file.handle(), F_DUPFD_CLOEXEC, 0);
    if (m_fd >= 0)
        m_before = fileIdentityOf(m_fd);
}

FileWriteWatch::~FileWriteWatch()
{
    // Off the window's thread: where the write put a new file in its place and the old one has
    // no name left, this is its last close, which frees its blocks and, on a busy disk, waits
    // for the writes under way.
    closeInBackground(m_fd);
}

std::optional<FileIdentity> FileWriteWatch::heldNow() const
{
    return m_fd >= 0 ? fileIdentityOf(m_fd) : std::nullopt;
}

FileWriteWatch::Outcome FileWriteWatch::outcome() const
{
    Outcome outcome;
    if (!m_before)
        return outcome;
    const std::optional<FileIdentity> now = fileIdentityOf(m_path);
    if (now && now->sameFileAs(*m_before))
        return outcome;
    outcome.inPlace = false;
    if (const std::optional<FileIdentity> old = heldNow()) {
        outcome.otherNames = qint64(old->names);
        outcome.otherNamesChanged = !old->unchangedSince(*m_before);
    }
    return outcome;
}

std::optional<qint64> freeRoomFor(const QString &path)
{
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(path).constData(), &fs) != 0)
        return std::nullopt;
    return qint64(fs.f_bavail) * qint64(fs.f_frsize);
}
