#pragma once
// A run that ExifTool ends with a failing exit code and no word (its warnings are silenced,
// and a value it rejects is only a warning: with nothing left to write it fails without
// saying why). The user is told what the run carried, and what became of the file, as far
// as that was measured.

#include <QStringList>
#include <optional>
#include <sys/stat.h>

// The file a path names, as far as a run could change it: which file it is, its size and
// the times of its last write and of its last change of any kind. That last one moves with
// every write, also where the run sets the modification time back afterwards.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
};
// None when the path names nothing that can be looked at.
std::optional<FileStamp> fileStampOf(const QString &path);
// Whether the path names the same file, unchanged in every way, after the run as before.
bool sameUnchanged(const FileStamp &before, const FileStamp &after);

// The values a run's arguments carry ("-Name=value", "-Name+=value", ...): each as
// "Name = value", "Name += value" ..., on a line of its own that shows the value whole (a line
// break in it as \n, see displayedName).
QStringList carriedValues(const QStringList &arguments);

// Why a run that ended with `exitCode` and printed nothing failed, for the user: what became
// of the file (`before` and `after` the run; nothing is claimed where either is missing),
// and the values the run carried.
QString silentFailureText(int exitCode, const QStringList &arguments, const std::optional<FileStamp> &before,
                          const std::optional<FileStamp> &after);
