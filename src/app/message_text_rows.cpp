/*
 * Counts the rows each line of the message text takes, in a Fenwick tree of partial sums. reset
 * counts every line as one row, setRows records a laid-out line's count, prefix sums the rows
 * before a line, and find maps a row back to its line in logarithmic steps.
 */
#include "app/message_text_rows.h"

#include <bit>
#include <limits>

namespace {
int counted(int rows) { return std::max(rows, 1); }
} // namespace

void RowCounts::reset(qsizetype lines)
{
    m_rows.assign(size_t(lines), 0);
    m_tree.clear();
    m_tree.reserve(size_t(lines) + 1);
    m_tree.push_back(0);
    for (size_t i = 1; i <= size_t(lines); ++i)
        m_tree.push_back(qsizetype(i & (~i + 1))); // one row for each line the node covers
}

qsizetype RowCounts::prefix(qsizetype line) const
{
    qsizetype sum = 0;
    for (size_t i = size_t(line); i > 0; i &= i - 1)
        sum += m_tree[i];
    return sum;
}

std::pair<qsizetype, int> RowCounts::find(qsizetype row) const
{
    size_t line = 0;
    qsizetype left = row;
    // Takes each node whose row sum still fits in what is left; a row past every line answers the
    // last line's last row.
    for (size_t step = std::bit_floor(m_rows.size()); step > 0; step >>= 1)
        if (line + step <= m_rows.size() && m_tree[line + step] <= left) {
            line += step;
            left -= m_tree[line];
        }
    if (line >= m_rows.size()) // past the end: the last row of the last line
        return {lines() - 1, counted(m_rows.back()) - 1};
    return {qsizetype(line), int(left)};
}

void RowCounts::setRows(qsizetype line, int rows)
{
    // At least one row, so a line never counts as none, and at most what a quint16 in m_rows can
    // hold.
    rows = std::clamp(rows, 1, int(std::numeric_limits<quint16>::max())); // a piece holds far fewer
    const qsizetype change = rows - counted(m_rows[size_t(line)]);
    m_rows[size_t(line)] = quint16(rows);
    for (size_t i = size_t(line) + 1; change != 0 && i < m_tree.size(); i += i & (~i + 1))
        m_tree[i] += change;
}
