// The map page really loads in the web engine from the application's resources, gives its
// start position back in `zzadr` without any network, and keeps the view on itself: only a
// link the user clicks goes to the browser, and nothing a script of the page does.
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
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <optional>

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
    qobject_cast<MapPage *>(map->map()->page())
        ->showPage(QUrl(mapPageBase().replace("tarvelingeo_v6.html?", "leaflet/leaflet.js.map")));
    ASSERT_TRUE(refused.wait(20000));
    EXPECT_FALSE(refused.first().at(0).toBool());
    EXPECT_EQ(seams::messagesShown().size(), 1);
    testsupport::resetApplication();
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(nullptr);
}

// The middle of the page element that `selector` finds, in the view's coordinates.
QPoint middleOf(QWebEngineView *view, const QString &selector)
{
    const QJsonObject box = QJsonDocument::fromJson(
        evaluateOnPage(view, "JSON.stringify(document.querySelector('" + selector + "').getBoundingClientRect())")
            .toUtf8()).object();
    if (box.isEmpty())
        return QPoint(-1, -1);
    return QPoint(int(box["x"].toDouble() + box["width"].toDouble() / 2),
                  int(box["y"].toDouble() + box["height"].toDouble() / 2));
}

// Clicks the middle of the page element that `selector` finds, with the mouse, as a user.
bool clickElement(QWebEngineView *view, const QString &selector)
{
    const QPoint at = middleOf(view, selector);
    if (at.x() < 0 || !view->focusProxy())
        return false;
    QTest::mouseMove(view->focusProxy(), at);
    QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, at);
    return true;
}

// Puts a link on top of the map, at a place of its own.
void addLink(QWebEngineView *view, const QString &id, const QString &href, int top, const QString &more = {})
{
    evaluateOnPage(view, "var a = document.createElement('a'); a.id = '" + id + "';"
                         "a.setAttribute('href', \"" + href + "\"); a.textContent = 'link';"
                         "a.style = 'position:fixed;left:200px;top:" + QString::number(top) +
                         "px;z-index:5000;font-size:30px'; document.body.appendChild(a); " + more + "; 'ok'");
}

// Waits until the page has settled a navigation to `url`: whether it went to the browser.
std::optional<bool> settled(QSignalSpy &spy, const QUrl &url)
{
    for (int i = 0; i < 400; ++i) {
        for (const QList<QVariant> &entry : spy)
            if (entry.at(0).toUrl() == url)
                return entry.at(1).toBool();
        spy.wait(50);
    }
    return std::nullopt;
}

class MapPageInView : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::resetApplication();
        setPageEvaluation({});
        urlsOpened().clear();
        QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(&offline);
        Window1::instance();
        map = winGeodata::instance();
        view = map->map();
        QSignalSpy loaded(view->page(), &QWebEnginePage::loadFinished);
        map->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(map));
        ASSERT_TRUE(loaded.wait(20000));
        page = view->url();
        windows = QApplication::topLevelWidgets().size();
    }
    void TearDown() override
    {
        map->BtnCancel3()->click();
        testsupport::resetApplication();
        QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(nullptr);
        urlsOpened().clear();
    }
    // The view still shows the map page it loaded, and no window came of it.
    void expectStillOnThePage()
    {
        EXPECT_EQ(view->url(), page);
        EXPECT_EQ(evaluateOnPage(view, "typeof L"), "object");
        EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);
    }

    OfflineOnly offline;
    winGeodata *map = nullptr;
    QWebEngineView *view = nullptr;
    QUrl page;
    int windows = 0;
};

TEST_F(MapPageInView, AScriptCannotTakeTheViewAwayNorSendTheBrowserAnywhere)
{
    QSignalSpy decided(qobject_cast<MapPage *>(view->page()), &MapPage::navigationSettled);
    struct Case { const char *name; QString script; QUrl url; };
    const QUrl own = QUrl(mapPageBase().replace("tarvelingeo_v6.html?", "leaflet/leaflet.css"));
    const Case cases[] = {
        {"at once", "location.href = 'https://example.org/away'", QUrl("https://example.org/away")},
        {"from a timer", "setTimeout(function () { location.href = 'https://example.org/timer'; }, 100)",
         QUrl("https://example.org/timer")},
        {"a window of its own", "window.open('https://example.org/popup')", QUrl("https://example.org/popup")},
        {"another file of the page's host", "location.href = '" + own.toString() + "'", own},
        {"the page itself with another query", "location.search = '?lat=1&lon=2'",
         QUrl(mapPageBase() + "lat=1&lon=2")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        evaluateOnPage(view, c.script + "; 'ok'");
        EXPECT_EQ(settled(decided, c.url), std::optional<bool>(false));
    }
    EXPECT_EQ(urlsOpened(), QList<QUrl>{});
    expectStillOnThePage();

    // A blank page comes without asking; the view goes back to the map page at once.
    QSignalSpy loaded(view->page(), &QWebEnginePage::loadFinished);
    evaluateOnPage(view, "location.href = 'about:blank'; 'ok'");
    EXPECT_EQ(settled(decided, QUrl("about:blank")), std::optional<bool>(false));
    ASSERT_TRUE(loaded.wait(20000));
    for (int i = 0; i < 200 && evaluateOnPage(view, "typeof L") != "object"; ++i)
        loaded.wait(50);
    expectStillOnThePage();
    EXPECT_EQ(evaluateOnPage(view, "zzadr"), "Position:52.139614,6.207800");
}

TEST_F(MapPageInView, TheUsersInputOpensNoWayForTheScript)
{
    QSignalSpy decided(qobject_cast<MapPage *>(view->page()), &MapPage::navigationSettled);
    // Handlers of the page that navigate on the user's click, move, key, or a moment after.
    evaluateOnPage(view, "document.addEventListener('click', function () {"
                         "  location.href = 'https://example.org/onclick';"
                         "  setTimeout(function () { window.open('https://example.org/later'); }, 300); });"
                         "document.addEventListener('mousemove', function () {"
                         "  location.href = 'https://example.org/onmove'; }, { once: true });"
                         "document.addEventListener('keydown', function () {"
                         "  location.href = 'https://example.org/onkey'; }, { once: true }); 'ok'");
    const QPoint inMap = middleOf(view, "#map");
    for (const QPoint at : {inMap - QPoint(40, 40), inMap}) {
        QMouseEvent move(QEvent::MouseMove, at, view->focusProxy()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view->focusProxy(), &move);
    }
    EXPECT_EQ(settled(decided, QUrl("https://example.org/onmove")), std::optional<bool>(false));
    ASSERT_TRUE(clickElement(view, "#map"));
    EXPECT_EQ(settled(decided, QUrl("https://example.org/onclick")), std::optional<bool>(false));
    EXPECT_EQ(settled(decided, QUrl("https://example.org/later")), std::optional<bool>(false));
    view->focusProxy()->setFocus();
    QTest::keyClick(view->focusProxy(), Qt::Key_Return);
    EXPECT_EQ(settled(decided, QUrl("https://example.org/onkey")), std::optional<bool>(false));

    // Links the user clicks whose address the page's script chose or changed at the click.
    // A script behind the address runs not at all: it could put a page of its own in the map's
    // place. The page's own note of the click tells when the click has been dealt with.
    addLink(view, "js", "javascript:window.jsRan = 1; location.href = 'https://example.org/js'", 100,
            "a.addEventListener('click', function () { window.clickedJs = true; })");
    ASSERT_TRUE(clickElement(view, "#js"));
    for (int i = 0; i < 200 && evaluateOnPage(view, "String(window.clickedJs)") != "true"; ++i)
        QTest::qWait(25);
    ASSERT_EQ(evaluateOnPage(view, "String(window.clickedJs)"), "true");
    EXPECT_EQ(evaluateOnPage(view, "typeof window.jsRan"), "undefined");
    addLink(view, "swapped", "https://example.org/shown", 160,
            "a.addEventListener('click', function () { this.href = 'https://example.org/swapped'; })");
    ASSERT_TRUE(clickElement(view, "#swapped"));
    EXPECT_EQ(settled(decided, QUrl("https://example.org/swapped")), std::optional<bool>(false));
    addLink(view, "pressed", "https://example.org/shown", 220,
            "a.addEventListener('pointerdown', function () { this.href = 'https://example.org/pressed'; })");
    ASSERT_TRUE(clickElement(view, "#pressed"));
    EXPECT_EQ(settled(decided, QUrl("https://example.org/pressed")), std::optional<bool>(false));
    // A script's own click on a link is no user's click.
    addLink(view, "scripted", "https://example.org/scripted", 280);
    evaluateOnPage(view, "document.getElementById('scripted').click(); 'ok'");
    EXPECT_EQ(settled(decided, QUrl("https://example.org/scripted")), std::optional<bool>(false));

    EXPECT_EQ(urlsOpened(), QList<QUrl>{});
    expectStillOnThePage();
}

TEST_F(MapPageInView, TheLinkTheUserClicksGoesToTheBrowserAndOnlyIt)
{
    QSignalSpy decided(qobject_cast<MapPage *>(view->page()), &MapPage::navigationSettled);
    // The attribution's link, clicked: the browser gets it, the view keeps the map.
    ASSERT_TRUE(clickElement(view, ".leaflet-control-attribution a"));
    EXPECT_EQ(settled(decided, QUrl("https://leafletjs.com/")), std::optional<bool>(true));
    EXPECT_EQ(urlsOpened(), QList<QUrl>{QUrl("https://leafletjs.com/")});
    // The click is used up: the same address once more from the script goes nowhere.
    decided.clear();
    evaluateOnPage(view, "location.href = 'https://leafletjs.com/'; 'ok'");
    EXPECT_EQ(settled(decided, QUrl("https://leafletjs.com/")), std::optional<bool>(false));

    // A link that asks for a window of its own goes the same way.
    addLink(view, "blank", "https://example.org/blank", 200, "a.target = '_blank'");
    ASSERT_TRUE(clickElement(view, "#blank"));
    EXPECT_EQ(settled(decided, QUrl("https://example.org/blank")), std::optional<bool>(true));
    EXPECT_EQ(urlsOpened(), QList<QUrl>({QUrl("https://leafletjs.com/"), QUrl("https://example.org/blank")}));

    // Return on a focused link follows it as a click does.
    addLink(view, "keyed", "https://example.org/keyed", 260, "a.focus()");
    view->focusProxy()->setFocus();
    QTest::keyClick(view->focusProxy(), Qt::Key_Return);
    EXPECT_EQ(settled(decided, QUrl("https://example.org/keyed")), std::optional<bool>(true));
    EXPECT_EQ(urlsOpened().size(), 3);
    expectStillOnThePage();
}

} // namespace
