/*
 * Keeps each piece's height in a Fenwick tree of partial sums, so top and find take logarithmic
 * steps. reset builds the tree from guesses, setHeight replaces one height and carries the
 * difference up the tree, and the sign in m_heights tells a guess from a laid-out height.
 */
#include "app/message_text_heights.h"

#include <algorithm>
#include <bit>

namespace {
// The lowest set bit of i, the number of pieces tree node i spans; 12 gives 4.
size_t lowestBit(size_t i) { return i & (~i + 1); }
} // namespace

void LineHeights::reset(std::vector<int> guesses)
{
    m_heights = std::move(guesses);
    m_tree.assign(m_heights.size() + 1, 0);
    for (size_t i = 1; i <= m_heights.size(); ++i) {
        int &guess = m_heights[i - 1];
        // A guess below 1 counts as 1, and it is stored negated to mark it as not yet laid out; a
        // guess of 0 is stored as -1.
        guess = -std::max(guess, 1);
        m_tree[i] += -guess;
        // Linear build: each node, once complete, adds its sum to the node above it.
        if (const size_t parent = i + lowestBit(i); parent < m_tree.size())
            m_tree[parent] += m_tree[i];
    }
}

int LineHeights::height(qsizetype line) const
{
    const int counted = m_heights[size_t(line)];
    return counted < 0 ? -counted : counted;
}

qsizetype LineHeights::top(qsizetype line) const
{
    qsizetype sum = 0;
    for (size_t i = size_t(line); i > 0; i &= i - 1)
        sum += m_tree[i];
    return sum;
}

std::pair<qsizetype, int> LineHeights::find(qsizetype y) const
{
    if (m_heights.empty())
        return {0, 0};
    size_t line = 0;
    qsizetype left = std::max<qsizetype>(y, 0);
    // Takes each node whose sum still fits in what is left of y; with heights 10, 20, 30 and y 25,
    // node 2 (sum 30) is skipped and node 1 (10) taken, giving piece 1, 15 pixels in.
    for (size_t step = std::bit_floor(m_heights.size()); step > 0; step >>= 1)
        if (line + step <= m_heights.size() && m_tree[line + step] <= left) {
            line += step;
            left -= m_tree[line];
        }
    if (line >= m_heights.size()) // past the end: the last pixel row of the last piece
        return {lines() - 1, height(lines() - 1) - 1};
    return {qsizetype(line), int(left)};
}

bool LineHeights::setHeight(qsizetype line, int height)
{
    // A height below 1 counts as 1; storing it positive marks the piece known even when the count
    // does not change.
    height = std::max(height, 1);
    const qsizetype change = height - this->height(line);
    m_heights[size_t(line)] = height;
    for (size_t i = size_t(line) + 1; change != 0 && i < m_tree.size(); i += lowestBit(i))
        m_tree[i] += change;
    return change != 0;
}
