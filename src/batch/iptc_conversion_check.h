#pragma once
// A conversion of IPTC text to UTF-8 copies the block's values onto itself, and ExifTool keeps
// only the last value of a tag that takes one where a file stores it twice: the first is lost
// without a word. So a conversion is kept only when every value of the block before it reads
// the same in the block it made.

#include <QByteArray>
#include <QString>
#include <QStringList>

// The block a conversion run rewrites, and how that run reads it (as the file's IptcPlan).
struct IptcConversion {
    QByteArray block;
    QString charset;  // ExifTool's name of the set its text is read in; empty for its default
    QStringList tags;  // the tags whose text is converted; empty for all of them
};

// Whether every dataset of the block before the conversion is in `after` with the values it
// had, in their order: text as ExifTool reads it (converted text in the set it was read in,
// the rest as UTF-8 in both), any other value as its bytes. The character set declaration is
// the conversion's to change, and datasets ExifTool adds (record versions) take nothing away.
bool conversionKeptEveryValue(const IptcConversion &conversion, const QByteArray &after);
