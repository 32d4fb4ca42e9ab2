/*
 * Makes a file that lives in memory only, lets a tool write it through its /proc/self/fd name, and
 * reads it back through a QFile over the same descriptor.
 */
#include "platform/memory_file.h"

#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>

MemoryFile::MemoryFile()
{
    m_fd = ::memfd_create("trv-output", MFD_CLOEXEC);
    if (m_fd < 0) {
        m_error = qt_error_string(errno);
        return;
    }
    // DontCloseHandle leaves the descriptor to this object, which closes it in the destructor.
    if (!m_file.open(m_fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        m_error = m_file.errorString();
        ::close(m_fd);
        m_fd = -1;
    }
}

MemoryFile::~MemoryFile()
{
    m_file.close();
    if (m_fd >= 0)
        ::close(m_fd);
}

QString MemoryFile::outputPath() const
{
    return m_fd < 0 ? QString() : QStringLiteral("/proc/self/fd/%1").arg(m_fd);
}

QFile *MemoryFile::rewound()
{
    if (!m_file.isOpen() || !m_file.seek(0))
        return nullptr;
    return &m_file;
}
