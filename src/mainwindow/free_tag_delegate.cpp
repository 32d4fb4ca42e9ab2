#include "mainwindow/free_tag_delegate.h"

#include <QKeyEvent>
#include <QTableWidget>
#include <QTimer>

QPair<int, int> nextFreeTagCell(int row, int column, int rowCount)
{
    if (column == 0)
        return {row, 2};
    if (row + 1 < rowCount)
        return {row + 1, 0};
    return {-1, -1};
}

FreeTagDelegate::FreeTagDelegate(QTableWidget *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

bool FreeTagDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *editor = qobject_cast<QWidget *>(object);
    if (editor && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab) {
        const QModelIndex at = m_grid->currentIndex();
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        const auto [row, column] = nextFreeTagCell(at.row(), at.column(), m_grid->rowCount());
        if (row >= 0) {
            m_grid->setCurrentCell(row, column);
            if (QTableWidgetItem *cell = m_grid->item(row, column))
                m_grid->editItem(cell);
        }
        return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
