#pragma once
// Offers favourite tags to the main window's free-tag grid: each tag that no row names yet
// goes into the first row whose name cell is empty. Nothing is ever removed from the grid.

#include <QStringList>

void offerFavouriteTagsToGrid(const QStringList &tags);
