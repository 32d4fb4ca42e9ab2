#include "mainwindow/drop_intake.h"

#include "app/file_types.h"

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
    return {DroppedUrl::Local, systemPath(*path)};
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
        if (QFileInfo(item.path).isDir()) { // follows a link to a folder
            taken.add(acceptedChildren(item.path));
        } else if (const std::optional<QString> entry = fileEntry(item.path)) {
            // A dropped link is judged, and listed, by the file it leads to.
            if (FileTypes1::passesFolderFilter(*entry))
                taken.paths << *entry;
        } else {
            taken.noteIfUnreachable(item.path);
        }
    }
    return taken;
}
