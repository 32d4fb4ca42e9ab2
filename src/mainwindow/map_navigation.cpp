#include "mainwindow/map_navigation.h"

#include "app/page_in_browser.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

MapNavigation mapNavigationFor(const QUrl &url, const QUrl &page, bool mainFrame, bool linkFollowed)
{
    if (!mainFrame)
        return MapNavigation::Refuse;
    if (!page.isEmpty() && url.adjusted(QUrl::RemoveFragment) == page.adjusted(QUrl::RemoveFragment))
        return MapNavigation::Load;
    const QString scheme = url.scheme();
    const bool web = scheme == QLatin1String("https") || scheme == QLatin1String("http");
    return web && linkFollowed && url.isValid() && !url.host().isEmpty() ? MapNavigation::OpenInBrowser
                                                                         : MapNavigation::Refuse;
}

bool isClickedLink(const QUrl &url, const QString &clickedAddress)
{
    return !clickedAddress.isEmpty() && QUrl(clickedAddress) == url;
}

namespace {

// The watcher lives in a script world of its own: the page's scripts share the document
// with it but cannot see or change its variables, nor the functions it calls. It counts
// only events of the user's real input (a script's click is not trusted), and notes a link
// at the press, before any handler of the page has run, so that a link whose address the
// page changes between the press and the click is followed by nobody.
constexpr int kWatcherWorld = QWebEngineScript::ApplicationWorld;
const char kWatcher[] = R"js(
(function () {
  "use strict";
  var pressed = null; // the link under the latest real press (or Return), with its address then
  var clicked = "";   // the address of the link the latest real click followed
  function linkAt(target) {
    var node = target;
    while (node && node.nodeType !== Node.ELEMENT_NODE)
      node = node.parentNode;
    return node ? node.closest("a[href], area[href]") : null;
  }
  function addressOf(link) {
    try {
      var href = link.href;
      return typeof href === "string" ? href : new URL(href.baseVal, document.baseURI).href;
    } catch (e) {
      return "";
    }
  }
  function press(event) {
    if (!event.isTrusted)
      return;
    clicked = "";
    var link = linkAt(event.target);
    pressed = link ? { link: link, address: addressOf(link) } : null;
  }
  function click(event) {
    if (!event.isTrusted)
      return;
    var link = linkAt(event.target);
    // A script behind an address runs as the page's own and may put text of its choice
    // in the page's place: the user's click runs none.
    if (link && addressOf(link).indexOf("javascript:") === 0)
      event.preventDefault();
    clicked = pressed && link === pressed.link && addressOf(link) === pressed.address ? pressed.address : "";
    pressed = null;
  }
  window.addEventListener("pointerdown", press, true);
  window.addEventListener("keydown", function (event) { if (event.key === "Enter") press(event); }, true);
  window.addEventListener("click", click, true);
  window.addEventListener("auxclick", click, true);
  window.takeClickedLink = function () { var address = clicked; clicked = ""; return address; };
})();
)js";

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
    QWebEngineScript watcher;
    watcher.setName(QStringLiteral("clicked-link watcher"));
    watcher.setSourceCode(QString::fromUtf8(kWatcher));
    watcher.setInjectionPoint(QWebEngineScript::DocumentCreation);
    watcher.setWorldId(kWatcherWorld);
    watcher.setRunsOnSubFrames(false);
    scripts().insert(watcher);

    // The user's input reaches the widget that the view makes for the page (and makes again
    // should the page's process restart): the view and each child it gets are watched.
    view->installEventFilter(this);
    for (QObject *child : view->children())
        child->installEventFilter(this);

    // A blank page is served inside the page's own process, without a navigation to refuse
    // first: the view is taken back to the map page at once.
    connect(this, &QWebEnginePage::urlChanged, this, [this](const QUrl &url) {
        if (m_pageAsked || m_page.isEmpty() || mapNavigationFor(url, m_page, true, false) == MapNavigation::Load)
            return;
        emit navigationSettled(url, false);
        showPage(m_page);
    });

    // A link that asks for a window of its own: never a window of the application.
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest &request) {
        const QUrl url = request.requestedUrl();
        follow(url, mapNavigationFor(url, m_page, true, request.isUserInitiated()));
    });
}

void MapPage::showPage(const QUrl &url)
{
    m_pageAsked = true;
    load(url);
}

bool MapPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildAdded && watched == parent())
        static_cast<QChildEvent *>(event)->child()->installEventFilter(this);
    else if (isUserActivation(event))
        m_userInput = true;
    return QWebEnginePage::eventFilter(watched, event);
}

bool MapPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // The application's own load (a page's script cannot start one of this type): the page
    // the view keeps to from now on, named as the engine names it.
    if (m_pageAsked && isMainFrame && type == NavigationTypeTyped) {
        m_pageAsked = false;
        m_page = url;
        return true;
    }
    return follow(url, mapNavigationFor(url, m_page, isMainFrame, type == NavigationTypeLinkClicked));
}

bool MapPage::follow(const QUrl &url, MapNavigation decision)
{
    switch (decision) {
    case MapNavigation::Load:
        return true;
    case MapNavigation::OpenInBrowser:
        handToBrowserIfClicked(url);
        return false;
    case MapNavigation::Refuse:
        break;
    }
    emit navigationSettled(url, false);
    return false;
}

void MapPage::handToBrowserIfClicked(const QUrl &url)
{
    if (!m_userInput) {
        emit navigationSettled(url, false);
        return;
    }
    // The watcher has seen the click by now: the engine starts a link's navigation only
    // after the click's handlers have run, and the question queues behind them.
    const QPointer<MapPage> self(this);
    runJavaScript(QStringLiteral("typeof takeClickedLink === 'function' ? takeClickedLink() : ''"), kWatcherWorld,
                  [self, url](const QVariant &answer) {
                      if (!self)
                          return;
                      const bool clicked = self->m_userInput && isClickedLink(url, answer.toString());
                      if (clicked) {
                          self->m_userInput = false;
                          openPageForUser(url);
                      }
                      emit self->navigationSettled(url, clicked);
                  });
}
