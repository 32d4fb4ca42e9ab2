#include "app/message_text.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>

QSizeF layOutWrapped(QTextLayout &layout, const QString &text, const QFont &font, int width)
{
    QString lines = text;
    lines.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
    layout.setText(lines);
    layout.setFont(font);
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal height = 0, widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(width, 1));
        line.setPosition(QPointF(0, height));
        height += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return {widest, height};
}

MessageText::MessageText(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true); // height follows width in layouts
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

int MessageText::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    QTextLayout layout;
    const QSizeF size = layOutWrapped(layout, text(), font(), width - m.left() - m.right());
    return static_cast<int>(std::ceil(size.height())) + m.top() + m.bottom();
}

QSize MessageText::sizeHint() const
{
    const int width = QLabel::sizeHint().width();
    return {width, heightForWidth(width)};
}

QSize MessageText::minimumSizeHint() const
{
    // Any width will do: the text wraps to it.
    const QFontMetrics metrics(font());
    return {metrics.averageCharWidth() * 4, metrics.height()};
}

void MessageText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const QRect area = contentsRect();
    QTextLayout layout;
    layOutWrapped(layout, text(), font(), area.width());
    layout.draw(&painter, area.topLeft());
}
