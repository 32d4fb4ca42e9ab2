#pragma once
// Rows of the form's popup menus. Qt selects the first row added to a combo box; the form's
// menus start without a selection and only the user's choice (or code that means it) selects.

#include <QComboBox>
#include <QStringList>
#include <QVariant>

namespace popup {

// Removes every row and leaves no row selected.
void clearRows(QComboBox *menu);
// Appends a row (with an optional tag) without changing the selection.
void addRow(QComboBox *menu, const QString &text, const QVariant &tag = {});
// Appends a separator row without changing the selection.
void addSeparator(QComboBox *menu);
// Selects a row (-1 for none) without running the menu's handler.
void select(QComboBox *menu, int row);

// A closed list is never scrolled through: the wheel passes over the box without picking a
// row, and on a popup menu the keys that would pick one (arrows, page keys, Home, End,
// letters) open its list instead, where the user chooses. An editable box keeps its keys
// for its text. The box no longer takes the focus from the wheel either.
void pickOnlyFromOpenList(QComboBox *box);

// Replaces the rows of an editable combo box by its recent entries, keeping its text and
// selecting no row.
void setRecentRows(QComboBox *box, const QStringList &rows);

} // namespace popup
