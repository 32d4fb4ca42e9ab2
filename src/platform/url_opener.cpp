/*
 * Records every address asked for, then opens it through the desktop services; under the offscreen
 * platform it opens nothing and returns the flag tests set.
 */
#include "platform/url_opener.h"

#include <QDesktopServices>
#include <QGuiApplication>

namespace {
bool &headlessBrowserFound()
{
    static bool found = true;
    return found;
}
} // namespace

QList<QUrl> &urlsOpened()
{
    static QList<QUrl> urls;
    return urls;
}

void setBrowserFoundForTesting(bool found) { headlessBrowserFound() = found; }

bool openInBrowser(const QUrl &url)
{
    // Only the last 100 addresses are kept: the oldest goes before the newest is added.
    if (urlsOpened().size() >= 100)
        urlsOpened().removeFirst();
    urlsOpened().append(url);
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return headlessBrowserFound();
    return QDesktopServices::openUrl(url);
}
