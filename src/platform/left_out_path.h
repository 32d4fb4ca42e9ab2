#pragma once
// A path handed in from outside that was not taken, and why. The reason is a kind, with the
// system's error where the system gave one; it is put into words only where it is shown, so
// that a refusal that travels to a later start (see instance_channel.h) reads in the language
// of whoever shows it.

#include <QList>
#include <QString>

enum class LeftOutReason {
    BatchRuns,       // the window was running a batch
    Starting,        // the window was still starting
    NotUtf8,         // the name is not valid UTF-8
    Missing,         // nothing there, or a file on the way where a folder should be
    Denied,          // a folder on the way may not be entered
    NotFileOrFolder, // a pipe, a socket or a device
    SystemError,     // another reason the system gave
};

struct LeftOutPath {
    QString path;
    LeftOutReason reason = LeftOutReason::SystemError;
    int error = 0; // the system's error number (errno) for Missing, Denied and SystemError, else 0
    bool operator==(const LeftOutPath &) const = default;
};

// `path` left out for the system's `error`: Missing, Denied or SystemError by its number.
LeftOutPath leftOutForError(const QString &path, int error);

// Whether the window refused the path only for being busy, so that it can be added again once
// the window is free.
bool refusedForBeingBusy(LeftOutReason reason);

// `paths` with each path once, where it first stands: a path named twice (on its own and
// inside a folder also named, or by two starts) is one path left out, with the reason it
// was first given.
QList<LeftOutPath> eachPathOnce(const QList<LeftOutPath> &paths);
