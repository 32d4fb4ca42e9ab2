// The map page really loads in the web engine from the application's resources, gives its
// start position back in `zzadr` without any network, and keeps the view on itself: only a
// link the user clicks goes to the browser.
#include "mainwindow/map_navigation.h"
#include "mainwindow/map_scheme.h"
#include "mainwindow/page_evaluation.h"
#include "mainwindow/win_geodata.h"
#include "mainwindow/window1.h"
#include "platform/test_seams.h"
#include "platform/url_opener.h"
#include "test_support.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace {

// Keeps the test off the network: every request that leaves the application's own page
// files is blocked (and noted).
class OfflineOnly : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (info.requestUrl().scheme() == QLatin1String("tarvelin-map"))
            return;
        blocked << info.requestUrl().host();
        info.block(true);
    }
    QStringList blocked;
};

TEST(MapPage, LoadsFromTheResourcesAndAnswersWithItsStartPosition)
{
    testsupport::resetApplication();
    setPageEvaluation({});
    OfflineOnly offline;
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(&offline);
    Window1 *w = Window1::instance();
    w->GeoLatitude()->setText("48.8584");
    w->GeoLongitude()->setText("2.2945");
    winGeodata *map = winGeodata::instance();
    QSignalSpy loaded(map->map()->page(), &QWebEnginePage::loadFinished);
    ASSERT_TRUE(loaded.wait(20000));
    ASSERT_TRUE(loaded.first().at(0).toBool());
    EXPECT_EQ(evaluateOnPage(map->map(), "typeof L"), "object"); // Leaflet came along
    EXPECT_EQ(evaluateOnPage(map->map(), "zzadr"), "Position:48.858400,2.294500");
    EXPECT_TRUE(offline.blocked.contains("tile.openstreetmap.org")) << offline.blocked.join(' ').toStdString();

    // A file off the list is refused, and the failure is shown.
    seams::scriptMessageAnswers({1});
    QSignalSpy refused(map->map()->page(), &QWebEnginePage::loadFinished);
    map->map()->load(QUrl(mapPageBase().replace("tarvelingeo_v6.html?", "leaflet/leaflet.js.map")));
    ASSERT_TRUE(refused.wait(20000));
    EXPECT_FALSE(refused.first().at(0).toBool());
    EXPECT_EQ(seams::messagesShown().size(), 1);
    testsupport::resetApplication();
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(nullptr);
}

// Clicks the middle of the page element that `selector` finds, with the mouse, as a user.
bool clickElement(QWebEngineView *view, const QString &selector)
{
    const QJsonObject box = QJsonDocument::fromJson(
        evaluateOnPage(view, "JSON.stringify(document.querySelector('" + selector + "').getBoundingClientRect())")
            .toUtf8()).object();
    if (box.isEmpty() || !view->focusProxy())
        return false;
    const QPoint at(int(box["x"].toDouble() + box["width"].toDouble() / 2),
                    int(box["y"].toDouble() + box["height"].toDouble() / 2));
    QTest::mouseMove(view->focusProxy(), at);
    QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, at);
    return true;
}

bool waitForOpened(const QUrl &url)
{
    for (int i = 0; i < 200 && !urlsOpened().contains(url); ++i)
        QTest::qWait(50);
    return urlsOpened().contains(url);
}

// Runs a script on the page that navigates by itself, and waits until it has.
void navigateByScript(QWebEngineView *view, const QString &script)
{
    evaluateOnPage(view, "window.navigated = false; " + script + "; 'ok'");
    for (int i = 0; i < 200 && evaluateOnPage(view, "String(window.navigated)") != "true"; ++i)
        QTest::qWait(25);
    ASSERT_EQ(evaluateOnPage(view, "String(window.navigated)"), "true");
    QTest::qWait(300); // time for the engine to bring the navigation to the page
}

TEST(MapPage, TheViewStaysOnItsPageAndClickedLinksGoToTheBrowser)
{
    testsupport::resetApplication();
    setPageEvaluation({});
    urlsOpened().clear();
    OfflineOnly offline;
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(&offline);
    Window1::instance();
    winGeodata *map = winGeodata::instance();
    QWebEngineView *view = map->map();
    QSignalSpy loaded(view->page(), &QWebEnginePage::loadFinished);
    map->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(map));
    ASSERT_TRUE(loaded.wait(20000));
    const QUrl page = view->url();
    const int windows = QApplication::topLevelWidgets().size();

    // A script cannot take the view away, nor send the browser anywhere: neither at once,
    // nor from a timer, nor with a window of its own.
    navigateByScript(view, "location.href = 'https://example.org/away'; window.navigated = true");
    navigateByScript(view, "setTimeout(function () { window.location.href = 'https://example.org/timer';"
                           " window.navigated = true; }, 200)");
    navigateByScript(view, "window.open('https://example.org/popup'); window.navigated = true");
    EXPECT_EQ(urlsOpened(), QList<QUrl>{});
    EXPECT_EQ(evaluateOnPage(view, "typeof L"), "object");
    EXPECT_EQ(view->url(), page);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);

    // The attribution's link, clicked: the browser gets it, the view keeps the map.
    ASSERT_TRUE(clickElement(view, ".leaflet-control-attribution a"));
    EXPECT_TRUE(waitForOpened(QUrl("https://leafletjs.com/")));
    // The click is used up: the script right after it still sends the browser nowhere.
    navigateByScript(view, "location.href = 'https://example.org/after'; window.navigated = true");
    EXPECT_EQ(urlsOpened(), QList<QUrl>{QUrl("https://leafletjs.com/")});
    // A link that asks for a window of its own goes the same way.
    evaluateOnPage(view, "var a = document.createElement('a'); a.id = 'blank'; a.target = '_blank';"
                         "a.href = 'https://example.org/blank'; a.textContent = 'link';"
                         "a.style = 'position:fixed;left:200px;top:200px;z-index:5000;font-size:30px';"
                         "document.body.appendChild(a); 'ok'");
    ASSERT_TRUE(clickElement(view, "#blank"));
    EXPECT_TRUE(waitForOpened(QUrl("https://example.org/blank")));
    EXPECT_EQ(view->url(), page);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);

    map->BtnCancel3()->click();
    testsupport::resetApplication();
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(nullptr);
    urlsOpened().clear();
}

TEST(MapPage, OneUserInputLetsOneNavigationThroughSoonAfterIt)
{
    UserGesture gesture;
    EXPECT_FALSE(gesture.take(1000)) << "no input yet";
    gesture.note(1000);
    EXPECT_TRUE(gesture.take(1000 + UserGesture::kLifetimeMs));
    EXPECT_FALSE(gesture.take(1000 + UserGesture::kLifetimeMs)) << "used up";
    gesture.note(5000);
    EXPECT_FALSE(gesture.take(5001 + UserGesture::kLifetimeMs)) << "too late";
    EXPECT_FALSE(gesture.take(5002)) << "a late look uses it up too";
}

} // namespace
