#include "preview/drawer_placement.h"

#include <algorithm>

namespace {
constexpr int kCascadeStep = 20;

bool hasStoredPoint(const QList<qint64> &stored)
{
    return stored.value(0) != 0 || stored.value(1) != 0;
}
} // namespace

QPoint previewPosition(const QList<qint64> &stored, int f, int mainTop, int mainLeft, int mainWidth)
{
    if (hasStoredPoint(stored))
        return QPoint(int(stored.value(1)), int(stored.value(0)));
    return QPoint(mainLeft + mainWidth + 10 + kCascadeStep * f, mainTop + kCascadeStep * f);
}

int previewCascadeSteps(const QList<qint64> &stored, int f)
{
    return hasStoredPoint(stored) ? 0 : std::max(f, 0);
}

namespace {

// One side of the frame: its start and length kept inside the area's.
void keepInside(int &start, int &length, int areaStart, int areaLength)
{
    length = std::min(length, areaLength);
    start = std::clamp(start, areaStart, areaStart + areaLength - length);
}

} // namespace

QRect keptOnScreen(const QRect &frame, const QRect &available)
{
    if (available.isEmpty() || available.contains(frame))
        return frame;
    int left = frame.x(), width = frame.width(), top = frame.y(), height = frame.height();
    keepInside(left, width, available.x(), available.width());
    keepInside(top, height, available.y(), available.height());
    return QRect(left, top, width, height);
}

QRect cascadedOnScreen(const QRect &first, int steps, int leastHeight, const QRect &available)
{
    steps = std::max(steps, 0);
    if (steps == 0 || available.isEmpty())
        return first.translated(kCascadeStep * steps, kCascadeStep * steps);
    const int areaRight = available.x() + available.width(), areaBottom = available.y() + available.height();
    // The places a step can take: to the right while a step fits there, else to the left;
    // down as long as the window keeps its least height above the screen's bottom. Past the
    // lowest place the cascade starts again at the top, one step further to the side each
    // time, and past the last place at the side it starts again there: every place is taken
    // once before any is taken twice.
    const int rightRoom = areaRight - (first.x() + first.width());
    const bool toTheRight = rightRoom >= kCascadeStep;
    const int sideRoom = toTheRight ? rightRoom : first.x() - available.x();
    const int across = std::max(sideRoom, 0) / kCascadeStep + 1;
    const int leastFrameHeight = std::min(leastHeight, first.height());
    const int down = std::max(areaBottom - first.y() - leastFrameHeight, 0) / kCascadeStep + 1;
    const int row = steps % down, wraps = steps / down;
    const int dx = kCascadeStep * ((row + wraps) % across), dy = kCascadeStep * row;
    QRect frame = first.translated(toTheRight ? dx : -dx, dy);
    if (frame.y() + frame.height() > areaBottom)
        frame.setHeight(std::max(leastFrameHeight, areaBottom - frame.y()));
    return keptOnScreen(frame, available);
}

QRect clientInFrame(const QRect &frame, const QMargins &margins)
{
    return frame.marginsRemoved(margins);
}

QPoint placementPoint(const QRect &frame, const QMargins &margins, bool pointPlacesFrame)
{
    return pointPlacesFrame ? frame.topLeft() : clientInFrame(frame, margins).topLeft();
}
