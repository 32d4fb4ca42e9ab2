#include "preview/drawer_placement.h"

#include <algorithm>

QPoint previewPosition(const QList<qint64> &stored, int f, int mainTop, int mainLeft, int mainWidth)
{
    const qint64 top = stored.value(0), left = stored.value(1);
    if (top != 0 || left != 0)
        return QPoint(int(left), int(top));
    return QPoint(mainLeft + mainWidth + 10 + 20 * f, mainTop + 20 * f);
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
