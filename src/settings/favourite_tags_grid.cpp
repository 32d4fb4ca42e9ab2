#include "settings/favourite_tags_grid.h"

#include "settings/prefs_logic.h"

// The main window does not show its free-tag grid yet; this hook places the tags once it does.
void offerFavouriteTagsToGrid(const QStringList &) {}
