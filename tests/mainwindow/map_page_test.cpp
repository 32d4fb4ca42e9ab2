// The map page really loads in the web engine from the application's resources and gives
// its start position back in `zzadr`, without any network.
#include "mainwindow/map_scheme.h"
#include "mainwindow/page_evaluation.h"
#include "mainwindow/win_geodata.h"
#include "mainwindow/window1.h"
#include "platform/test_seams.h"
#include "test_support.h"

#include <QLineEdit>
#include <QSignalSpy>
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

} // namespace
