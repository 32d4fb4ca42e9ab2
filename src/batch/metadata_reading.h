#pragma once
// What a pass of the batch reads of one file with the metadata reader.

#include <QString>
#include <QStringList>

struct MetadataReading {
    QStringList readerResult;
    // Why ExifTool could not finish the reading (for the user; it names the file), or empty.
    // When set, the result tells nothing about the file: its dates are unknown, not absent.
    QString failure;
};

// The failure of the reading just made of the file at `path`, as the reader recorded it.
QString lastReadingFailure(const QString &path);
