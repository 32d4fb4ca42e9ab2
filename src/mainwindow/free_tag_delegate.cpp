#include "mainwindow/free_tag_delegate.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QTableWidget>
#include <limits>

QPair<int, int> nextFreeTagCell(int row, int column, int rowCount)
{
    if (column == 0)
        return {row, 2};
    if (column == 2) {
        if (row + 1 < rowCount)
            return {row + 1, 0};
        return {-1, -1}; // the last value: on out of the grid
    }
    return {row, 0};
}

QPair<int, int> previousFreeTagCell(int row, int column)
{
    if (column == 0) {
        if (row > 0)
            return {row - 1, 2};
        return {-1, -1}; // the first name: back out of the grid
    }
    return {row, 0};
}

FreeTagTab freeTagTabStep(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::AltModifier | Qt::MetaModifier))
        return {};
    const bool leave = modifiers & Qt::ControlModifier;
    // Shift+Tab comes as Backtab from the desktop, as Tab with Shift from elsewhere.
    if (key == Qt::Key_Backtab)
        return {true, false, leave};
    if (key == Qt::Key_Tab)
        return {true, !(modifiers & Qt::ShiftModifier), leave};
    return {};
}

bool opensOperatorMenu(int key, Qt::KeyboardModifiers modifiers)
{
    // The keypad's Enter comes with its own modifier.
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    switch (key) {
    case Qt::Key_F2:
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Menu:
        return held == Qt::NoModifier;
    case Qt::Key_Down:
        return held == Qt::AltModifier;
    case Qt::Key_F10:
        return held == Qt::ShiftModifier;
    default:
        return false;
    }
}

FreeTagDelegate::FreeTagDelegate(QTableWidget *grid) : QStyledItemDelegate(grid), m_grid(grid)
{
    // The grid's own Tab walk goes round its cells without end and never lets the focus go:
    // the keys are taken here instead.
    grid->setTabKeyNavigation(false);
    grid->installEventFilter(this);
}

QWidget *FreeTagDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    // A line edit keeps only 32,767 characters by default; a pasted value must arrive whole.
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setMaxLength(std::numeric_limits<int>::max());
    return editor;
}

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
    const auto *key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent *>(event) : nullptr;
    const FreeTagTab tab = key ? freeTagTabStep(key->key(), key->modifiers()) : FreeTagTab{};

    if (object == m_grid) {
        // No cell is being edited.
        const QModelIndex at = m_grid->currentIndex();
        if (key && at.isValid() && at.column() == 1 && opensOperatorMenu(key->key(), key->modifiers())) {
            emit operatorMenuRequested(at.row());
            return true;
        }
        if (!tab.isTab)
            return false;
        emit leaveGrid(tab.forward);
        return true;
    }

    auto *editor = qobject_cast<QWidget *>(object);
    if (!editor || !tab.isTab)
        return QStyledItemDelegate::eventFilter(object, event);
    const QModelIndex at = m_grid->currentIndex();
    // Ending the edit stores the text (and checks a name) and gives the focus back to the grid.
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    const auto [row, column] = tab.leave ? qMakePair(-1, -1)
        : tab.forward                    ? nextFreeTagCell(at.row(), at.column(), m_grid->rowCount())
                                         : previousFreeTagCell(at.row(), at.column());
    if (row < 0) {
        emit leaveGrid(tab.forward);
        return true;
    }
    m_grid->setCurrentCell(row, column);
    if (QTableWidgetItem *cell = m_grid->item(row, column))
        m_grid->editItem(cell);
    return true;
}
