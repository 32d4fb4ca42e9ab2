#include "mainwindow/map_navigation.h"

#include "mainwindow/map_scheme.h"
#include "platform/url_opener.h"

#include <QWebEngineNewWindowRequest>

MapNavigation mapNavigationFor(const QUrl &url, bool byUser)
{
    if (isMapPageUrl(url))
        return MapNavigation::Load;
    const QString scheme = url.scheme();
    const bool web = scheme == QLatin1String("https") || scheme == QLatin1String("http");
    return web && byUser && url.isValid() && !url.host().isEmpty() ? MapNavigation::OpenInBrowser
                                                                   : MapNavigation::Refuse;
}

namespace {
// Carries out a decision; true when the view may go there.
bool follow(const QUrl &url, bool byUser)
{
    switch (mapNavigationFor(url, byUser)) {
    case MapNavigation::Load:
        return true;
    case MapNavigation::OpenInBrowser:
        openInBrowser(url);
        return false;
    case MapNavigation::Refuse:
        break;
    }
    return false;
}
} // namespace

MapPage::MapPage(QObject *parent) : QWebEnginePage(parent)
{
    // A link that asks for a window of its own: never a window of the application.
    connect(this, &QWebEnginePage::newWindowRequested, this, [](QWebEngineNewWindowRequest &request) {
        follow(request.requestedUrl(), request.isUserInitiated());
    });
}

bool MapPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool)
{
    return follow(url, type == NavigationTypeLinkClicked);
}
