#include "app/message_text.h"

#include "app/menu_bar.h"
#include "app/message_text_accessible.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <limits>

namespace {
// A line longer than this is laid out in stretches of at most this many characters, each
// ending at a word where there is one: a line of any length then costs no more to show than
// the few stretches in view. It is longer than any path, so a path's line wraps in one piece.
constexpr qsizetype kLongestPiece = 4096;

// Where the stretch of `line` that starts at `from` ends when more than kLongestPiece
// characters follow: after the last word that fits, or, in a stretch without a place to break
// in its second half, after its last whole character.
qsizetype stretchEnd(QStringView line, qsizetype from)
{
    const QStringView room = line.mid(from, kLongestPiece + 1);
    for (const auto kind : {QTextBoundaryFinder::Line, QTextBoundaryFinder::Grapheme}) {
        QTextBoundaryFinder boundaries(kind, room);
        boundaries.setPosition(kLongestPiece);
        const qsizetype at = boundaries.isAtBoundary() ? kLongestPiece : boundaries.toPreviousBoundary();
        if (at > (kind == QTextBoundaryFinder::Line ? kLongestPiece / 2 : 0))
            return from + at;
    }
    return from + kLongestPiece;
}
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
    installMessageTextAccessibility();
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // It reads as the window's own text, on the window's background, not as a field to edit.
    viewport()->setAutoFillBackground(false);
    setText(QString());
}

MessageText::~MessageText() = default;

void MessageText::setText(const QString &text)
{
    m_text = text;
    m_shown.clear();
    m_shownMade = false;
    m_shownStarts.clear();
    m_crLf = false;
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
            at = stretchEnd(all.first(end), at);
        }
        if (end == all.size())
            break;
        start = end + 1;
        if (end == returnAt && start < all.size() && all[start] == QLatin1Char('\n')) {
            ++start; // a carriage return and a line feed end one line
            m_crLf = true;
        }
        if (returnAt < start)
            returnAt = next(QLatin1Char('\r'), start);
        if (feedAt < start)
            feedAt = next(QLatin1Char('\n'), start);
    }
    m_starts.push_back(m_text.size());
    {
        // The old text's heights are gone: nothing is laid out before they are counted anew.
        const QSignalBlocker quiet(verticalScrollBar());
        verticalScrollBar()->setValue(0);
    }
    relayout();
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

QString MessageText::text() const
{
    if (!m_shownMade) {
        m_shown = withLineFeeds(m_text);
        m_shownMade = true;
    }
    return m_shown;
}

void MessageText::copyAll() const { QGuiApplication::clipboard()->setText(text()); }

QStringView MessageText::piece(qsizetype index) const
{
    // A piece holds one line, or a stretch of a long one, and the line's break.
    const qsizetype start = m_starts[size_t(index)];
    qsizetype end = m_starts[size_t(index) + 1];
    for (const QLatin1Char lineBreak : {QLatin1Char('\n'), QLatin1Char('\r')})
        if (end > start && m_text.at(end - 1) == lineBreak)
            --end;
    return QStringView(m_text).mid(start, end - start);
}

qsizetype MessageText::shownStart(qsizetype index) const
{
    if (!m_crLf)
        return m_starts[size_t(index)];
    if (m_shownStarts.empty()) {
        // Each carriage return and line feed before a piece is one character in text().
        m_shownStarts.reserve(m_starts.size());
        qsizetype pairs = 0;
        for (size_t i = 0; i < m_starts.size(); ++i) {
            const qsizetype start = m_starts[i];
            if (start >= 2 && m_text.at(start - 2) == QLatin1Char('\r') && m_text.at(start - 1) == QLatin1Char('\n'))
                ++pairs;
            m_shownStarts.push_back(start - pairs);
        }
    }
    return m_shownStarts[size_t(index)];
}

qsizetype MessageText::pieceHolding(qsizetype offset) const
{
    qsizetype first = 0, last = qsizetype(m_starts.size()) - 2; // the last piece
    while (first < last) {
        const qsizetype middle = first + (last - first + 1) / 2;
        if (shownStart(middle) <= offset)
            first = middle;
        else
            last = middle - 1;
    }
    return first;
}

int MessageText::rowHeight() const { return std::max(fontMetrics().lineSpacing(), 1); }

int MessageText::wrapWidth(int width) const
{
    return std::max(width - verticalScrollBar()->sizeHint().width(), 1);
}

int MessageText::layOut(QTextLayout &layout, qsizetype index, int width) const
{
    layout.setText(piece(index).toString());
    layout.setFont(font());
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    // A word longer than the row wraps inside itself rather than running off the side.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true); // drawn again while it stays in view
    int height = 0;
    layout.beginLayout();
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        row.setLeadingIncluded(true);
        row.setLineWidth(width);
        row.setPosition(QPointF(0, height));
        height += qCeil(row.height());
    }
    layout.endLayout();
    return std::max(height, 1);
}

int MessageText::heightOf(qsizetype index)
{
    if (!m_heights.known(index)) {
        QTextLayout layout;
        m_heights.setHeight(index, layOut(layout, index, m_wrapWidth));
    }
    return m_heights.height(index);
}

int MessageText::heightFor(int width, int most) const
{
    const int wrap = wrapWidth(width);
    qsizetype height = 0;
    for (qsizetype i = 0; i < m_heights.lines() && height <= most; ++i) {
        if (wrap == m_wrapWidth && m_heights.known(i)) {
            height += m_heights.height(i);
            continue;
        }
        QTextLayout layout;
        height += layOut(layout, i, wrap);
    }
    return int(std::min<qsizetype>(height, std::numeric_limits<int>::max()));
}

const MessageText::LaidOutPiece *MessageText::inView(qsizetype index) const
{
    for (const LaidOutPiece &laid : m_view)
        if (laid.index == index)
            return &laid;
    return nullptr;
}

void MessageText::relayout()
{
    m_wrapWidth = wrapWidth(contentsRect().width());
    m_view.clear();
    // Until a piece is laid out it counts as the rows its characters would take at an average
    // width, so the scroll bar is about right from the start.
    const qsizetype perRow = std::max(m_wrapWidth / std::max(fontMetrics().averageCharWidth(), 1), 1);
    const int row = rowHeight();
    std::vector<int> guesses(m_starts.size() - 1);
    for (size_t i = 0; i < guesses.size(); ++i) {
        const qsizetype characters = m_starts[i + 1] - m_starts[i];
        guesses[i] = int(std::min<qsizetype>(1 + std::max<qsizetype>(characters - 1, 0) / perRow, kLongestPiece)) * row;
    }
    m_heights.reset(std::move(guesses));
    layOutView();
    updateRange();
    viewport()->update();
}

bool MessageText::layOutView()
{
    const qsizetype value = verticalScrollBar()->value();
    const qsizetype bottom = value + viewport()->height();
    std::vector<LaidOutPiece> view;
    bool changed = false;
    qsizetype index = m_heights.find(value).first;
    for (qsizetype top = m_heights.top(index); index < m_heights.lines() && (view.empty() || top < bottom); ++index) {
        LaidOutPiece laid{index, nullptr};
        for (LaidOutPiece &kept : m_view)
            if (kept.index == index)
                laid.layout = std::move(kept.layout);
        if (!laid.layout) {
            laid.layout = std::make_unique<QTextLayout>();
            changed |= m_heights.setHeight(index, layOut(*laid.layout, index, m_wrapWidth));
        }
        top += m_heights.height(index);
        view.push_back(std::move(laid));
    }
    m_view = std::move(view);
    return changed;
}

void MessageText::updateRange()
{
    QScrollBar *bar = verticalScrollBar();
    const int visible = std::max(viewport()->height(), 1);
    m_settingRange = true;
    for (int round = 0; round < 4; ++round) {
        // The last screenful is laid out, so that the end of the range shows the text's end.
        qsizetype covered = 0;
        for (qsizetype i = m_heights.lines() - 1; i >= 0 && covered < visible; --i)
            covered += heightOf(i);
        const qsizetype total = m_heights.total();
        bar->setSingleStep(rowHeight());
        bar->setPageStep(visible);
        bar->setRange(0, int(std::clamp<qsizetype>(total - visible, 0, std::numeric_limits<int>::max())));
        // Setting the range may have moved the view, which lays out pieces whose heights
        // were guessed: then the range is set again.
        if (m_heights.total() == total)
            break;
    }
    m_settingRange = false;
}

void MessageText::paintEvent(QPaintEvent *)
{
    const qsizetype value = verticalScrollBar()->value();
    if (m_view.empty() || m_view.front().index != m_heights.find(value).first)
        layOutView();
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::WindowText));
    qsizetype top = m_view.empty() ? 0 : m_heights.top(m_view.front().index) - value;
    for (const LaidOutPiece &laid : m_view) {
        laid.layout->draw(&painter, QPointF(0, qreal(top)));
        top += m_heights.height(laid.index);
    }
    m_endShown = !m_view.empty() && m_view.back().index == m_heights.lines() - 1 && top <= viewport()->height();
}

QRect MessageText::characterRect(qsizetype offset) const
{
    const qsizetype index = pieceHolding(offset);
    const LaidOutPiece *laid = inView(index);
    if (!laid)
        return {};
    const int at = int(std::clamp<qsizetype>(offset - shownStart(index), 0, laid->layout->text().size()));
    const QTextLine row = laid->layout->lineForTextPosition(at);
    if (!row.isValid())
        return {};
    const qreal left = row.cursorToX(at);
    const qreal right = at < row.textStart() + row.textLength() ? row.cursorToX(at + 1) : left;
    const qreal top = qreal(m_heights.top(index) - verticalScrollBar()->value()) + row.y();
    return QRectF(QPointF(std::min(left, right), top), QPointF(std::max(left, right), top + row.height())).toAlignedRect();
}

qsizetype MessageText::offsetAt(QPoint point) const
{
    for (const LaidOutPiece &laid : m_view) {
        const qsizetype top = m_heights.top(laid.index) - verticalScrollBar()->value();
        const qreal y = qreal(point.y() - top);
        for (int i = 0; i < laid.layout->lineCount(); ++i) {
            const QTextLine row = laid.layout->lineAt(i);
            if (y >= row.y() && y < row.y() + row.height())
                return shownStart(laid.index) + row.xToCursor(point.x());
        }
    }
    return -1;
}

void MessageText::showOffset(qsizetype offset)
{
    const qsizetype index = pieceHolding(offset);
    QScrollBar *bar = verticalScrollBar();
    const auto clamped = [](qsizetype y) { return int(std::clamp<qsizetype>(y, 0, std::numeric_limits<int>::max())); };
    bar->setValue(clamped(m_heights.top(index)));
    // Now laid out, the piece tells which of its rows holds the character.
    if (const LaidOutPiece *laid = inView(index)) {
        const int at = int(std::clamp<qsizetype>(offset - shownStart(index), 0, laid->layout->text().size()));
        if (const QTextLine row = laid->layout->lineForTextPosition(at); row.isValid())
            bar->setValue(clamped(m_heights.top(index) + qsizetype(row.y())));
    }
}

void MessageText::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (wrapWidth(contentsRect().width()) != m_wrapWidth) {
        relayout();
        return;
    }
    layOutView();
    updateRange();
}

void MessageText::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        relayout();
}

void MessageText::scrollContentsBy(int, int)
{
    if (layOutView() && !m_settingRange)
        updateRange();
    viewport()->update();
}

void MessageText::contextMenuEvent(QContextMenuEvent *event)
{
    showContextMenu(event->globalPos());
    event->accept();
}

void MessageText::showContextMenu(QPoint globalPos)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The same words as the Edit menu's item.
    const QAction *editCopy = MenuBar1::item(QStringLiteral("EditCopy"));
    QAction *copy = menu->addAction(editCopy ? editCopy->text() : QStringLiteral("&Copy"), this, &MessageText::copyAll);
    copy->setShortcut(QKeySequence::Copy);
    menu->popup(globalPos);
}
