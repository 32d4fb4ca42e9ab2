#pragma once
// The map view stays on the application's own map page: it loads only the page the
// application asked for, and refuses every other navigation, whoever starts it (a blank
// page, which the engine shows without asking, is left again at once). A link the
// user clicks on the page opens in the desktop's browser instead, and only that link: what
// the engine calls a followed link may be the page script's doing (setting the location,
// a timer, a window of its own, a link whose address changed under the click), so the
// address must be the one of the link under the user's real click, as a watcher in a
// script world of its own, out of the page's reach, saw it.

#include <QUrl>
#include <QWebEnginePage>

class QWebEngineView;

enum class MapNavigation {
    Load,          // the page the view shows (or a place inside it): the view goes there
    OpenInBrowser, // a web link followed on the page: the browser may show it, the view stays
    Refuse,        // anything else: the view stays where it is
};

// What becomes of a navigation to `url` while the view shows `page`; `linkFollowed` tells
// that the engine reports a followed link (or a window asked for with the user's input).
// Only the main frame may go anywhere: the page has no frames of its own.
MapNavigation mapNavigationFor(const QUrl &url, const QUrl &page, bool mainFrame, bool linkFollowed);

// Whether `url` is the address of the link the user clicked, as the watcher reported it
// ("" when the user's last click followed no link, or one whose address changed meanwhile).
bool isClickedLink(const QUrl &url, const QString &clickedAddress);

// The page the map view shows: it applies mapNavigationFor to every navigation and every
// request for a new window, and hands a link to the browser only as the user clicked it.
class MapPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit MapPage(QWebEngineView *view);

    // Loads the application's page at `url`; from then on the view stays on it.
    void showPage(const QUrl &url);

signals:
    // A navigation away from the page was settled: its address went to the browser, or not.
    void navigationSettled(const QUrl &url, bool toBrowser);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Carries out a decision; true when the view may go there.
    bool follow(const QUrl &url, MapNavigation decision);
    // Asks the watcher for the link of the user's last click; the browser gets `url` only
    // when it is that link.
    void handToBrowserIfClicked(const QUrl &url);

    QUrl m_page;                // the page the application asked for, as the engine names it
    bool m_pageAsked = false;   // showPage's load is on its way
    bool m_userInput = false;   // a real click or Return since a link last went to the browser
};
