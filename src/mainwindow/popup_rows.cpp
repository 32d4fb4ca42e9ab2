/*
 * Helpers that change a combo box's rows or selection with its signals blocked, so none of these
 * edits reaches the box's change handlers. Adding a row or separator restores whatever row was
 * selected before.
 */
#include "mainwindow/popup_rows.h"

#include <QSignalBlocker>

namespace popup {

void clearRows(QComboBox *menu)
{
    const QSignalBlocker block(menu);
    menu->clear();
    menu->setCurrentIndex(-1);
}

void addRow(QComboBox *menu, const QString &text, const QVariant &tag)
{
    const QSignalBlocker block(menu);
    const int selected = menu->currentIndex();
    menu->addItem(text, tag);
    menu->setCurrentIndex(selected);
}

void addSeparator(QComboBox *menu)
{
    const QSignalBlocker block(menu);
    const int selected = menu->currentIndex();
    menu->insertSeparator(menu->count());
    menu->setCurrentIndex(selected);
}

void select(QComboBox *menu, int row)
{
    const QSignalBlocker block(menu);
    menu->setCurrentIndex(row);
}

void setRecentRows(QComboBox *box, const QStringList &rows)
{
    const QSignalBlocker block(box);
    const QString text = box->currentText();
    box->clear();
    box->addItems(rows);
    box->setCurrentIndex(-1);
    // The new rows replace the old ones, but the field keeps the text it showed and no row is
    // selected.
    box->setEditText(text);
}

} // namespace popup
