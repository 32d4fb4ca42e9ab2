#include "mainwindow/drop_intake.h"

#include "platform/name_text.h"
#include "platform/path_judging.h"

DroppedUrl readDroppedUrl(const QUrl &url)
{
    if (url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
        return {};
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return {};
    // The path's bytes, undecoded: Qt would turn bytes that are not UTF-8 into U+FFFD.
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    const QString path = nameKeepingBytes(bytes);
    if (!path.startsWith(QLatin1Char('/')))
        return {};
    return {DroppedUrl::Local, systemPath(path)};
}

Intake droppedPaths(const QList<QUrl> &items)
{
    QStringList local;
    for (const QUrl &url : items)
        if (const DroppedUrl item = readDroppedUrl(url); item.kind == DroppedUrl::Local)
            local << item.path;
    // A dropped file is taken only with an accepted type, as a folder's child is.
    return intakePaths(local, GivenFiles::AcceptedTypes);
}
