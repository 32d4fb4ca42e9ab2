#include "app/app.h"
#include "app/menu_bar.h"
#include "app/product_page.h"
#include "platform/test_seams.h"
#include "platform/url_opener.h"
#include "settings/win_prefs.h"
#include "test_support.h"

#include <QAction>
#include <QScopeGuard>
#include <gtest/gtest.h>

namespace {

TEST(MenuCommands, ItemsRunTheirCommands)
{
    testsupport::resetApplication();
    App::bindMenuHandlers();
    App::bindMenuHandlers(); // bound once, however often asked
    urlsOpened().clear();

    MenuBar1::item(QStringLiteral("HelpHelp"))->trigger();
    EXPECT_EQ(urlsOpened(), QList<QUrl>{productPage()});
    EXPECT_EQ(productPage().path(), QStringLiteral("/products/tarvelin/"));
    EXPECT_EQ(productPage().scheme(), QStringLiteral("https"));

    // The modal windows close at once; the commands return once they have.
    seams::setAutoCloseModals(true);
    EXPECT_TRUE(app()._About_Action());
    EXPECT_TRUE(app()._Preferences_Action());
    EXPECT_FALSE(app()._HelpHelp_Action());

    seams::scriptOpenFiles({});
    MenuBar1::item(QStringLiteral("FileOpenFile"))->trigger();
    EXPECT_FALSE(seams::takeOpenFiles().has_value()); // the command took the scripted choice
    seams::scriptFolder(QString());
    MenuBar1::item(QStringLiteral("FileOpenFolder"))->trigger();
    EXPECT_FALSE(seams::takeFolder().has_value());
    testsupport::resetApplication();
}

// Where the system finds no browser, the manual's command says so in a message that names
// the page, instead of opening nothing without a word.
TEST(MenuCommands, TheManualWithoutABrowserSaysSo)
{
    testsupport::resetApplication();
    App::bindMenuHandlers();
    setBrowserFoundForTesting(false);
    const auto found = qScopeGuard([] { setBrowserFoundForTesting(true); });
    seams::scriptMessageAnswers({1});
    MenuBar1::item(QStringLiteral("HelpHelp"))->trigger();
    EXPECT_EQ(seams::messagesShown(), QStringList{App::ltErrNoBrowser().arg(productPage().toDisplayString())});
    testsupport::resetApplication();
}

} // namespace
