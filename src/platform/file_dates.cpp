#include "platform/file_dates.h"

#include <QFile>
#include <QFileInfo>

QDateTime modificationTime(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? info.lastModified() : QDateTime();
}

QDateTime birthTime(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? info.birthTime() : QDateTime();
}

namespace {

bool setFileTime(const QString &path, const QDateTime &when, QFileDevice::FileTime which)
{
    if (!when.isValid())
        return false;
    // Setting a time needs ownership, not write access: a read-only file of the user works,
    // and opening read-only neither changes content nor makes a missing file.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.setFileTime(when, which);
}

} // namespace

bool setModificationTime(const QString &path, const QDateTime &when)
{
    return setFileTime(path, when, QFileDevice::FileModificationTime);
}

bool setBirthTime(const QString &path, const QDateTime &when)
{
    return setFileTime(path, when, QFileDevice::FileBirthTime);
}
