#include "preview/drawer_placement.h"

QPoint previewPosition(const QList<qint64> &stored, int f, int mainTop, int mainLeft, int mainWidth)
{
    const qint64 top = stored.value(0), left = stored.value(1);
    if (top != 0 || left != 0)
        return QPoint(int(left), int(top));
    return QPoint(mainLeft + mainWidth + 10 + 20 * f, mainTop + 20 * f);
}
