#pragma once
// Date, description and position from the JSON side file that a photo export keeps next
// to each media file.

#include "batch/batch_state.h"

// Real side files hold a few KB; anything larger, or anything but a regular file (a link is
// judged by its target), is a malformed side file.
inline constexpr qint64 kMaxSideFileBytes = 4 * 1024 * 1024;

// The first existing side file (not a folder) of the four names, or empty.
QString findSideFile(const QString &path);

// Fills the current file's date, description and position. The file starts from what
// the form gave (description arguments and position of the batch), so nothing carries
// over from the file before. Returns an error text when the side file exists but cannot
// be read or parsed: a malformed side file, after which the file is to be left untouched;
// empty otherwise.
QString readSideFile(BatchState &s, const QString &path);
