#pragma once
// Where a new preview window opens: at the stored point when one is set, else cascaded
// beside the main window, 20 further down and right for every preview already open. A
// window that would not fit on its screen there is moved, and shortened, into the screen.

#include <QList>
#include <QPoint>
#include <QRect>

// `stored` holds top and left (entries 0 and 1); `f` is the number of open preview
// windows, this one included, less one. Returns x (left) and y (top).
QPoint previewPosition(const QList<qint64> &stored, int f, int mainTop, int mainLeft, int mainWidth);

// The window's frame `frame` kept inside the screen's available area `available`: where it
// fits it stays as it is; else it moves left or up (right or down past the area's left or
// top edge) just far enough, and a frame larger than the area takes the area's height or
// width.
QRect keptOnScreen(const QRect &frame, const QRect &available);
