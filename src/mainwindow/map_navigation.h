#pragma once
// The map view stays on the application's own map page. A link the user follows on the
// page opens in the desktop's browser instead; every other navigation away is refused,
// also one the page's script starts by itself (setting the location, from a timer).

#include <QWebEnginePage>

class QUrl;
class QWebEngineView;

enum class MapNavigation {
    Load,          // the application's own page: the view goes there
    OpenInBrowser, // a web link the user followed: the browser shows it, the view stays
    Refuse,        // anything else: the view stays where it is
};

// What becomes of a navigation to `url`; `byUser` tells that the user clicked a link or
// asked for a new window.
MapNavigation mapNavigationFor(const QUrl &url, bool byUser);

// The user's last click or Return on the page. The web engine reports a navigation that
// the page's script starts as a followed link too, so only a navigation that comes soon
// after the user's own input counts as the user's; each input lets one through. Times are
// in milliseconds of a steady clock.
class UserGesture {
public:
    static constexpr qint64 kLifetimeMs = 2000;
    void note(qint64 nowMs) { m_at = nowMs; }
    // True at most once per input, and only within kLifetimeMs of it.
    bool take(qint64 nowMs);

private:
    qint64 m_at = -1;
};

// The page the map view shows: it applies mapNavigationFor to every navigation and every
// request for a new window, and watches the view for the user's clicks and keys.
class MapPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit MapPage(QWebEngineView *view);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Carries out a decision; true when the view may go there.
    bool follow(const QUrl &url, bool byUser);

    UserGesture m_gesture;
};
