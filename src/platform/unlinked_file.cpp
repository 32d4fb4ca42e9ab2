#include "platform/unlinked_file.h"

#include "platform/background_removal.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

UnlinkedFile::UnlinkedFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking, so a pipe put in the file's place is refused without waiting for a writer;
    // closed on exec, so no tool started later holds the file.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (QFileInfo(path).isFile())
            removeInBackground(path); // its removal, the last reference gone, may wait for the disk
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd); // no regular file: nothing of it is freed
        return;
    }
    m_fd = fd;
    ::unlink(name.constData());
}

UnlinkedFile::~UnlinkedFile() { closeInBackground(m_fd); }

UnlinkedFile::UnlinkedFile(UnlinkedFile &&other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }

QString UnlinkedFile::readPath() const
{
    if (m_fd < 0)
        return {};
    return QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(m_fd);
}
