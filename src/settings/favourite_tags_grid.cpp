/*
 * Reads the own-tags grid's first column, lets placeNewFavouriteTags pick empty rows for new tags,
 * and writes each tag there.
 */
#include "settings/favourite_tags_grid.h"

#include "mainwindow/window1.h"
#include "settings/prefs_logic.h"

#include <QTableWidget>

void offerFavouriteTagsToGrid(const QStringList &tags)
{
    if (!Window1::exists())
        return;
    QTableWidget *grid = Window1::instance()->EditOwnTags();
    QStringList names;
    for (int row = 0; row < grid->rowCount(); ++row) {
        const QTableWidgetItem *cell = grid->item(row, 0);
        // A row without a cell counts as empty, so it can receive a tag.
        names << (cell ? cell->text() : QString());
    }
    for (const auto &[row, tag] : placeNewFavouriteTags(tags, names)) {
        if (QTableWidgetItem *cell = grid->item(row, 0))
            cell->setText(tag);
        else
            grid->setItem(row, 0, new QTableWidgetItem(tag));
    }
}
