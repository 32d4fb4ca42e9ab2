#pragma once
// Editing in the free-tag grid: Tab goes from a row's name to its value, and from the value
// to the next row's name, passing over the operator, which is chosen from its menu.

#include <QStyledItemDelegate>

class QTableWidget;

class FreeTagDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit FreeTagDelegate(QTableWidget *grid);

protected:
    bool eventFilter(QObject *editor, QEvent *event) override;

private:
    QTableWidget *m_grid;
};

// The cell that Tab leads to from (row, column), or (-1, -1) after the last row's value.
QPair<int, int> nextFreeTagCell(int row, int column, int rowCount);
