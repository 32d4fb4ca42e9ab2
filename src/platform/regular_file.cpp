#include "platform/regular_file.h"

#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool refused(QString *whyNot, const QString &reason)
{
    if (whyNot)
        *whyNot = reason;
    return false;
}
} // namespace

bool openRegularFile(QFile &file, const QString &path, QString *whyNot)
{
    // Non-blocking, so opening a pipe that has no writer returns at once.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return refused(whyNot, qt_error_string(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refused(whyNot, QStringLiteral("not a regular file"));
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        const QString reason = file.errorString();
        ::close(fd);
        return refused(whyNot, reason);
    }
    return true;
}

int openRegularFileForWriting(const QString &path, QString *whyNot)
{
    const auto refuse = [whyNot](const QString &reason) {
        refused(whyNot, reason);
        return -1;
    };
    // Non-blocking, so a pipe without a reader fails at once instead of waiting for one. No
    // O_TRUNC: what is in the file's place is emptied only once it is known to be a file.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) // ENXIO: a pipe without a reader, a socket or a device without its driver
        return refuse(errno == ENXIO ? QStringLiteral("not a regular file") : qt_error_string(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse(QStringLiteral("not a regular file"));
    }
    if (::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        return refuse(qt_error_string(error));
    }
    return fd;
}
