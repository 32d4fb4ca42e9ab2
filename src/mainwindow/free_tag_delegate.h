#pragma once
// Editing and drawing in the free-tag grid: Tab goes from a row's name to its value, and
// from the value to the next row's name, passing over the operator, which is chosen from
// its menu; a finished edit is reported so the name can be checked; names and values that
// begin with "?" are drawn red.

#include <QStyledItemDelegate>

class QTableWidget;

class FreeTagDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit FreeTagDelegate(QTableWidget *grid);

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

signals:
    // The user finished editing the cell and its text is stored.
    void cellEdited(int row, int column) const;

protected:
    bool eventFilter(QObject *editor, QEvent *event) override;
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QTableWidget *m_grid;
};

// The cell that Tab leads to from (row, column), or (-1, -1) after the last row's value.
QPair<int, int> nextFreeTagCell(int row, int column, int rowCount);
