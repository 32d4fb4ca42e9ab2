#pragma once
// Removal of the temporary thumbnails that previews may have left behind.

#include <QString>

// Removes the files whose names begin with "trv-" directly in the given folder. Nothing
// happens when the folder is empty text (start-up ended before it was set) or missing.
// Returns the number of files removed.
int removeLeftoverThumbnails(const QString &tempFolder);
