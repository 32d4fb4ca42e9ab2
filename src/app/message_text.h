#pragma once
// The message dialog's text: plain, read-only text that wraps at word boundaries and, where a
// word is wider than the row (a long path, a long version text), inside the word, so no part
// of a message is ever cut off at the side. Each row is as tall as its own line, so a line whose
// characters come from a taller font (Chinese, emoji) keeps its room. It scrolls by pixels, and
// only the pieces in view (and a screenful at the end, for the scroll range) are ever laid out,
// so a message naming every file of a large batch shows as soon as a short one. The whole text
// can be copied (Ctrl+C in the dialog, or the context menu), and assistive technology reads it.

#include "app/message_text_heights.h"

#include <QAbstractScrollArea>

#include <memory>
#include <vector>

class QTextLayout;

// `text` with each line break (carriage return, carriage return and line feed, or line feed)
// made a line feed.
QString withLineFeeds(const QString &text);

class MessageText : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit MessageText(QWidget *parent = nullptr);
    ~MessageText() override;

    // The text shown: a carriage return, a line feed or both together start a new line. The
    // text is kept as given, never copied, however long it is.
    void setText(const QString &text);
    // The text shown, each line ending in a line feed; made once, when it is first asked for.
    QString text() const;
    // Puts the whole text on the clipboard, as plain text.
    void copyAll() const;
    // Opens the text's context menu (Copy) at `globalPos`, as a right click there does.
    void showContextMenu(QPoint globalPos);

    // Whether the last row of the text was in view when it was last drawn.
    bool endShown() const { return m_endShown; }
    // The height of a row of text in the view's font, in pixels; a row of characters from a
    // taller font is taller.
    int rowHeight() const;
    // The height the text takes in a view `width` pixels wide; lines are laid out only until
    // `most` pixels are passed, so the answer for a longer text is merely more than `most`.
    int heightFor(int width, int most) const;

    // Where the character at `offset` of text() is drawn, in the viewport's coordinates; an
    // empty rectangle when it is not in view.
    QRect characterRect(qsizetype offset) const;
    // The offset in text() of the character drawn at `point` (the viewport's coordinates), or
    // -1 when no text is drawn there.
    qsizetype offsetAt(QPoint point) const;
    // Scrolls so that the row holding the character at `offset` of text() is at the top.
    void showOffset(qsizetype offset);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // A piece in view, laid out for drawing.
    struct LaidOutPiece {
        qsizetype index = 0;
        std::unique_ptr<QTextLayout> layout;
    };

    // The width lines wrap to in a view `width` pixels wide: the scroll bar's room is kept
    // whether or not it shows, so the bar appearing never rewraps the text.
    int wrapWidth(int width) const;
    QStringView piece(qsizetype index) const;
    // Where piece `index` starts in text(), and the piece that holds text()'s `offset`.
    qsizetype shownStart(qsizetype index) const;
    qsizetype pieceHolding(qsizetype offset) const;
    // Lays the piece out `width` pixels wide, each row below the last by its own height;
    // returns the piece's height.
    int layOut(QTextLayout &layout, qsizetype index, int width) const;
    // The piece's height, laying it out when it has not been.
    int heightOf(qsizetype index);
    const LaidOutPiece *inView(qsizetype index) const;
    // Forgets every height (the width, the font or the text changed), then lays out the view
    // and sets the scroll range.
    void relayout();
    // Lays out the pieces the scroll position shows, keeping those laid out already; returns
    // whether a height changed from what was counted.
    bool layOutView();
    void updateRange();

    QString m_text;
    mutable QString m_shown; // text(), once asked for
    mutable bool m_shownMade = false;
    std::vector<qsizetype> m_starts; // where each piece starts; the last entry ends the text
    bool m_crLf = false; // a line ends in two characters, so text() is shorter
    mutable std::vector<qsizetype> m_shownStarts; // where each piece starts in text(), once asked for
    LineHeights m_heights;
    std::vector<LaidOutPiece> m_view;
    int m_wrapWidth = -1;
    bool m_settingRange = false;
    bool m_endShown = false;
};
