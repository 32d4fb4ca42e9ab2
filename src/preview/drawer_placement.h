#pragma once
// Where a new preview window opens: at the stored point when one is set, else cascaded
// beside the main window, 20 further down and right for every preview already open. A
// window that would not fit on its screen there is moved, and shortened, into the screen,
// and the cascade goes on from that place, wrapping back to the top where the screen ends,
// so that no two previews cover each other.

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>

// `stored` holds top and left (entries 0 and 1); `f` is the number of open preview
// windows, this one included, less one. Returns x (left) and y (top).
QPoint previewPosition(const QList<qint64> &stored, int f, int mainTop, int mainLeft, int mainWidth);

// How many cascade steps a new preview takes: `f`, or none when a stored point is set
// (every preview then opens exactly there).
int previewCascadeSteps(const QList<qint64> &stored, int f);

// The window's frame `frame` kept inside the screen's available area `available`: where it
// fits it stays as it is; else it moves left or up (right or down past the area's left or
// top edge) just far enough, and a frame larger than the area takes the area's height or
// width.
QRect keptOnScreen(const QRect &frame, const QRect &available);

// The frame of a preview `steps` cascade steps on from the first one, whose frame is
// `first` (already kept on the screen). Each step is 20 down and 20 right, as beside a
// roomy screen; where no step fits at the right the steps go left instead, and a window
// that reaches the bottom is shortened, down to `leastHeight` (the frame's least height).
// A cascade that runs out of room below wraps back to the top, one step further to the
// side each time (and back to the first side place past the last): no two previews share
// a place until every place on the screen has been taken.
QRect cascadedOnScreen(const QRect &first, int steps, int leastHeight, const QRect &available);

// The window's own area inside a frame the window manager draws with `margins` (title bar
// and borders).
QRect clientInFrame(const QRect &frame, const QMargins &margins);
// The point that puts the frame `frame` in place: the frame's own corner where the window
// system takes a point as the frame's (a window not yet made, or one whose frame is known),
// else the corner of the window's own area inside it.
QPoint placementPoint(const QRect &frame, const QMargins &margins, bool pointPlacesFrame);
