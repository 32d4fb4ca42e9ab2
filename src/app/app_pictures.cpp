/*
 * Renders SVG resources into square transparent pixmaps. Each picture has its own function-local
 * static cache, which is filled on the first successful load and returned from then on.
 */
#include "app/app_pictures.h"

#include <QPainter>
#include <QSvgRenderer>

namespace {

QPixmap load(QPixmap &cache, const char *name, int size)
{
    if (!cache.isNull())
        return cache;
    QSvgRenderer renderer(QStringLiteral(":/pictures/%1.svg").arg(QLatin1String(name)));
    // On a failed load the cache stays null, so the next call tries again.
    if (!renderer.isValid())
        return {};
    QPixmap pixmap(size, size);
    // The transparent fill keeps any area the SVG does not paint clear instead of leaving it
    // undefined.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    cache = pixmap;
    return cache;
}

} // namespace

QPixmap iconrond()
{
    static QPixmap cache;
    return load(cache, "iconrond", 128);
}

QPixmap build1()
{
    static QPixmap cache;
    return load(cache, "build1", 64);
}

QPixmap reload()
{
    static QPixmap cache;
    return load(cache, "reload", 64);
}

QPixmap iconrondklein()
{
    static QPixmap cache;
    return load(cache, "iconrondklein", 64);
}
