#pragma once
// The preview's tag list: how ExifTool's short grouped listing becomes rows, how each row
// is kept as one "tag!~!value" entry, and how the search fields filter those entries.

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The most rows a listing brings into the tag list. No real file lists nearly so many (a
// few thousand at most); a listing of millions of short lines would fill the memory and
// hold the window for seconds, and every search would go through them all again.
constexpr qsizetype kMaxListedRows = 200'000;

// The first `maxLines` lines of a listing (line ends LF, CR or CR LF, as the metadata
// reader splits them) and how many more it holds, which the list leaves out. Only the lines
// kept are made. The line end after the last line ends it: it begins no further, empty line.
struct ListedLines {
    QStringList lines;
    qsizetype leftOut = 0;
};
ListedLines listedLinesOf(const QString &output, qsizetype maxLines = kMaxListedRows);

// One row of the tag list.
struct TagRow {
    QString tag;
    QString value;
    bool valueBold = false;   // the file name, and group headings
    bool valueItalic = false; // group headings
};

// A listing line split at its first colon, both halves trimmed; a line without a colon
// (a group heading) has an empty tag and the whole line as its value.
TagRow tagRowOfLine(const QString &line);
// A row of the first listing, set off as the listing sets it off: a group heading (an
// empty tag beside a value) in bold italic, the file name in bold.
TagRow listedTagRow(const QString &tag, const QString &value);

// The kept form of a row: tag, "!~!", value. Nothing is escaped.
QString tagEntry(const QString &tag, const QString &value);

// An entry split again: the tag before the first separator, and the value after it; as a
// filtered row shows the value (`wholeValue` false), it ends at a second separator.
TagRow tagRowOfEntry(const QString &entry, bool wholeValue);

// The positions of the entries that pass the two search texts (taken as typed; empty means
// no filter): the tag must contain the tag text, then the value the content text, letter
// case ignored. The value ends at a second separator when it holds one.
QList<qsizetype> filterTagEntries(const QStringList &entries, const QString &tagText,
                                  const QString &contentText);

// The text colour of a row, decided by its tag alone: group headings red, the file name
// blue, every other row the list's own colour.
std::optional<QColor> tagRowColour(const QString &tag);

// The MIME type named by the listing's first "MIMEType:" line, or empty.
QString mimeTypeOfListing(const QStringList &lines);

// The MIME type in an answer of `file --mime-type` ("path: type"), lower-cased; empty
// for an empty answer.
QString mimeTypeOfFileAnswer(const QString &answer);

// Whether either media type names a video.
bool isVideoMedia(const QString &mediaType, const QString &listedMimeType);
