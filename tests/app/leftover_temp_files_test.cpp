// Start-up removes the temporary files that an instance which ended without its own clean-up
// (killed, at logout) left behind, and leaves alone what running instances still use.
#include "app/app.h"
#include "app/product_page.h"
#include "platform/private_temp.h"
#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(LeftoverTempFiles, StartUpRemovesThemButNotWhatARunningInstanceHolds)
{
    testsupport::resetApplication();
    setProductPageForTesting(QUrl(QStringLiteral("http://127.0.0.1:9/products/tarvelin/")));
    const auto reset = qScopeGuard([] {
        testsupport::resetApplication();
        setProductPageForTesting(QUrl());
    });
    testsupport::TempDir base;
    const testsupport::EnvironmentScope tmp("TMPDIR", QFile::encodeName(base.path()));
    const QString folder = makePrivateTempFolder(base.path());
    ASSERT_FALSE(folder.isEmpty());
    ASSERT_TRUE(testsupport::writeFile(folder + QStringLiteral("trv-1.jpg"), "x"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("trv-work-left")));
    ASSERT_TRUE(testsupport::writeFile(folder + QStringLiteral("trv-work-left/trv-trial-1.jpg"), "x"));
    QString held;
    const int heldFd = makeHeldFolder(folder, &held);
    ASSERT_GE(heldFd, 0);
    const auto release = qScopeGuard([heldFd] { ::close(heldFd); });
    ASSERT_TRUE(testsupport::writeFile(held + QStringLiteral("trv-trial-2.jpg"), "x"));

    ASSERT_TRUE(app().Event_Opening());
    EXPECT_EQ(app().pathToTemp, folder);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QDir(held).dirName()});
    EXPECT_TRUE(QFileInfo::exists(held + QStringLiteral("trv-trial-2.jpg")));
}
