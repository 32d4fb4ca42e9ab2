#pragma once
// What a drop on the main window adds to the file list: local files as they are, and of a
// dropped folder its direct children whose type the application accepts.

#include <QList>
#include <QStringList>
#include <QUrl>

// The paths a drop adds, in the order of the drop. Non-local URLs are ignored; symbolic
// links are followed (a link to a folder is a folder); children that are links are taken
// by the path they lead to, and pass the same type test as the folder intake of the File
// menu (exact extension, ignoring case).
QStringList droppedPaths(const QList<QUrl> &items);
