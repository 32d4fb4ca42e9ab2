#include "platform/file_snapshot.h"

#include "platform/private_temp.h"
#include "platform/regular_file.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <fcntl.h>

namespace {

constexpr qint64 kChunk = 1 << 20;

// Copies everything `from` holds into `to`; false at the first read or write that fails.
bool copyAll(QFile &from, QFile &to)
{
    for (;;) {
        const QByteArray chunk = from.read(kChunk);
        if (chunk.isEmpty())
            return from.atEnd() && to.flush();
        if (to.write(chunk) != chunk.size())
            return false;
    }
}

} // namespace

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
    const QString copyPath = folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces)
        + QStringLiteral(".original");
    QFile copy(copyPath);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *whyNot = copy.errorString();
        return nullptr;
    }
    if (!copyAll(original, copy)) {
        *whyNot = copy.error() != QFileDevice::NoError ? copy.errorString() : original.errorString();
        copy.close();
        QFile::remove(copyPath);
        return nullptr;
    }
    return std::unique_ptr<FileSnapshot>(new FileSnapshot(path, copyPath, before));
}

FileSnapshot::~FileSnapshot()
{
    if (!m_keepCopy)
        QFile::remove(m_copy);
}

bool FileSnapshot::restore()
{
    QFile copy;
    QFile file;
    m_keepCopy = true;
    if (!openRegularFile(copy, m_copy) || !openRegularFileForWriting(file, m_path) || !copyAll(copy, file))
        return false;
    const struct timespec times[2] = {m_before.st_atim, m_before.st_mtim};
    if (::futimens(file.handle(), times) != 0)
        return false;
    file.close();
    m_keepCopy = file.error() != QFileDevice::NoError;
    return !m_keepCopy;
}
