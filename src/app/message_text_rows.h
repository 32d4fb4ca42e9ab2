#pragma once
// The rows that the message text's lines take: each line's count once it has been laid out,
// one row until then. The rows before any line, and the line that holds any row, are found
// in a few steps however many lines there are, so scrolling a long text stays quick.

#include <QtGlobal>

#include <algorithm>
#include <utility>
#include <vector>

class RowCounts {
public:
    void reset(qsizetype lines);
    qsizetype lines() const { return qsizetype(m_rows.size()); }
    qsizetype total() const { return prefix(lines()); }
    // The rows of the lines before `line`.
    qsizetype prefix(qsizetype line) const;
    // The line that holds `row`, and that row's place within it.
    std::pair<qsizetype, int> find(qsizetype row) const;
    bool known(qsizetype line) const { return m_rows[size_t(line)] > 0; }
    int rows(qsizetype line) const { return std::max<int>(m_rows[size_t(line)], 1); }
    void setRows(qsizetype line, int rows);

private:
    std::vector<quint16> m_rows; // 0: not laid out yet, counted as one row
    std::vector<qsizetype> m_tree; // partial sums of the counted rows (a Fenwick tree)
};
