#pragma once
// Removing files off the window's thread. On a busy disk the file system may hold a removal,
// or the last close of a removed file, until the writes under way for it are done (ext4 does:
// up to a second and more while another program fills the disk), and the window would stand
// still meanwhile. So the files a preview's or a batch's tools leave behind are removed on one
// thread of their own, in the order they were handed over, and the program's end waits for
// what is left of that work, so that nothing handed over stays behind.

#include <QString>
#include <functional>

// Removes the file `path` (a link itself, never its target) on the removal thread.
void removeInBackground(const QString &path);
// Removes there the regular files directly in `folder` whose names begin with `prefix`, as
// removePrivateFiles does (private_temp.h).
void removePrivateFilesInBackground(const QString &folder, const QString &prefix);
// Closes the descriptor `fd` there: a removed file's last close frees what it held.
void closeInBackground(int fd);
// Runs `steps` there, in their turn: for a removal whose own steps go together (a check of
// what it removes, then the removal), or that has to come after those handed over before it.
void runInBackground(std::function<void()> steps);

// Before `bytes` are written into `folder`: when less than that is free there while removals
// handed over are undone, waits until they are done, since the room they still hold may be
// what is missing. A removal made on the spot would have given it back at once. With room
// enough, or nothing undone, it waits for nothing.
void awaitRemovalsForRoom(const QString &folder, qint64 bytes);

// Waits until everything handed over is done: before the program's end removes what is
// left in its folders, and in tests.
void finishBackgroundRemovals();
