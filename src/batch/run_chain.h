#pragma once
// A file that takes more than one ExifTool run is followed from run to run, so that its
// safety copy goes back only into the file it was taken from. A run begins only on the file
// the chain has reached, as the last run left it. After the run the chain goes on to the
// file at the path only where that is the same file (written in place, or not written at
// all), or the new file that ExifTool's own steps put there when it writes without an
// overwrite option: it renames the old file to "<name>_original" when that name is free, then
// its new file to the name. That new file is told from one another program put there by what
// the run cannot have changed: it is no link, and every byte outside the IPTC the run rewrote
// is the same as in the file the run began with. Any other file at the path ends the chain,
// whoever put it there: ExifTool (its in-place copy failed, or the old file lost its name to an
// earlier backup) and another program leave the same traces.

#include "platform/file_identity.h"
#include "platform/file_write_watch.h"

#include <QByteArray>
#include <QString>
#include <optional>

// What one run left, as seen around it.
struct RunFacts {
    bool inPlace = false;                     // the run rewrites its file in place
    FileIdentity before;                      // the file it began on, held open through it
    std::optional<FileIdentity> held;         // that file after the run
    std::optional<FileIdentity> atPath;       // the file the path names after the run
    bool backupNameWasFree = false;           // the backup name named nothing before the run
    std::optional<FileIdentity> atBackupName; // the file it names after the run
    // The file at the path is no link and holds every byte of `before` outside its IPTC.
    bool sameOutsideIptc = false;
};

// The file the chain goes on to after the run; none when the run ends it.
std::optional<FileIdentity> chainFileAfterRun(const RunFacts &facts);

// One run of a file, watched: the file at the path is held open from before the run until
// the watch ends.
class WatchedRun {
public:
    WatchedRun(const QString &path, bool inPlace);

    // Whether the run begins on `chainFile`, as the last step left it.
    bool beginsOn(const std::optional<FileIdentity> &chainFile) const;
    // Whether the chain could follow the run should it replace the file by a new one.
    bool canBeFollowed() const { return m_inPlace || (m_backupNameWasFree && m_beganOutsideIptc); }
    // Why it could not (see canBeFollowed()).
    QString whyNotFollowable() const;
    // After the run: the file the chain goes on to, or none.
    std::optional<FileIdentity> chainFileAfter() const;
    // After an in-place run: what became of the file it began with.
    FileWriteWatch::Outcome outcome() const { return m_watch.outcome(); }

private:
    QString m_path;
    bool m_inPlace;
    FileWriteWatch m_watch;
    bool m_backupNameWasFree = false;
    // What the file it begins on holds outside its IPTC (see jpeg_outside_iptc.h), read before
    // the run where a new file at the path would be compared with it; none when it cannot be.
    std::optional<QByteArray> m_beganOutsideIptc;
};
