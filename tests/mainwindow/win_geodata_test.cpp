// The map window: the request it makes from the main window's state, and what its three
// buttons do with the page's answer (the page itself is replaced by a scripted answer).
#include "app/app.h"
#include "mainwindow/map_scheme.h"
#include "mainwindow/page_evaluation.h"
#include "mainwindow/win_geodata.h"
#include "mainwindow/window1.h"
#include "platform/test_seams.h"
#include "settings/preference_file.h"
#include "test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Set to "kept" for a child that starts without the switch that turns the web engine's
// sandbox off (see the test program's main()).
constexpr char kWebSandboxVariable[] = "TRV_WEB_SANDBOX";

class MapWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::resetApplication();
        app().setCoords = {"10.5", "20.5", "\x01Home\x01" "1\x01" "2\x01" "3\x01"};
        setPageEvaluation([this](QWebEngineView *, const QString &script) {
            scripts << script;
            return answer;
        });
        w = Window1::instance();
        w->EditComment()->setPlainText("my comment");
        w->GeoElevation()->setText("99");
    }
    void TearDown() override
    {
        setPageEvaluation({});
        testsupport::resetApplication();
    }
    static QString prefsText()
    {
        return QString::fromUtf8(testsupport::contentOf(preferenceFilePath()));
    }

    Window1 *w = nullptr;
    QString answer;
    QStringList scripts;
};

TEST_F(MapWindow, EachOpeningRequestsThePageFromTheStateOfThatMoment)
{
    w->GeoLatitude()->setText("48.85");
    w->GeoLongitude()->setText("2.35");
    winGeodata *map = winGeodata::instance();
    EXPECT_EQ(map->requestedAddress(), mapPageBase() + "lat=48.85&lon=2.35");
    EXPECT_EQ(winGeodata::instance(), map);
    EXPECT_EQ(map->windowTitle(), "GeoTag");
    EXPECT_EQ(map->map()->parentWidget()->size(), QSize(640, 573));
    EXPECT_EQ(map->map()->geometry(), QRect(20, 20, 600, 500));
    for (QPushButton *b : {map->BtnGet3(), map->BtnCancel3(), map->BtnSetPref3()})
        EXPECT_FALSE(b->isDefault() || b->autoDefault());

    // Return and Escape end nothing.
    QTest::keyClick(map, Qt::Key_Escape);
    QTest::keyClick(map, Qt::Key_Return);
    EXPECT_TRUE(winGeodata::exists());
    EXPECT_TRUE(scripts.isEmpty());

    map->BtnCancel3()->click();
    EXPECT_FALSE(winGeodata::exists());
    EXPECT_EQ(w->GeoLatitude()->text(), "48.85");

    w->GeoLatitude()->setText("40.1");
    EXPECT_EQ(winGeodata::instance()->requestedAddress(), mapPageBase() + "lat=40.1&lon=2.35");
}

TEST_F(MapWindow, TheMapButtonShowsTheWindowModallyOverTheMainWindow)
{
    bool shown = false;
    QTimer::singleShot(0, [&] {
        shown = winGeodata::exists() && winGeodata::instance()->isVisible()
                && winGeodata::instance()->parentWidget() == w;
        if (winGeodata::exists())
            winGeodata::instance()->BtnCancel3()->click();
    });
    w->btnGeotag()->click();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(winGeodata::exists());
}

TEST_F(MapWindow, GetCoordinatesFillsTheGeotagFieldsAndClosesTheWindow)
{
    w->PopupMenuAdrBook()->addItems({"prompt", "-", "Berg, Ann -- Main St 1, Town Land"});
    app().adrBook = {"Berg, Ann -- Main St 1, Town Land"};
    w->PopupMenuAdrBook()->setCurrentIndex(2);
    w->PopupMenuGeotag()->addItem("Home");
    w->PopupMenuGeotag()->setCurrentIndex(0);
    w->CheckBoxAddress()->setChecked(true);
    winGeodata *map = winGeodata::instance();
    EXPECT_EQ(map->requestedAddress(), mapPageBase() + "adr=Main%20St%201%2C%20Town%20Land");

    answer = "Position:52.1234567,6.20,-3~~~Address:Gate 4: back";
    map->BtnGet3()->click();
    EXPECT_EQ(scripts, QStringList{"zzadr"});
    EXPECT_EQ(w->GeoLatitude()->text(), "52.1234567");
    EXPECT_EQ(w->GeoLongitude()->text(), "6.20");
    EXPECT_EQ(w->GeoElevation()->text(), "-3");
    EXPECT_EQ(w->EditComment()->toPlainText(), "Gate 4");
    EXPECT_FALSE(winGeodata::exists());
    EXPECT_EQ(w->PopupMenuAdrBook()->currentIndex(), 0);
    EXPECT_EQ(w->PopupMenuGeotag()->currentIndex(), -1);
    EXPECT_EQ(app().setCoords.at(0), "10.5");
}

TEST_F(MapWindow, GetCoordinatesKeepsWhatTheAnswerDoesNotGive)
{
    // Two numbers keep the elevation; an unchecked address box keeps the comment.
    answer = "Position:1.5,2.5~~~Address:Main St 1";
    winGeodata::instance()->BtnGet3()->click();
    EXPECT_EQ(w->GeoElevation()->text(), "99");
    EXPECT_EQ(w->EditComment()->toPlainText(), "my comment");

    // An empty third number empties it; an answer without an address keeps the comment.
    w->CheckBoxAddress()->setChecked(true);
    answer = "Position:1.5,2.5,";
    winGeodata::instance()->BtnGet3()->click();
    EXPECT_TRUE(w->GeoElevation()->text().isEmpty());
    EXPECT_EQ(w->EditComment()->toPlainText(), "my comment");
}

TEST_F(MapWindow, NoPositionOnThePageChangesNothingAndSaysSo)
{
    const QString before = prefsText();
    for (const QString &noPosition : {QString(), QStringLiteral("garbage")}) {
        answer = noPosition;
        winGeodata *map = winGeodata::instance();
        seams::scriptMessageAnswers({1, 1});
        map->BtnGet3()->click();
        map->BtnSetPref3()->click();
        EXPECT_EQ(seams::messagesShown(), QStringList({App::ltErrorGeo(), App::ltErrorGeo()}));
        seams::messagesShown().clear();
        EXPECT_TRUE(winGeodata::exists());
        EXPECT_TRUE(map->BtnSetPref3()->isEnabled());
    }
    EXPECT_TRUE(w->GeoLatitude()->text().isEmpty());
    EXPECT_EQ(w->GeoElevation()->text(), "99");
    EXPECT_EQ(app().setCoords.at(0), "10.5");
    EXPECT_EQ(prefsText(), before);
}

TEST_F(MapWindow, SetAsStartupStoresTheDefaultPositionAndKeepsTheWindowOpen)
{
    winGeodata *map = winGeodata::instance();
    answer = "Position:47.25,8.5,400~~~Address:Main St 1";
    map->BtnSetPref3()->click();
    EXPECT_EQ(app().setCoords.mid(0, 2), QStringList({"47.25", "8.5"}));
    EXPECT_EQ(app().setCoords.size(), 3); // the presets stay
    EXPECT_TRUE(prefsText().contains("47.25\n8.5\n")) << prefsText().toStdString();
    EXPECT_FALSE(map->BtnSetPref3()->isEnabled());
    EXPECT_TRUE(winGeodata::exists());
    EXPECT_TRUE(w->GeoLatitude()->text().isEmpty());
    EXPECT_EQ(w->GeoElevation()->text(), "99");

    // The same opening can still take the position.
    map->BtnGet3()->click();
    EXPECT_EQ(w->GeoLatitude()->text(), "47.25");
    EXPECT_FALSE(winGeodata::exists());
    EXPECT_TRUE(winGeodata::instance()->BtnSetPref3()->isEnabled());
}

TEST_F(MapWindow, SetAsStartupCompletesAShortCoordinateList)
{
    app().setCoords = {"1"};
    answer = "P:3,4";
    winGeodata::instance()->BtnSetPref3()->click();
    EXPECT_EQ(app().setCoords, QStringList({"3", "4"}));
}

TEST_F(MapWindow, ALoadErrorIsShownWithItsOwnText)
{
    winGeodata *map = winGeodata::instance();
    seams::scriptMessageAnswers({1});
    map->map_Error(map->map(), "net::ERR_INTERNET_DISCONNECTED <b>x</b>");
    EXPECT_EQ(seams::messagesShown(), QStringList{"net::ERR_INTERNET_DISCONNECTED <b>x</b>"});
    EXPECT_TRUE(winGeodata::exists());
}

// The child: started without the sandbox switch, fills in a latitude, presses Geotag... and
// prints what it was told, if it is still there to print it.
TEST_F(MapWindow, GeotagWithTheSandboxKeptChild)
{
    if (qEnvironmentVariable(kWebSandboxVariable) != QLatin1String("kept"))
        GTEST_SKIP() << "runs only as the child of MapWindow.GeotagAsRootKeepsTheProgramAndSaysWhy";
    w->GeoLatitude()->setText("48.85");
    seams::scriptMessageAnswers({1});
    seams::setAutoCloseModals(true); // a map window that opened would close at once
    w->btnGeotag()->click();
    seams::setAutoCloseModals(false);
    for (const QString &message : seams::messagesShown())
        std::printf("said: %s\n", qPrintable(message));
    std::printf("still running, latitude %s\n", qPrintable(w->GeoLatitude()->text()));
    std::fflush(stdout);
}

// Run as root, the web engine cannot set up the sandbox it shows pages in, and it would end
// the whole program the moment the map window started it: Geotag... says why instead, and
// the program goes on with its form.
TEST_F(MapWindow, GeotagAsRootKeepsTheProgramAndSaysWhy)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root's start is refused by the web engine";
    const testsupport::TestAgainRun child =
        testsupport::runTestAgain({.variable = kWebSandboxVariable,
                                   .value = QStringLiteral("kept"),
                                   .test = QStringLiteral("MapWindow.GeotagWithTheSandboxKeptChild"),
                                   .withoutVariables = {"QTWEBENGINE_DISABLE_SANDBOX", "QTWEBENGINE_CHROMIUM_FLAGS"}});
    ASSERT_TRUE(child.ended) << child.output.toStdString();
    EXPECT_TRUE(child.passed()) << child.output.toStdString();
    EXPECT_TRUE(child.output.contains(QStringLiteral("said: ") + App::ltErrorMapAsRoot())) << child.output.toStdString();
    EXPECT_TRUE(child.output.contains(QStringLiteral("still running, latitude 48.85\n"))) << child.output.toStdString();
}

} // namespace
