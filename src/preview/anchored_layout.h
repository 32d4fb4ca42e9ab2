#pragma once
// Controls placed at fixed points that keep their distance to the window edges they are
// locked to when the window is resized: locked left and right a control grows with the
// width, locked right only it moves with the right edge; the same for top and bottom.

#include <QHash>
#include <QRect>
#include <QSize>

class QWidget;

enum Lock { LockLeft = 1, LockTop = 2, LockRight = 4, LockBottom = 8 };

// A control's distances to the four edges and its size, taken when it was last placed.
struct Anchor {
    int locks = LockLeft | LockTop;
    int left = 0, top = 0, right = 0, bottom = 0; // distances to the edges
    int width = 0, height = 0;
};

// The anchor of `rect` placed in an area of size `area`.
Anchor anchorOf(const QRect &rect, QSize area, int locks);
// The rectangle an anchored control takes in an area of size `area`.
QRect anchoredRect(const Anchor &anchor, QSize area);

// Keeps the anchors of a window's controls and applies them.
class AnchoredLayout {
public:
    // Places `widget` at `rect` in an area of size `area` and remembers its anchor.
    void place(QWidget *widget, const QRect &rect, QSize area, int locks);
    // Changes one control's rectangle, keeping its locks.
    void move(QWidget *widget, const QRect &rect, QSize area);
    // Lays every control out for an area of size `area`.
    void apply(QSize area) const;

private:
    QHash<QWidget *, Anchor> m_anchors;
};
