#pragma once
// The map view stays on the application's own map page. A link the user follows on the
// page opens in the desktop's browser instead; every other navigation away is refused.

#include <QWebEnginePage>

class QUrl;

enum class MapNavigation {
    Load,          // the application's own page: the view goes there
    OpenInBrowser, // a web link the user followed: the browser shows it, the view stays
    Refuse,        // anything else: the view stays where it is
};

// What becomes of a navigation to `url`; `byUser` tells that the user clicked a link or
// asked for a new window.
MapNavigation mapNavigationFor(const QUrl &url, bool byUser);

// The page the map view shows: it applies mapNavigationFor to every navigation and every
// request for a new window.
class MapPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit MapPage(QObject *parent = nullptr);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
};
