#pragma once
// Where the preference file lives and how it is read and replaced on disk.

#include <QString>
#include <optional>

// `trv-prefs.ini` in the application's configuration folder (~/.config/Tarvelin/),
// worked out anew at every call so a changed XDG_CONFIG_HOME applies.
QString preferenceFilePath();

// A real preference file is a few kilobytes; anything far larger is no preference file
// and is not taken into memory.
inline constexpr qint64 MaxPreferenceFileBytes = 16 * 1024 * 1024;

struct FileReadResult {
    std::optional<QString> text; // empty when the file could not be read
    QString error;               // why, for the message
};

// Reads the whole file as UTF-8 (invalid bytes become replacement characters).
FileReadResult readPreferenceFile(const QString &path);

// Replaces the file in one step (temporary file, then rename), so a failed write leaves the
// old file as it was. Creates the folder when needed. Returns an error text, or empty.
QString writePreferenceFile(const QString &path, const QString &text);
