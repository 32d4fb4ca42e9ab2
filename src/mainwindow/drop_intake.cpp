#include "mainwindow/drop_intake.h"

#include <QDir>
#include <QFileInfo>

DroppedUrl readDroppedUrl(const QUrl &url)
{
    if (url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
        return {};
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return {};
    // The path's bytes, undecoded: Qt would turn bytes that are not UTF-8 into U+FFFD.
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    const std::optional<QString> path = nameFromBytes(bytes);
    if (!path || looksUndecodable(*path))
        return {DroppedUrl::UndecodableName, QString()};
    if (!path->startsWith(QLatin1Char('/')))
        return {};
    return {DroppedUrl::Local, QDir::cleanPath(*path)};
}

Intake droppedPaths(const QList<QUrl> &items)
{
    Intake taken;
    for (const QUrl &url : items) {
        const DroppedUrl item = readDroppedUrl(url);
        if (item.kind == DroppedUrl::UndecodableName)
            ++taken.undecodableNames;
        if (item.kind != DroppedUrl::Local)
            continue;
        const QFileInfo info(item.path);
        if (info.isDir()) // follows a link to a folder
            taken.add(acceptedChildren(item.path));
        else if (isAcceptedFile(info))
            taken.paths << item.path;
    }
    return taken;
}
