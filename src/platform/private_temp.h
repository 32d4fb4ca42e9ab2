#pragma once
// Folders that only the current user can enter, for temporary files and the instance
// socket. They live under a shared folder (the system temp folder), where another user may
// take a name first, or remove and replace a folder by a link while Tarvelin runs. So a
// folder is checked again before each use: a real folder (looked at without following a
// link), owned by this user, mode 0700.

#include <QString>

// Whether `folder` (with or without a trailing slash) is such a folder now.
bool isPrivateFolder(const QString &folder);

// Opens `folder` itself (never a link in its place) when it is such a folder now, to work
// inside it by the descriptor returned (closed on exec), so that a folder swapped afterwards
// is not the one worked in; -1 when it is not.
int openPrivateFolder(const QString &folder);

// The private folder under `base`, with a trailing slash: `base`/tarvelin-<uid>, made when
// missing. When another user holds that name, the first of tarvelin-<uid>-1, -2, ... that
// is free or already ours: every start of this user walks the same names and so finds the
// same folder, and no start leaves a folder of its own behind. Empty when none can be had;
// `whyNot` (when given) then gets the system's reason for the last name tried.
QString makePrivateTempFolder(const QString &base, QString *whyNot = nullptr);

// The folder to use for temporary files now: `current` when it still passes the check
// (made again first when it has gone), otherwise the private folder under `base`, looked
// for as at start-up. When another user holds every name under `base`, the private folder
// under `ownBase` (made when missing): a folder of this user's own, where nobody else can
// take a name. Empty when none can be had, with the system's reason in `whyNot` (when given);
// the shared folder itself is never the answer.
QString privateTempFolderForUse(const QString &current, const QString &base, const QString &ownBase = QString(),
                                QString *whyNot = nullptr);

// The same with the system temp folder as `base` and the user's cache folder as `ownBase`:
// the folder every start of this user finds, for temporary files and the instance socket.
QString privateTempFolderNow(const QString &current = QString(), QString *whyNot = nullptr);

// Removes the regular files directly in `folder` whose names begin with `prefix`, and only
// when the folder passes the check. It works inside the folder it checked (opened once,
// no link followed), so a folder swapped meanwhile loses nothing; links, folders and other
// names stay, and so does a file that another open of it holds under a lock (flock). Returns
// the number of files removed.
int removePrivateFiles(const QString &folder, const QString &prefix);

// Removes, in the same way, the folders directly in `folder` whose names begin with `prefix`
// and that no running instance holds: real folders of this user's (never a link), each locked
// first, then emptied of its regular files and removed. A folder that an instance holds (this
// one included) refuses the lock and stays whole. Returns the number of files removed.
int removeUnheldPrivateFolders(const QString &folder, const QString &prefix);

// A new folder of one instance's own in the private folder `folder`: "trv-work-" and a random
// id, mode 0700, held under a lock on the descriptor returned (closed on exec, so no program
// that is started keeps it) until that is closed. Another start's clean-up may lock and remove
// a new folder before its maker locks it: another is made then. -1 when none can be had, with
// the system's reason in `whyNot` (when given); `held` gets the path, with a trailing slash.
int makeHeldFolder(const QString &folder, QString *held, QString *whyNot = nullptr);

// Whether `held` still names the folder open as `fd`, and that folder only this user can enter.
bool namesHeldFolder(const QString &held, int fd);

// Whether `bytes` more fit in `folder` now: empty when they do, otherwise the system's reason
// ("No space left on device", a quota, a file-size limit). The room is taken for a moment by
// a file of that size ("trv-room-..."), then given back; on a file system that cannot reserve
// room at once the free room it reports is compared instead, without writing.
QString lackOfRoom(const QString &folder, qint64 bytes);
