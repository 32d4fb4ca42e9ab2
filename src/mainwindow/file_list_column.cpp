#include "mainwindow/file_list_column.h"

#include <QFontMetrics>
#include <QListWidget>

FileListColumn::FileListColumn(QListWidget *list)
    : QStyledItemDelegate(list), m_list(list)
{
}

void FileListColumn::fitTo(const QStringList &paths)
{
    const QFontMetrics metrics(m_list->font());
    int widest = 0;
    for (const QString &path : paths)
        widest = std::max(widest, metrics.horizontalAdvance(path));
    // Room for the row's own margins on both sides of the text.
    m_width = widest > 0 ? widest + 2 * metrics.averageCharWidth() : 0;
}

QSize FileListColumn::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // A list reset to its placeholder row has a column that just fills the list.
    if (!m_list->property("ColumnWidths").toString().endsWith(QLatin1Char('%')))
        size.setWidth(std::max(size.width(), m_width));
    return size;
}
