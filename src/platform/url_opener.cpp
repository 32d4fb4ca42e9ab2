#include "platform/url_opener.h"

#include <QDesktopServices>
#include <QGuiApplication>

QList<QUrl> &urlsOpened()
{
    static QList<QUrl> urls;
    return urls;
}

void openInBrowser(const QUrl &url)
{
    if (urlsOpened().size() >= 100)
        urlsOpened().removeFirst();
    urlsOpened().append(url);
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        QDesktopServices::openUrl(url);
}
