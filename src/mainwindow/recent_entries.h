#pragma once
// The recent-entry lists of the form's combo boxes: what the user entered last in a box is
// offered again as one of its rows.

#include <QString>
#include <QStringList>

struct RecentUpdate {
    QStringList list; // the list after the update
    int row = -1;     // the row to select in the box, -1 for none
};

// Records `text` in `list`: an empty text is never recorded; a text equal to an entry
// (ignoring letter case unless `caseSensitive`) keeps that entry where it is and selects
// it (of several equal entries the last); a new text goes to the top. An update that leaves
// 11 or more entries drops the last one, so a list kept here never grows past 10 and a
// longer stored list shrinks by one entry per update.
RecentUpdate updateRecentList(const QStringList &list, const QString &text, bool caseSensitive);
