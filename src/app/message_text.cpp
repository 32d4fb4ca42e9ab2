#include "app/message_text.h"

#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <limits>

namespace {
// A line longer than this is laid out in pieces of this many characters, each starting a row:
// a single line of any length then costs no more to show than a few rows of it.
constexpr qsizetype kLongestPiece = 1024;
} // namespace

QString withLineFeeds(const QString &text)
{
    if (!text.contains(QLatin1Char('\r')))
        return text;
    QString lines(text.size(), Qt::Uninitialized);
    QChar *to = lines.data();
    for (const QChar *from = text.cbegin(), *end = text.cend(); from != end; ++from) {
        if (*from != QLatin1Char('\r')) {
            *to++ = *from;
            continue;
        }
        *to++ = QLatin1Char('\n');
        if (from + 1 != end && from[1] == QLatin1Char('\n'))
            ++from;
    }
    lines.truncate(to - lines.constData());
    return lines;
}

MessageText::MessageText(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // It reads as the window's own text, on the window's background, not as a field to edit.
    viewport()->setAutoFillBackground(false);
    setText(QString());
}

void MessageText::setText(const QString &text)
{
    m_text = text;
    m_piecesLaidOut = 0;
    const QStringView all(m_text);
    // Room for lines of a usual length at once: growing the list step by step would cost as
    // much again for a long text.
    m_starts.clear();
    m_starts.reserve(size_t(all.size() / 32 + 2));
    const auto next = [&all](QChar what, qsizetype from) {
        const qsizetype at = all.indexOf(what, from);
        return at < 0 ? all.size() : at;
    };
    qsizetype returnAt = next(QLatin1Char('\r'), 0), feedAt = next(QLatin1Char('\n'), 0);
    for (qsizetype start = 0;;) {
        const qsizetype end = std::min(returnAt, feedAt);
        for (qsizetype at = start;;) {
            m_starts.push_back(at);
            if (end - at <= kLongestPiece)
                break;
            at += kLongestPiece;
            if (all[at].isLowSurrogate()) // never split a character
                --at;
        }
        if (end == all.size())
            break;
        start = end + 1;
        if (end == returnAt && start < all.size() && all[start] == QLatin1Char('\n'))
            ++start; // a carriage return and a line feed end one line
        if (returnAt < start)
            returnAt = next(QLatin1Char('\r'), start);
        if (feedAt < start)
            feedAt = next(QLatin1Char('\n'), start);
    }
    m_starts.push_back(m_text.size());
    relayout();
    verticalScrollBar()->setValue(0);
}

QStringView MessageText::piece(qsizetype index) const
{
    // A piece holds one line, or part of a long one, and the line's break.
    const qsizetype start = m_starts[size_t(index)];
    qsizetype end = m_starts[size_t(index) + 1];
    for (const QLatin1Char lineBreak : {QLatin1Char('\n'), QLatin1Char('\r')})
        if (end > start && m_text.at(end - 1) == lineBreak)
            --end;
    return QStringView(m_text).mid(start, end - start);
}

int MessageText::rowHeight() const { return std::max(fontMetrics().lineSpacing(), 1); }

int MessageText::wrapWidth(int width) const
{
    return std::max(width - verticalScrollBar()->sizeHint().width(), 1);
}

int MessageText::layOut(QTextLayout &layout, qsizetype index, int width, int y) const
{
    ++m_piecesLaidOut;
    layout.setText(piece(index).toString());
    layout.setFont(font());
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    // A word longer than the row wraps inside itself rather than running off the side.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const int height = rowHeight();
    int rows = 0;
    layout.beginLayout();
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        row.setLineWidth(width);
        row.setPosition(QPointF(0, y + rows * height));
        ++rows;
    }
    layout.endLayout();
    return std::max(rows, 1); // an empty line is a row too
}

int MessageText::rowsOf(qsizetype index)
{
    if (!m_rows.known(index)) {
        QTextLayout layout;
        m_rows.setRows(index, layOut(layout, index, m_measuredWidth, 0));
    }
    return m_rows.rows(index);
}

int MessageText::heightFor(int width, int most) const
{
    const int wrap = wrapWidth(width);
    const int height = rowHeight();
    qsizetype rows = 0;
    for (qsizetype i = 0; i < m_rows.lines() && rows * height <= most; ++i) {
        QTextLayout layout;
        rows += layOut(layout, i, wrap, 0);
    }
    return int(std::min<qsizetype>(rows * height, std::numeric_limits<int>::max()));
}

void MessageText::relayout()
{
    m_measuredWidth = wrapWidth(contentsRect().width());
    m_rows.reset(qsizetype(m_starts.size()) - 1);
    updateRange();
    viewport()->update();
}

void MessageText::updateRange()
{
    const int visible = std::max(viewport()->height() / rowHeight(), 1);
    // The last screenful is laid out, so that the end of the range shows the text's end.
    qsizetype covered = 0;
    for (qsizetype i = m_rows.lines() - 1; i >= 0 && covered < visible; --i)
        covered += rowsOf(i);
    QScrollBar *bar = verticalScrollBar();
    bar->setSingleStep(1);
    bar->setPageStep(visible);
    bar->setRange(0, int(std::clamp<qsizetype>(m_rows.total() - visible, 0, std::numeric_limits<int>::max())));
}

void MessageText::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::WindowText));
    const int height = rowHeight();
    const qsizetype rowsBefore = m_rows.total();
    auto [index, row] = m_rows.find(verticalScrollBar()->value());
    int y = -row * height;
    for (; index < m_rows.lines() && y < viewport()->height(); ++index) {
        QTextLayout layout;
        const int rows = layOut(layout, index, m_measuredWidth, y);
        layout.draw(&painter, QPointF(0, 0));
        m_rows.setRows(index, rows);
        y += rows * height;
    }
    m_endShown = index == m_rows.lines() && y <= viewport()->height();
    // Lines laid out for the first time may take more rows than they were counted for.
    if (m_rows.total() != rowsBefore)
        updateRange();
}

void MessageText::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (wrapWidth(contentsRect().width()) != m_measuredWidth)
        relayout();
    else
        updateRange();
}

void MessageText::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        relayout();
}

void MessageText::scrollContentsBy(int, int) { viewport()->update(); }
