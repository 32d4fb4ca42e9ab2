#pragma once
// The rows of a preview window's tag list, made from the window's entries ("tag!~!value")
// as they are asked for: a listing of hundreds of thousands of lines is shown, and filtered,
// without a cell object for each row.

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

class TagListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Whether a row is a note about the listing itself (rows left out, a listing too large),
    // which the list shows whole across both columns.
    static constexpr int NoteRole = Qt::UserRole + 1;

    // The first listing: one row per entry, set off as the listing sets it off. The entries
    // from `notesFrom` on are notes about the listing.
    void showListing(const QStringList &entries, qsizetype notesFrom);
    // The entries of `entries` at `passed` (ascending positions), as the filter shows them:
    // plain, each value up to a second separator. The notes begin where the listing's did.
    void showFiltered(const QStringList &entries, const QList<qsizetype> &passed);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    qsizetype entryOfRow(int row) const;

    QStringList m_entries;
    qsizetype m_notesFrom = 0;
    bool m_filtered = false;
    QList<qsizetype> m_passed; // with m_filtered: the entry of each row
};
