#include "app/app.h"
#include "app/localized_text.h"
#include "app/menu_bar.h"
#include "about/win_splash.h"
#include "test_support.h"

#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(LocalizedText, TranslationsComeFromTheResourcesWithEnglishWhereMissing)
{
    testsupport::resetApplication(); // the application's resources are registered with it
    EXPECT_EQ(App::ltCancel(QStringLiteral("de")), QStringLiteral("Abbrechen"));
    EXPECT_EQ(App::ltNewVersion(QStringLiteral("de")).count(QStringLiteral("%v")), 1);
    EXPECT_EQ(App::ltKeyword(QStringLiteral("de")), QStringLiteral("Keyword")); // no translation
    EXPECT_EQ(App::ltCancel(QStringLiteral("xx")), QStringLiteral("Cancel"));   // no such table
}

TEST(AboutWindow, ClosesWithItsButtonOrABackgroundClick)
{
    testsupport::resetApplication();
    winSplash about;
    about.show();
    QTest::mouseClick(&about, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(about.isVisible());
    about.show();
    about.findChild<QPushButton *>(QStringLiteral("PushButton1"))->click();
    EXPECT_FALSE(about.isVisible());
}

} // namespace
