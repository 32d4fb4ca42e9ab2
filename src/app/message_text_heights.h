#pragma once
// The heights of the message text's pieces, in pixels: each piece's own once it has been laid
// out, a guess until then. The height above any piece, and the piece that holds any pixel row,
// are found in a few steps however many pieces there are, so scrolling a long text stays quick.

#include <QtGlobal>

#include <utility>
#include <vector>

class LineHeights {
public:
    // `guesses` holds a height for each piece, counted until the piece is laid out.
    void reset(std::vector<int> guesses);
    qsizetype lines() const { return qsizetype(m_heights.size()); }
    qsizetype total() const { return top(lines()); }
    // The height of the pieces before `line`.
    qsizetype top(qsizetype line) const;
    // The piece that holds pixel row `y`, and how far into it `y` lies.
    std::pair<qsizetype, int> find(qsizetype y) const;
    bool known(qsizetype line) const { return m_heights[size_t(line)] > 0; }
    int height(qsizetype line) const;
    // Records a laid-out piece's height; returns whether that changes what was counted.
    bool setHeight(qsizetype line, int height);

private:
    std::vector<int> m_heights; // a guess is kept negated until the piece is laid out
    std::vector<qsizetype> m_tree; // partial sums of the counted heights (a Fenwick tree)
};
