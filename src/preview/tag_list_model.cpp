/*
 * A table model over a list of "tag!~!value" entries. A model reset swaps in either the whole
 * listing or the positions the filter passed. data() maps a row to its entry and parses that entry
 * only when one of its cells is asked for, so nothing is kept for each row.
 */
#include "preview/tag_list_model.h"

#include "app/app_texts.h"
#include "preview/tag_listing.h"

#include <QBrush>
#include <QFont>

void TagListModel::showListing(const QStringList &entries, qsizetype notesFrom)
{
    beginResetModel();
    m_entries = entries;
    m_notesFrom = notesFrom;
    m_filtered = false;
    m_passed.clear();
    endResetModel();
}

void TagListModel::showFiltered(const QStringList &entries, const QList<qsizetype> &passed)
{
    beginResetModel();
    m_entries = entries;
    // m_notesFrom is left as the listing set it: passed holds positions into entries, so a note
    // still starts where it did.
    m_filtered = true;
    m_passed = passed;
    endResetModel();
}

qsizetype TagListModel::entryOfRow(int row) const
{
    // With a filter, row r shows entry m_passed[r]: with passed {3, 7}, row 1 is entry 7.
    return m_filtered ? m_passed.at(row) : row;
}

int TagListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return int(m_filtered ? m_passed.size() : m_entries.size());
}

int TagListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TagListModel::data(const QModelIndex &index, int role) const
{
    // This bound guards the at() in entryOfRow.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const qsizetype entry = entryOfRow(index.row());
    // Answered before any parsing, from the entry's position alone.
    if (role == NoteRole)
        return entry >= m_notesFrom;
    if (role != Qt::DisplayRole && role != Qt::ForegroundRole && role != Qt::FontRole)
        return {};
    const int column = index.column();
    const TagRow cells = tagRowOfEntry(m_entries.at(entry), !m_filtered);
    switch (role) {
    case Qt::DisplayRole:
        return column == 0 ? cells.tag : cells.value;
    case Qt::ForegroundRole:
        // Group headings and the file-name row stand out by colour in every listing.
        if (const std::optional<QColor> colour = tagRowColour(cells.tag))
            return QBrush(*colour);
        return {};
    case Qt::FontRole: {
        // Bold and italic apply only to the value column of the unfiltered listing.
        if (m_filtered || column == 0)
            return {};
        const TagRow listed = listedTagRow(cells.tag, cells.value);
        if (!listed.valueBold && !listed.valueItalic)
            return {};
        QFont font;
        font.setBold(listed.valueBold);
        font.setItalic(listed.valueItalic);
        return font;
    }
    default:
        return {};
    }
}

QVariant TagListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return section == 0 ? AppTexts::ltTags() : AppTexts::ltValue();
}
