#pragma once
// Renaming that never replaces another file: the kernel refuses the new name when anything
// is there, even when it appeared a moment before, so no check-then-rename race can lose a
// file. Nothing is ever copied.

#include <QString>
#include <functional>

struct NoReplaceRename {
    enum Result { Renamed, TargetExists, Failed };
    Result result = Failed;
    QString errorText; // what the system said, when not renamed
};

// Renames `from` to `to` (both in the same file system). Uses renameat2 with
// RENAME_NOREPLACE; where the file system refuses that flag, a hard link under the new name
// and the removal of the old one, which fails the same way on a taken name.
NoReplaceRename renameWithoutReplacing(const QString &from, const QString &to);

// The fallback on its own: link, then unlink (the new name is removed again when the old
// one cannot be).
NoReplaceRename linkThenUnlink(const QString &from, const QString &to);

// Tests make a file appear at the target right before the rename: called with both paths
// just before the system call. Empty: nothing is called.
void setBeforeNoReplaceRenameHookForTesting(std::function<void(const QString &from, const QString &to)> hook);
