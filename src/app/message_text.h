#pragma once
// The message dialog's text: a plain-text label that wraps at word boundaries and, where a
// word is wider than the line (a long path, a long version text), inside the word, so no
// part of a message is ever cut off at the side.

#include <QLabel>
#include <QSizeF>

class QFont;
class QTextLayout;

// Lays `text` out in `layout` for lines of `width` pixels (line feeds start new lines);
// returns the size the lines take: never wider than `width`, unless a single character is.
QSizeF layOutWrapped(QTextLayout &layout, const QString &text, const QFont &font, int width);

class MessageText : public QLabel {
public:
    explicit MessageText(QWidget *parent = nullptr);

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
