/*
 * Tests for the application object from app(). The fixture resets it before and after each test,
 * so each test starts from its creation values. The tests check those values and the version, and
 * that initSidebar closes every visible preview window while the main window and the about window
 * stay open. They also check that text lookups return their English wording.
 */
#include "app/app.h"
#include "preview/win_drawer.h"
#include "about/win_splash.h"
#include "mainwindow/window1.h"
#include "test_support.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

class AppObject : public ::testing::Test {
protected:
    void SetUp() override { testsupport::resetApplication(); }
    void TearDown() override { testsupport::resetApplication(); }
};

// Counts only top-level winDrawer windows that are visible, so previews that have been closed are
// not counted.
int openPreviews()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<winDrawer *>(w) && w->isVisible())
            ++n;
    return n;
}

TEST_F(AppObject, StartsFromCreationValues)
{
    App &a = app();
    EXPECT_TRUE(a.theFiles.isEmpty());
    EXPECT_TRUE(a.setDates.isEmpty());
    EXPECT_TRUE(a.exifTags.isEmpty());
    EXPECT_EQ(a.msgOK, 0);
    EXPECT_FALSE(a.isProcessing);
    EXPECT_TRUE(a.pathToExiftool.isEmpty());
    EXPECT_TRUE(a.pathToTemp.isEmpty());
    EXPECT_EQ(App::Version(), QStringLiteral("11.2"));
}

TEST_F(AppObject, InitSidebarClosesEveryPreviewAndNothingElse)
{
    Window1 *main = Window1::instance();
    main->show();
    winSplash about;
    about.show();
    for (int i = 0; i < 3; ++i)
        (new winDrawer(QStringLiteral("/tmp/file%1.jpg").arg(i)))->show();
    ASSERT_EQ(openPreviews(), 3);

    app().initSidebar();
    // Lets pending events run before the windows are counted.
    QApplication::processEvents();

    EXPECT_EQ(openPreviews(), 0);
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(about.isVisible());
}

TEST_F(AppObject, TextsFallBackToEnglishAndKeepTheirKeys)
{
    EXPECT_EQ(App::ltMsgXofY(), QStringLiteral("of"));
    EXPECT_EQ(App::ltErrorGeo(), QStringLiteral("Could not get coordinates. Try to reposition te pawn."));
    EXPECT_EQ(App::ltTab0NumOrder(), QStringLiteral("\nEXIF image numbers search order"));
}

} // namespace
