#pragma once
// What a drop on the main window adds to the file list: dropped files and the direct
// children of dropped folders, each a regular file of an accepted type judged by what it
// leads to.

#include "app/file_intake.h"

#include <QList>
#include <QString>
#include <QUrl>

// How one dropped URL reads as a local path.
struct DroppedUrl {
    enum Kind { Local, NotLocal } kind = NotLocal;
    QString path; // for Local: the absolute path the system opens (see systemPath)
};

// file:///x and file://localhost/x are the local /x; a file URL naming another host, and
// any other scheme, is not local. A path whose bytes are not valid UTF-8 keeps them
// (nameKeepingBytes), so that it can be named when it is left out.
DroppedUrl readDroppedUrl(const QUrl &url);

// The paths a drop adds, in the order of the drop, and those it leaves out with their
// reasons (see intakePaths). A link is judged and listed by the file it leads to; a link to a
// folder is that folder.
Intake droppedPaths(const QList<QUrl> &items);
