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

bool setModificationTime(const QString &path, const QDateTime &when)
{
    if (!when.isValid())
        return false;
    QFile file(path);
    // Opening for append changes no content, and a missing file is not made.
    if (!file.open(QIODevice::Append | QIODevice::ExistingOnly))
        return false;
    return file.setFileTime(when, QFileDevice::FileModificationTime);
}
