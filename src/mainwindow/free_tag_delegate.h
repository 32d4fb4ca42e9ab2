#pragma once
// Editing, drawing and the keyboard in the free-tag grid. While a cell is edited, Tab goes
// from a row's name to its value and from the value to the next row's name, passing over
// the operator, which is chosen from its menu (Shift+Tab goes the other way); past the last
// cell, or with Ctrl, Tab leaves the grid. While no cell is edited, Tab belongs to the
// window: it leaves the grid at once, never walking its cells. On an operator cell the keys
// that open a menu (F2, Space, Return, Alt+Down, the Menu key, Shift+F10) open the operator
// menu. A finished edit is reported so the name can be checked; names and values that begin
// with "?" are drawn red.

#include <QStyledItemDelegate>

class QTableWidget;

class FreeTagDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit FreeTagDelegate(QTableWidget *grid);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

signals:
    // The user finished editing the cell and its text is stored.
    void cellEdited(int row, int column) const;
    // Tab leads out of the grid: the window moves the focus to its next (or previous) control.
    void leaveGrid(bool forward);
    // A key asks for the operator menu of the row's operator cell.
    void operatorMenuRequested(int row);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QTableWidget *m_grid;
};

// The cell that Tab leads to from (row, column), or (-1, -1) after the last row's value.
QPair<int, int> nextFreeTagCell(int row, int column, int rowCount);
// The cell that Shift+Tab leads to from (row, column), or (-1, -1) before the first row's name.
QPair<int, int> previousFreeTagCell(int row, int column);

// What a key does in the grid: whether it is a Tab, its step forwards or backwards, and
// whether it leaves the grid whatever cell is edited (Ctrl+Tab). Alt and Meta with Tab
// belong to the desktop.
struct FreeTagTab {
    bool isTab = false;
    bool forward = true;
    bool leave = false;
};
FreeTagTab freeTagTabStep(int key, Qt::KeyboardModifiers modifiers);

// Whether a key opens the menu of the operator cell, as a mouse press on it does.
bool opensOperatorMenu(int key, Qt::KeyboardModifiers modifiers);
