#pragma once
// Removal of the temporary files that an earlier run may have left behind: thumbnails of
// previews, trial copies of files that a batch was writing when the program was ended (at
// logout, say); never a safety copy, which is kept for the user (platform/file_snapshot.h).
// Each running instance keeps its temporary files in a folder of its own that it holds locked
// (platform/instance_temp.h); the clean-up never enters such a folder.

#include <QString>

// Removes what no running instance uses directly in the private temporary folder: the
// regular files whose names begin with "trv-", but for those held under a lock, and the
// "trv-" folders that no instance holds, with their regular files. The folders of running
// instances stay whole, this one's own included. Nothing happens when the folder is empty
// text (start-up ended before it was set), missing, or no longer this user's private folder
// (swapped for a link or another folder). Returns the number of files removed.
int removeLeftoverTempFiles(const QString &tempFolder);

// At the end of the instance (its main window closes, Quit): the leftovers go as above, then
// this instance's own folder when nothing is left in it.
void removeTempFilesAtEnd(const QString &tempFolder);
