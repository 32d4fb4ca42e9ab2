#pragma once
// File system dates. Linux keeps a modification time that can be set; the creation
// (birth) time can only be read, and only where the file system records it.

#include <QDateTime>
#include <QString>

// The modification time, or an invalid date when the file cannot be read.
QDateTime modificationTime(const QString &path);
// The birth time where the file system records it, else an invalid date.
QDateTime birthTime(const QString &path);
// Sets the modification time; false when the file cannot be opened or the time not set.
bool setModificationTime(const QString &path, const QDateTime &when);
// Asks the file system to set the birth time; false where it cannot (as on Linux), so a
// caller never reports a creation date as set when it was not.
bool setBirthTime(const QString &path, const QDateTime &when);
