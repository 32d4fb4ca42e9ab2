#pragma once
// Removal of the temporary thumbnails that previews may have left behind.

#include <QString>

// Removes the regular files whose names begin with "trv-" directly in the private temporary
// folder. Nothing happens when the folder is empty text (start-up ended before it was set),
// missing, or no longer this user's private folder (swapped for a link or another folder).
// Returns the number of files removed.
int removeLeftoverThumbnails(const QString &tempFolder);
