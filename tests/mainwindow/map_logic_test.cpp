// Where the map page opens, how the page's answer is taken apart, and where its web engine
// may start at all.
#include "mainwindow/map_answer.h"
#include "mainwindow/map_engine_start.h"
#include "mainwindow/map_navigation.h"
#include "mainwindow/map_request.h"
#include "mainwindow/map_scheme.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// Each entry is "name -- address", and the address ends at the next " -- "; in these cases row 2
// picks the first entry and row 3 the second, so row 3 gives "Z St 9, Zell " with one trailing
// space.
const QStringList kBook = {"Berg, Ann -- Rue de l'\u00c9t\u00e9 1 & 2=3 #4+5, Caf\u00e9 Land",
                           "Zorn, Zoe -- Z St 9, Zell  -- tail"};
// The first two values are the default latitude and longitude, used when the typed pair is
// incomplete.
const QStringList kDefaults = {"52.139614", "6.2078", "\x01preset"};

// The query comes from the first source that is fully set: a contact's address, then both typed
// coordinates, then both defaults, then the fixed 52.139614/6.2078. A half-set pair is never mixed
// with another source, and blanks count as set.
TEST(MapRequest, FirstSetSourceGivesTheQuery)
{
    struct Case {
        const char *what;
        MapRequestSources in;
        QString query;
    };
    const Case cases[] = {
        {"contact wins over typed coordinates", {3, kBook, "48.85", "2.35", kDefaults},
         "adr=Z%20St%209%2C%20Zell%20"},
        {"prompt row: typed coordinates", {0, kBook, "48.85", "2.35", kDefaults}, "lat=48.85&lon=2.35"},
        {"no selection: typed coordinates", {-1, kBook, "48.85", "2.35", kDefaults}, "lat=48.85&lon=2.35"},
        {"blanks count as set and go in unchanged", {-1, kBook, " ", "  ", kDefaults}, "lat= &lon=  "},
        {"one typed value: the defaults, never mixed", {0, kBook, "48.85", "", {"1.5", "2.5"}}, "lat=1.5&lon=2.5"},
        {"one default empty: the fixed position", {0, kBook, "", "", {"1.5", ""}}, "lat=52.139614&lon=6.2078"},
        {"defaults missing entirely", {0, kBook, "", "2.35", {"1.5"}}, "lat=52.139614&lon=6.2078"},
        {"row past the list: no contact", {9, kBook, "", "", {"1.5", "2.5"}}, "lat=1.5&lon=2.5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(mapPageQuery(c.in), c.query);
    }
}

TEST(MapRequest, AddressReachesThePageAsOneValue)
{
    // Row 2 picks the first entry, whose address contains &, =, # and +; each of these must reach
    // the page percent-encoded inside the single "adr" value, not split into extra items or a
    // fragment.
    const QString address = mapPageAddress({2, kBook, "", "", kDefaults});
    ASSERT_TRUE(address.startsWith(mapPageBase()));
    const QUrl url(address);
    ASSERT_TRUE(url.isValid());
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItems().size(), 1);
    EXPECT_EQ(query.queryItemValue("adr", QUrl::FullyDecoded), "Rue de l'\u00c9t\u00e9 1 & 2=3 #4+5, Caf\u00e9 Land");
    EXPECT_TRUE(url.fragment().isEmpty());
}

TEST(MapEngineStart, RootOrBorrowedIdsNeedTheSandboxSwitchedOff)
{
    struct Case {
        const char *what;
        ProcessUsers users;
        bool sandboxOff;
        bool starts;
    };
    // Judging by the case names, the three ids are real, effective and saved; the engine starts
    // when all three are equal and non-zero, or all are zero with the sandbox off, and none of the
    // mixed-id cases starts.
    const Case cases[] = {
        {"an ordinary user", {1000, 1000, 1000}, false, true},
        {"root", {0, 0, 0}, false, false},
        {"root, the sandbox switched off", {0, 0, 0}, true, true},
        {"a user running a setuid-root program", {1000, 0, 0}, false, false},
        {"a user with a saved id of another", {1000, 1000, 1001}, false, false},
        {"root as real user only", {0, 1000, 1000}, false, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(mapEngineCanStart(c.users, c.sandboxOff), c.starts) << c.what;
}

TEST(MapEngineStart, TheSandboxIsOffWhereTheEngineTakesItOff)
{
    // The engine takes the variable's presence, whatever its value.
    EXPECT_TRUE(webSandboxSwitchedOff(QByteArray("1"), {}));
    // Any value of the variable counts, even "0" or an empty one.
    EXPECT_TRUE(webSandboxSwitchedOff(QByteArray("0"), {}));
    EXPECT_TRUE(webSandboxSwitchedOff(QByteArray(), {}));
    EXPECT_TRUE(webSandboxSwitchedOff(std::nullopt, "--disable-gpu  --no-sandbox"));
    // The flags must hold "--no-sandbox" as a whole word; "--no-sandboxes" does not match.
    EXPECT_FALSE(webSandboxSwitchedOff(std::nullopt, "--no-sandboxes --disable-gpu"));
    EXPECT_FALSE(webSandboxSwitchedOff(std::nullopt, {}));
}

TEST(MapScheme, OnlyListedFilesAreServed)
{
    // Only exact listed paths map under ":/map"; the root, an empty path, a path without the
    // leading slash, dot segments, "/etc/passwd" and an unlisted sibling file all give an empty
    // string.
    EXPECT_EQ(mapResourceFor("/tarvelingeo_v6.html"), ":/map/tarvelingeo_v6.html");
    EXPECT_EQ(mapResourceFor("/leaflet/leaflet.js"), ":/map/leaflet/leaflet.js");
    for (const char *path : {"/", "", "/../app/app.h", "/leaflet/../tarvelingeo_v6.html", "/etc/passwd",
                             "/leaflet/leaflet.js.map", "tarvelingeo_v6.html"})
        EXPECT_TRUE(mapResourceFor(path).isEmpty()) << path;
}

TEST(MapAnswer, PartsAreTakenAsThePageWroteThem)
{
    struct Case {
        const char *what;
        QString answer;
        bool position;
        QString lat, lon;
        std::optional<QString> elevation, address;
    };
    // An answer is "label:lat,lon[,elevation]", optionally followed by "~~~label:address". Values
    // are kept untrimmed, numbers after the third are ignored, and each part ends at its next
    // colon ("Gate 4: back door" gives "Gate 4"). A missing colon or a single number means no
    // position.
    const Case cases[] = {
        {"two numbers and address", "Position:52.1,6.20780~~~Address:Main St 1, Town", true, "52.1", "6.20780",
         std::nullopt, "Main St 1, Town"},
        {"three numbers, kept untrimmed", "P: 52.1 ,6.2,12.5~~~A:x", true, " 52.1 ", "6.2", "12.5", "x"},
        {"empty third number", "P:52.1,6.2,~~~A:x", true, "52.1", "6.2", "", "x"},
        {"numbers after the third ignored", "P:1,2,3,4~~~A:x", true, "1", "2", "3", "x"},
        {"address cut at its own colon", "P:1,2~~~Address:Gate 4: back door", true, "1", "2", std::nullopt,
         "Gate 4"},
        {"coordinates cut at a second colon", "P:1,2:9,9~~~A:x", true, "1", "2", std::nullopt, "x"},
        {"no address part", "P:1,2", true, "1", "2", std::nullopt, std::nullopt},
        {"address part without colon", "P:1,2~~~nowhere", true, "1", "2", std::nullopt, std::nullopt},
        {"empty: no position", "", false, {}, {}, {}, {}},
        {"no colon: no position", "52.1,6.2~~~A:x", false, {}, {}, {}, {}},
        {"one number: no position", "P:52.1~~~A:x", false, {}, {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<MapAnswer> a = parseMapAnswer(c.answer);
        ASSERT_EQ(a.has_value(), c.position);
        if (!a)
            continue;
        EXPECT_EQ(a->latitude, c.lat);
        EXPECT_EQ(a->longitude, c.lon);
        EXPECT_EQ(a->elevation, c.elevation);
        EXPECT_EQ(a->address, c.address);
    }
}

TEST(MapNavigation, OnlyTheOwnPageLoadsAWebLinkTheUserFollowsGoesToTheBrowser)
{
    const QUrl page("tarvelin-map://app/tarvelingeo_v6.html?lat=1&lon=2");
    struct Case {
        const char *url;
        bool mainFrame, link;
        MapNavigation expected;
    };
    // Only the main frame loading exactly the page URL (a differing fragment is allowed) is Load.
    // An http or https address with a host goes to the browser only when it is both main-frame and
    // a followed link. All other schemes, other queries, hosts or files of the page are refused.
    const Case cases[] = {
        {"tarvelin-map://app/tarvelingeo_v6.html?lat=1&lon=2", true, false, MapNavigation::Load},
        {"tarvelin-map://app/tarvelingeo_v6.html?lat=1&lon=2#x", true, true, MapNavigation::Load},
        {"tarvelin-map://app/tarvelingeo_v6.html?lat=9&lon=9", true, true, MapNavigation::Refuse},
        {"tarvelin-map://app/tarvelingeo_v6.html", true, false, MapNavigation::Refuse},
        {"tarvelin-map://app/leaflet/leaflet.css", true, true, MapNavigation::Refuse},
        {"tarvelin-map://elsewhere/tarvelingeo_v6.html", true, true, MapNavigation::Refuse},
        {"tarvelin-map://app/tarvelingeo_v6.html?lat=1&lon=2", false, false, MapNavigation::Refuse},
        {"https://leafletjs.com/", true, true, MapNavigation::OpenInBrowser},
        {"http://www.openstreetmap.org/copyright", true, true, MapNavigation::OpenInBrowser},
        {"https://leafletjs.com/", true, false, MapNavigation::Refuse},
        {"https://leafletjs.com/", false, true, MapNavigation::Refuse},
        {"file:///etc/passwd", true, true, MapNavigation::Refuse},
        {"javascript:alert(1)", true, true, MapNavigation::Refuse},
        {"data:text/html,<b>x</b>", true, true, MapNavigation::Refuse},
        {"about:blank", true, true, MapNavigation::Refuse},
        {"about:blank", true, false, MapNavigation::Refuse},
        {"https:///no-host", true, true, MapNavigation::Refuse},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(mapNavigationFor(QUrl(c.url), page, c.mainFrame, c.link), c.expected);
    }
    // With no page URL yet, even a main-frame load is refused.
    EXPECT_EQ(mapNavigationFor(page, QUrl(), true, false), MapNavigation::Refuse) << "before the page is asked for";
}

TEST(MapNavigation, OnlyTheClickedLinksAddressGoesToTheBrowser)
{
    const QUrl url("https://leafletjs.com/");
    // Only an exact match between the URL and the clicked link's address counts; an empty address
    // means no link was followed.
    EXPECT_TRUE(isClickedLink(url, "https://leafletjs.com/"));
    EXPECT_FALSE(isClickedLink(url, "")) << "the click followed no link";
    EXPECT_FALSE(isClickedLink(url, "https://leafletjs.com/other"));
    EXPECT_FALSE(isClickedLink(url, "javascript:location='https://leafletjs.com/'"));
    EXPECT_FALSE(isClickedLink(QUrl(), ""));
}

} // namespace
