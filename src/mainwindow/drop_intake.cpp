#include "mainwindow/drop_intake.h"

#include "app/file_intake.h"

#include <QDir>
#include <QFileInfo>

QStringList droppedPaths(const QList<QUrl> &items)
{
    QStringList paths;
    for (const QUrl &url : items) {
        if (!url.isLocalFile())
            continue;
        const QString path = QDir::cleanPath(url.toLocalFile());
        if (QFileInfo(path).isDir()) // follows a link to a folder
            paths.append(acceptedChildren(path));
        else
            paths.append(path);
    }
    return paths;
}
