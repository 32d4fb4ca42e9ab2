#pragma once
// The message dialog's text: plain, read-only text that wraps at word boundaries and, where a
// word is wider than the line (a long path, a long version text), inside the word, so no
// part of a message is ever cut off at the side. It scrolls by rows, and only the lines in
// view (and a screenful at the end, for the scroll range) are ever laid out, so a message
// naming every file of a large batch shows as soon as a short one.

#include "app/message_text_rows.h"

#include <QAbstractScrollArea>

#include <vector>

class QTextLayout;

// `text` with each line break (carriage return, carriage return and line feed, or line feed)
// made a line feed.
QString withLineFeeds(const QString &text);

class MessageText : public QAbstractScrollArea {
public:
    explicit MessageText(QWidget *parent = nullptr);

    // The text shown: a carriage return, a line feed or both together start a new line. The
    // text is kept as given, never copied, however long it is.
    void setText(const QString &text);
    // The text shown, each line ending in a line feed.
    QString text() const { return withLineFeeds(m_text); }

    // Whether the last row of the text was in view when it was last drawn.
    bool endShown() const { return m_endShown; }
    // How many pieces have been laid out since the text was set, for measuring, drawing and
    // the scroll range alike: what showing the text has cost, which stays about a few
    // screenfuls however long the text is.
    qsizetype piecesLaidOut() const { return m_piecesLaidOut; }
    // The height of one row of text, in pixels.
    int rowHeight() const;
    // The height the text takes in a view `width` pixels wide; lines are laid out only until
    // `most` pixels are passed, so the answer for a longer text is merely more than `most`.
    int heightFor(int width, int most) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // The width lines wrap to in a view `width` pixels wide: the scroll bar's room is kept
    // whether or not it shows, so the bar appearing never rewraps the text.
    int wrapWidth(int width) const;
    QStringView piece(qsizetype index) const;
    // Lays the piece out in `layout` from the top `y`, as it is drawn; returns its rows.
    int layOut(QTextLayout &layout, qsizetype index, int width, int y) const;
    int rowsOf(qsizetype index);
    // Forgets every row count (the width or the font changed) and sets the scroll range.
    void relayout();
    void updateRange();

    QString m_text;
    std::vector<qsizetype> m_starts; // where each piece starts; the last entry ends the text
    RowCounts m_rows;
    int m_measuredWidth = -1;
    bool m_endShown = false;
    mutable qsizetype m_piecesLaidOut = 0;
};
