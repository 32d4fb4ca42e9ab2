#pragma once
// Removal of the temporary files that an earlier run may have left behind: thumbnails of
// previews, and safety copies of files that a batch was writing when the program was ended
// (at logout, say).

#include <QString>

// Removes the regular files whose names begin with "trv-" directly in the private temporary
// folder, but for those in use (a safety copy that a running batch holds locked, in this
// program or in another one started on another display). Nothing happens when the folder is
// empty text (start-up ended before it was set), missing, or no longer this user's private
// folder (swapped for a link or another folder). Returns the number of files removed.
int removeLeftoverTempFiles(const QString &tempFolder);
