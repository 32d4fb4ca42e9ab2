#pragma once
// The name cell of a free-tag row: a name that ExifTool cannot write, or that must not be
// set as a free tag, is shown marked ("? " in front, in italics), which also keeps that row
// out of the batch.

#include <QString>
#include <QStringList>

struct FreeTagNameCheck {
    QString text;        // the cell's text after the check
    bool italic = false; // on while the name is marked
};

// Tags ExifTool can write that act on the file instead of its metadata: they move, rename or
// link the file (Directory, FileName, TestName, HardLink, SymLink) or read another file
// (Geotag, Geosync, Geotime). Renaming is the rename pass's work; a free tag only ever writes
// metadata. Group prefixes, letter case, blanks around the name and a trailing "#" make no
// difference. Tags that only change the file's attributes (FilePermissions, FileModifyDate)
// are not among them.
bool isRefusedFreeTag(const QString &name);

// `writable` and `groups` are ExifTool's writable tags and group names, lower-cased. Every
// "? " in the text is taken out before the check. A name is known when ExifTool can write it
// (isWritableTagName), ignoring the blanks around it, and it is not refused as a free tag. A
// known or empty name keeps its text as it stands (a "? " left in a known name stays); any
// other becomes "? " + the name without its marks.
FreeTagNameCheck checkFreeTagName(const QString &text, const QStringList &writable, const QStringList &groups);
