#pragma once
// The name cell of a free-tag row: a name that is not one of ExifTool's writable tags is
// shown marked ("? " + name), which also keeps that row out of the batch.

#include <QString>
#include <QStringList>

// `writable` is ExifTool's lower-cased, sorted list of writable tags. The name is compared
// without its group prefixes ("XMP:", "IPTC:") and without a trailing "#", ignoring case.
// An empty list (ExifTool's tags not known) marks nothing; names already marked stay as
// they are.
QString markedTagName(const QString &name, const QStringList &writable);
