// The free-tag grid of the Other tags page: any tag ExifTool can write, an operator and a
// value per row. Names and values are edited with a single press, the operator is picked
// from a small menu, and a name ExifTool cannot write is marked, and the batch stops on such a row that holds a value.
#include "mainwindow/free_tag_grid.h"
#include "mainwindow/window1.h"

#include "app/app.h"
#include "mainwindow/free_tag_names.h"

#include <QCursor>
#include <QMenu>
#include <QTableWidget>

namespace freetags {

namespace {
std::optional<QString> scripted;
}

void scriptOperatorMenu(const QString &choice)
{
    scripted = choice;
}

std::optional<QString> takeScriptedOperator()
{
    std::optional<QString> choice = scripted;
    scripted.reset();
    return choice;
}

} // namespace freetags

void checkFreeTagNameCell(QTableWidgetItem *cell, const QStringList &writable, const QStringList &groups,
                          const QStringList &shortcuts)
{
    if (!cell)
        return;
    const FreeTagNameCheck check = checkFreeTagName(cell->text(), writable, groups, shortcuts);
    QTableWidget *grid = cell->tableWidget();
    const QSignalBlocker block(grid);
    if (check.text != cell->text())
        cell->setText(check.text);
    QFont font = cell->font();
    font.setItalic(check.italic);
    cell->setFont(font);
    if (grid)
        grid->viewport()->update();
}

void markUnwritableFreeTagNames(QTableWidget *grid, const QStringList &writable, const QStringList &groups,
                                const QStringList &shortcuts)
{
    if (!grid)
        return;
    for (int row = 0; row < grid->rowCount(); ++row)
        if (QTableWidgetItem *cell = grid->item(row, 0); cell && !cell->text().isEmpty())
            checkFreeTagNameCell(cell, writable, groups, shortcuts);
}

namespace {

// Where the operator menu opens: at the pointer when the pointer is on the cell (a press),
// else just below the cell (asked for from the keyboard).
QPoint operatorMenuPoint(const QTableWidget *grid, int row)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, 1));
    const QPoint pointer = grid->viewport()->mapFromGlobal(QCursor::pos());
    if (cell.contains(pointer))
        return QCursor::pos();
    return grid->viewport()->mapToGlobal(cell.bottomLeft());
}

} // namespace

bool Window1::EditOwnTags_CellPressed(int row, int column)
{
    if (column != 0 && column != 2)
        return false;
    if (QTableWidgetItem *cell = m_EditOwnTags->item(row, column)) {
        m_EditOwnTags->setCurrentCell(row, column);
        m_EditOwnTags->editItem(cell);
    }
    return true;
}

void Window1::EditOwnTags_MouseUp(int row, int column)
{
    if (column != 1)
        return;
    OperatorCell_Choose(row, QString());
}

void Window1::OperatorCell_Choose(int row, const QString &op)
{
    // Below the last row there is no cell to hold a choice: no menu.
    if (row < 0 || row >= m_EditOwnTags->rowCount())
        return;
    QString chosen = op;
    if (chosen.isEmpty()) {
        // The row is selected and the operator cell stays current, so the keyboard goes on
        // from where the menu was asked for.
        m_EditOwnTags->setCurrentCell(row, 1);
        if (const std::optional<QString> answer = freetags::takeScriptedOperator()) {
            chosen = *answer;
        } else if (app().isProcessing) {
            // The menu waits in a loop of its own, which would hold the batch.
            return;
        } else {
            QMenu menu(this);
            for (const QString &choice : {QStringLiteral("="), QStringLiteral("+="), QStringLiteral("-=")})
                menu.addAction(choice);
            if (QAction *picked = menu.exec(operatorMenuPoint(m_EditOwnTags, row)))
                chosen = picked->text();
        }
        if (chosen.isEmpty())
            return; // dismissed
    }
    QTableWidgetItem *cell = m_EditOwnTags->item(row, 1);
    if (!cell)
        return;
    // The tag is the choice; the text the batch reads always shows it.
    cell->setData(Qt::UserRole, chosen);
    cell->setText(chosen);
}

void Window1::EditOwnTags_CellAction(int row, int column)
{
    if (column != 0)
        return;
    checkFreeTagNameCell(m_EditOwnTags->item(row, column), app().exifTags, app().exifGroups, app().exifShortcuts);
}
