#pragma once
// The free-tag grid's name check over the whole grid, and its operator menu, which blocks
// until the user picks; tests answer the menu here.

#include <QString>
#include <QStringList>
#include <optional>

class QTableWidget;
class QTableWidgetItem;

// Marks the name cell when ExifTool cannot write its name (or unmarks its italics when it can).
void checkFreeTagNameCell(QTableWidgetItem *cell, const QStringList &writable, const QStringList &groups,
                          const QStringList &shortcuts);
// The same for every name cell that holds text: names that entered the grid without an edit
// (the favourite tags) are checked as they enter it.
void markUnwritableFreeTagNames(QTableWidget *grid, const QStringList &writable, const QStringList &groups,
                                const QStringList &shortcuts);

namespace freetags {

// The next operator menu takes `choice` instead of showing ("" = the menu was dismissed).
void scriptOperatorMenu(const QString &choice);
std::optional<QString> takeScriptedOperator();

} // namespace freetags
