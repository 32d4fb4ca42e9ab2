#include "mainwindow/free_tag_delegate.h"

#include <QKeyEvent>
#include <QPalette>
#include <QTableWidget>

QPair<int, int> nextFreeTagCell(int row, int column, int rowCount)
{
    if (column == 0)
        return {row, 2};
    if (column == 2) {
        if (row + 1 < rowCount)
            return {row + 1, 0};
        return {-1, -1}; // the last value: the edit just ends
    }
    return {row, 0};
}

FreeTagDelegate::FreeTagDelegate(QTableWidget *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

void FreeTagDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    QStyledItemDelegate::setModelData(editor, model, index);
    emit cellEdited(index.row(), index.column());
}

void FreeTagDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // A name ExifTool cannot write (and any value that looks like one) stands out in red,
    // in the selected row too; other texts keep the palette's colours.
    if (index.column() != 1 && option->text.startsWith(QLatin1Char('?'))) {
        const QColor red(0xFF, 0x00, 0x00);
        option->palette.setColor(QPalette::Text, red);
        option->palette.setColor(QPalette::HighlightedText, red);
    }
}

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
