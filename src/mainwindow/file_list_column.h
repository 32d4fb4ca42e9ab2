#pragma once
// The file list's one column. The list gives all its rows one size, which keeps it quick
// with thousands of files, and Qt measures that size on a single row; the column therefore
// tells Qt the width that the longest path needs, so that the horizontal scroll bar reaches
// the end of every path, whichever row holds it.

#include <QStringList>
#include <QStyledItemDelegate>

class QListWidget;

class FileListColumn : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit FileListColumn(QListWidget *list);

    // Makes the column as wide as the widest of `paths` needs in the list's font.
    void fitTo(const QStringList &paths);
    // Widens the column, where needed, to what the widest of `paths` needs.
    void widenFor(const QStringList &paths);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int widthFor(const QStringList &paths) const;

    QListWidget *m_list;
    int m_width = 0;
};
