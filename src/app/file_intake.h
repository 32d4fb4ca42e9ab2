#pragma once
// What a folder handed to Tarvelin adds to the file list: its direct children whose type
// is accepted (subfolders are not entered).

#include <QString>
#include <QStringList>

// Accepted children of `folder`, links taken by the path they lead to.
QStringList acceptedChildren(const QString &folder);

// The paths from outside (command line, a second start, the file dialogs) as list entries:
// files as they are, folders by their accepted children; names that lead nowhere are left
// out. Relative paths are taken from the current folder.
QStringList intakePaths(const QStringList &paths);
