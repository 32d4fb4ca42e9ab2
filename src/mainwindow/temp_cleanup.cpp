#include "mainwindow/temp_cleanup.h"

#include <QDir>
#include <QFile>

int removeLeftoverThumbnails(const QString &tempFolder)
{
    if (tempFolder.isEmpty())
        return 0;
    QDir dir(tempFolder);
    if (!dir.exists())
        return 0;
    int removed = 0;
    const QStringList names = dir.entryList({QStringLiteral("trv-*")},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        if (QFile::remove(dir.filePath(name)))
            ++removed;
    return removed;
}
