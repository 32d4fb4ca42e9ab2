#pragma once
// What a drop on the main window adds to the file list: local files as they are, and of a
// dropped folder its direct children whose type the application accepts.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// Whether a file's extension is one of the accepted file types (exact match, ignoring
// case; ExifTool's kept copies "*.jpg_original" count as their type).
bool isAcceptedDropExtension(const QString &path);

// The paths a drop adds, in the order the drop and the folders list them. Non-local URLs are
// ignored; symbolic links are followed (a link to a folder is a folder); children that are
// links are taken by the path they lead to.
QStringList droppedPaths(const QList<QUrl> &items);
