#pragma once
// Reading dates and the image number out of ExifTool's short grouped tag listing
// ("-S -g0": one "TagName: value" line per tag, group headings between "----" runs).

#include <QString>
#include <QStringList>

// What the reader needs of the settings: the search orders as stored ("0-DateTimeOriginal")
// and the digit entry ("0-3").
struct ListingSearchOrder {
    QStringList setNumbers; // entries 0..7 are used
    QStringList setDates;   // entries 0..6 are used
    QString setDigits;
};

// The listing's lines; line ends may be LF, CR or CR LF. A trailing line end gives a last
// empty line, as the tool printed it.
QStringList splitListingLines(const QString &output);

// Single-tag mode: eight items, item 0 the tag's date as "yyyy:mm:dd hh:mm:ss" (noon when
// the value has no time), or "0" when no line gives a usable date.
QStringList dateOfTag(const QStringList &lines, const QString &tagName);

// Search mode: item 0 the image number (zero-padded to the digit count); items 1..6 year,
// month, day, hour, minute, second of the first usable date tag in the search order, "0"s
// when none is usable; one item only when the listing has none of the date tags.
QStringList numberAndDate(const QStringList &lines, const ListingSearchOrder &order);
