/*
 * Computes and applies edge-anchored rectangles. anchorOf records a control's distances to all
 * four edges of an area, and anchoredRect rebuilds the rectangle for a new area size from the
 * locks. AnchoredLayout keeps one Anchor per widget, so apply can lay all of them out again after
 * a resize.
 */
#include "preview/anchored_layout.h"

#include <QWidget>

Anchor anchorOf(const QRect &rect, QSize area, int locks)
{
    Anchor a;
    a.locks = locks;
    a.left = rect.x();
    a.top = rect.y();
    a.width = rect.width();
    a.height = rect.height();
    a.right = area.width() - rect.x() - rect.width();
    a.bottom = area.height() - rect.y() - rect.height();
    return a;
}

QRect anchoredRect(const Anchor &a, QSize area)
{
    int x = a.left, w = a.width, y = a.top, h = a.height;
    // Example: a control locked left and right, with left 10 and right 20, is 270 wide in an area
    // 300 wide and 370 wide in one 400 wide.
    if ((a.locks & LockLeft) && (a.locks & LockRight))
        w = area.width() - a.left - a.right;
    else if (a.locks & LockRight)
        x = area.width() - a.right - a.width;
    if ((a.locks & LockTop) && (a.locks & LockBottom))
        h = area.height() - a.top - a.bottom;
    else if (a.locks & LockBottom)
        y = area.height() - a.bottom - a.height;
    return QRect(x, y, w, h);
}

void AnchoredLayout::place(QWidget *widget, const QRect &rect, QSize area, int locks)
{
    m_anchors.insert(widget, anchorOf(rect, area, locks));
    widget->setGeometry(rect);
}

void AnchoredLayout::move(QWidget *widget, const QRect &rect, QSize area)
{
    // A widget never placed gets a default Anchor, so it takes the left and top locks.
    place(widget, rect, area, m_anchors.value(widget).locks);
}

void AnchoredLayout::apply(QSize area) const
{
    for (auto it = m_anchors.begin(); it != m_anchors.end(); ++it)
        it.key()->setGeometry(anchoredRect(it.value(), area));
}
