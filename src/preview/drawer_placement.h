#pragma once
// Where a new preview window opens: at the stored point when one is set, else cascaded
// beside the main window, 20 further down and right for every preview already open.

#include <QList>
#include <QPoint>

// `stored` holds top and left (entries 0 and 1); `f` is the number of open preview
// windows, this one included, less one. Returns x (left) and y (top).
QPoint previewPosition(const QList<qint64> &stored, int f, int mainTop, int mainLeft, int mainWidth);
