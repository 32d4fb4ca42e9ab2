#pragma once
// The name cell of a free-tag row: a name that ExifTool cannot write, or that must not be
// set as a free tag, is shown marked ("? " in front, in italics); the batch does not start
// while a marked row holds a value.

#include <QString>
#include <QStringList>

struct FreeTagNameCheck {
    QString text;        // the cell's text after the check
    bool italic = false; // on while the name is marked
};

// `writable`, `groups` and `shortcuts` are ExifTool's writable tags, group names and shortcuts. Every
// "? " in the text is taken out before the check. A name is known when ExifTool can write it
// (isWritableTagName), ignoring the blanks around it, and it is not refused as a free tag. A
// known or empty name keeps its text as it stands (a "? " left in a known name stays); any
// other becomes "? " + the name without its marks.
FreeTagNameCheck checkFreeTagName(const QString &text, const QStringList &writable, const QStringList &groups,
                                  const QStringList &shortcuts);
