#include "preview/tag_list_view.h"

#include "preview/tag_list_model.h"

#include <QEvent>
#include <QHeaderView>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// A note spans its row from the first cell, which shows the note's value wrapped; every
// other cell shows its own text on one line.
class NoteDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        if (!index.data(TagListModel::NoteRole).toBool()) {
            QStyledItemDelegate::initStyleOption(option, index);
            return;
        }
        QStyledItemDelegate::initStyleOption(option, index.siblingAtColumn(1));
        option->features |= QStyleOptionViewItem::WrapText;
    }
};

} // namespace

TagListView::TagListView(QWidget *parent) : QTableView(parent), m_model(new TagListModel(this))
{
    setModel(m_model);
    setItemDelegate(new NoteDelegate(this));
    connect(m_model, &QAbstractItemModel::modelReset, this, &TagListView::fitNotes);
    // The value column takes the rest of the width as the window is resized.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &TagListView::fitNotes);
}

void TagListView::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    // Another font or style wraps the notes anew.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitNotes();
}

void TagListView::fitNotes()
{
    clearSpans();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = QRect(0, 0, columnWidth(0) + columnWidth(1), verticalHeader()->defaultSectionSize());
    for (int row = m_model->rowCount() - 1; row >= 0; --row) {
        const QModelIndex note = m_model->index(row, 0);
        if (!note.data(TagListModel::NoteRole).toBool())
            break;
        setSpan(row, 0, 1, 2);
        // The grid line takes a pixel of the row, as in the table's own row heights.
        const int height = itemDelegate()->sizeHint(option, note).height() + (showGrid() ? 1 : 0);
        verticalHeader()->resizeSection(row, std::max(verticalHeader()->defaultSectionSize(), height));
    }
}
