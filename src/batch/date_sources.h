#pragma once
// Per-file date sources: the file system's creation or modification date, and the date
// held by another metadata tag of the file.

#include "batch/batch_state.h"

#include <QFileInfo>
#include <functional>

enum class FileDateKind { Creation, Modification };

// Without a getfileinfo tool the dates come from the file system; a creation date the
// file system does not keep gives the file no date.
void dateFromFileSystem(BatchState &s, FileDateKind kind, const QString &path, const QString &pathToGetfile);
// Parses the tool's "MM/DD/YYYY HH:MM:SS" output; empty when it is not of that shape.
QString dateFromGetfileOutput(const QString &output);

// `readerElement0` is element 0 of the metadata reader's result for the tag (or "0").
// A value that is no real date (all zeros, partial) gives the file no date.
void dateFromExifTag(BatchState &s, const QString &readerElement0);
