#include "mainwindow/map_navigation.h"

#include "mainwindow/map_scheme.h"
#include "platform/url_opener.h"

#include <QChildEvent>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineView>

MapNavigation mapNavigationFor(const QUrl &url, bool byUser)
{
    if (isMapPageUrl(url))
        return MapNavigation::Load;
    const QString scheme = url.scheme();
    const bool web = scheme == QLatin1String("https") || scheme == QLatin1String("http");
    return web && byUser && url.isValid() && !url.host().isEmpty() ? MapNavigation::OpenInBrowser
                                                                   : MapNavigation::Refuse;
}

bool UserGesture::take(qint64 nowMs)
{
    const bool fresh = m_at >= 0 && nowMs - m_at <= kLifetimeMs;
    m_at = -1;
    return fresh;
}

namespace {
qint64 steadyNowMs() { return QDeadlineTimer::current().deadline(); }

// A press of the mouse on a link ends in a release; a focused link is followed with Return.
bool isUserActivation(const QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const Qt::MouseButton button = static_cast<const QMouseEvent *>(event)->button();
        return button == Qt::LeftButton || button == Qt::MiddleButton;
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<const QKeyEvent *>(event)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }
    return false;
}
} // namespace

MapPage::MapPage(QWebEngineView *view) : QWebEnginePage(view)
{
    // The user's input reaches the widget that the view makes for the page (and makes again
    // should the page's process restart): the view and each child it gets are watched.
    view->installEventFilter(this);
    for (QObject *child : view->children())
        child->installEventFilter(this);

    // A link that asks for a window of its own: never a window of the application.
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest &request) {
        follow(request.requestedUrl(), request.isUserInitiated());
    });
}

bool MapPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildAdded && watched == parent())
        static_cast<QChildEvent *>(event)->child()->installEventFilter(this);
    else if (isUserActivation(event))
        m_gesture.note(steadyNowMs());
    return QWebEnginePage::eventFilter(watched, event);
}

bool MapPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool)
{
    return follow(url, type == NavigationTypeLinkClicked);
}

bool MapPage::follow(const QUrl &url, bool byUser)
{
    switch (mapNavigationFor(url, byUser)) {
    case MapNavigation::Load:
        return true;
    case MapNavigation::OpenInBrowser:
        // What the engine calls a followed link may be the page's own doing: only one that
        // comes right after the user's click goes to the browser.
        if (m_gesture.take(steadyNowMs()))
            openInBrowser(url);
        return false;
    case MapNavigation::Refuse:
        break;
    }
    return false;
}
