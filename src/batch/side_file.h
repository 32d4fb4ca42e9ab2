#pragma once
// Date, description and position from the JSON side file that a photo export keeps next
// to each media file.

#include "batch/batch_state.h"
#include "batch/side_file_parts.h"

#include <QDateTime>
#include <optional>

// Real side files hold a few KB; anything larger, or anything but a regular file (a link is
// judged by its target), is a malformed side file.
inline constexpr qint64 kMaxSideFileBytes = 4 * 1024 * 1024;

// The first existing side file (not a folder) of the four names, or empty.
QString findSideFile(const QString &path);

// A file's side file as read: its trimmed description, its moment, and its geodata object
// with the coordinates it holds; or why it cannot be read (`error`). All empty when the file
// has no side file.
struct SideFileRecord {
    QString error;
    QString description;
    std::optional<QDateTime> taken;
    bool geodata = false;  // a geodata object: it takes the place of the form's position
    std::optional<double> coordinates[3];  // latitude, longitude, altitude

    SideFileParts parts() const;
};
SideFileRecord readSideFileRecord(const QString &path);

// Fills the current file's date, description and position. The file starts from what
// the form gave (description arguments and position of the batch), so nothing carries
// over from the file before. Returns an error text when the side file exists but cannot
// be read or parsed: a malformed side file, after which the file is to be left untouched;
// empty otherwise. With `judged` (what the side files gave when the batch's values were
// checked), a side file that now gives more is refused the same way.
QString readSideFile(BatchState &s, const QString &path, const std::optional<SideFileParts> &judged = std::nullopt);
