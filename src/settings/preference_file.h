#pragma once
// Where the preference file lives and how it is read and replaced on disk.

#include <QByteArray>
#include <QString>
#include <optional>

// `trv-prefs.ini` in the application's configuration folder (~/.config/Tarvelin/),
// worked out anew at every call so a changed XDG_CONFIG_HOME applies.
QString preferenceFilePath();

// A real preference file is a few kilobytes; anything far larger is no preference file
// and is not taken into memory.
inline constexpr qint64 MaxPreferenceFileBytes = 16 * 1024 * 1024;

// What looking for the file found. Only a file that is really not there, in a folder that
// exists or can be made, makes a first start. A folder that cannot be searched, a link on
// the way whose target is not there (a drive not mounted yet), or any other failure to look
// is an unreadable file, so the user's file is never taken for absent.
struct PreferenceFileLookup {
    bool missing = false;
    QString error; // why the file could not be looked at; empty when it is there or missing
};
PreferenceFileLookup lookUpPreferenceFile(const QString &path);

struct FileReadResult {
    std::optional<QString> text; // empty when the file could not be read
    QString error;               // why, for the message
};

// Reads the whole file (a regular file, bounded in size) and decodes it.
FileReadResult readPreferenceFile(const QString &path);

// The file's text. A UTF-16 byte-order mark means UTF-16; otherwise each line is UTF-8 where
// it is valid UTF-8 and Latin-1 where it is not, so one hand-edited line in an older encoding
// neither loses its characters nor changes the UTF-8 lines around it. A file with zero bytes
// and no mark is read as UTF-16 without a mark, provided its sections show that way. Bytes
// that are none of these (broken UTF-16, zero bytes in a file that is no UTF-16, a zero
// character in any) give no text, so the file counts as unreadable and is never written over
// with defaults. The file is always written back as UTF-8.
FileReadResult decodePreferenceBytes(const QByteArray &bytes);

// Replaces the file in one step (temporary file, then rename), so a failed write leaves the
// old file as it was. Creates the folder when needed. Returns an error text, or empty.
QString writePreferenceFile(const QString &path, const QString &text);
