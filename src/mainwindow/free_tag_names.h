#pragma once
// The name cell of a free-tag row: a name that ExifTool cannot write is shown marked
// ("? " in front, in italics), which also keeps that row out of the batch.

#include <QString>
#include <QStringList>

struct FreeTagNameCheck {
    QString text;        // the cell's text after the check
    bool italic = false; // on while the name is marked
};

// `writable` is ExifTool's list of writable tags, lower-cased. Every "? " in the text is
// taken out before the check. A name is known when it has the form of a tag name and, without
// its group prefixes ("XMP:", "XMP-dc:") and a trailing "#", is one of the writable tags,
// ignoring case and the blanks around it. A known or empty name keeps its text as it stands
// (a "? " left in a known name stays); any other becomes "? " + the name without its marks.
FreeTagNameCheck checkFreeTagName(const QString &text, const QStringList &writable);
