// Each running instance keeps its temporary files in a folder of its own that it holds
// locked, so that the clean-up of another (at its start, close or Quit) never removes what it
// still uses, while what an instance that ended early left behind goes.
#include "mainwindow/temp_cleanup.h"
#include "platform/instance_temp.h"
#include "platform/private_temp.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isFolder(const QString &path) { return QFileInfo(path).isDir() && !QFileInfo(path).isSymLink(); }

// Puts the private temporary folder (made under TMPDIR) in a folder of the test's own.
struct PrivateTemp {
    testsupport::TempDir base;
    testsupport::EnvironmentScope tmpdir{"TMPDIR", base.path().toUtf8()};
    QString folder() const { return privateTempFolderNow(); }
};

} // namespace

TEST(InstanceTempFolder, IsHeldUntilItsEndAndMadeAnewWhenItHasGone)
{
    PrivateTemp temp;
    const QString own = instanceTempFolder();
    ASSERT_TRUE(own.startsWith(temp.folder() + QStringLiteral("trv-work-"))) << own.toStdString();
    EXPECT_TRUE(own.endsWith(QLatin1Char('/')));
    EXPECT_TRUE(isPrivateFolder(own));
    EXPECT_EQ(instanceTempFolder(), own);
    const QString trial = own + QStringLiteral("trv-trial-1.jpg");
    ASSERT_TRUE(testsupport::writeFile(trial, "x"));

    // Its own clean-up, at start-up or at the end, leaves it whole; at the end it goes only
    // once nothing is left in it.
    EXPECT_EQ(removeLeftoverTempFiles(temp.folder()), 0);
    removeTempFilesAtEnd(temp.folder());
    EXPECT_TRUE(QFileInfo::exists(trial));
    EXPECT_EQ(removeLeftoverTempFiles(temp.folder()), 0);
    EXPECT_EQ(instanceTempFolder(), own);
    ASSERT_TRUE(QFile::remove(trial));
    removeTempFilesAtEnd(temp.folder());
    EXPECT_FALSE(QFileInfo::exists(own));

    // Used again: a new one. Removed by someone else, or a link put in its place: another.
    const QString next = instanceTempFolder();
    EXPECT_NE(next, own);
    EXPECT_TRUE(isFolder(next));
    ASSERT_TRUE(QDir(next).removeRecursively());
    const QString again = instanceTempFolder();
    EXPECT_NE(again, next);
    EXPECT_TRUE(isFolder(again));
    testsupport::TempDir elsewhere;
    ASSERT_TRUE(QDir(again).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere.path(), again.chopped(1)));
    const QString third = instanceTempFolder();
    EXPECT_NE(third, again);
    EXPECT_TRUE(isFolder(third));
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    removeTempFilesAtEnd(temp.folder());
}

TEST(InstanceTempFolder, GoesIntoThePrivateFolderTheCallerNamesWhileThatPassesTheCheck)
{
    PrivateTemp temp;
    testsupport::TempDir other;
    ASSERT_EQ(::chmod(QFile::encodeName(other.path()).constData(), 0700), 0);
    QString named = other.path() + QLatin1Char('/');
    EXPECT_TRUE(instanceTempFolder(&named).startsWith(other.path() + QStringLiteral("/trv-work-")));
    EXPECT_EQ(named, other.path() + QLatin1Char('/'));

    // Opened up to others: the private folder every start finds takes its place, and the
    // caller learns which that is.
    ASSERT_EQ(::chmod(QFile::encodeName(other.path()).constData(), 0755), 0);
    EXPECT_TRUE(instanceTempFolder(&named).startsWith(temp.folder() + QStringLiteral("trv-work-")));
    EXPECT_EQ(named, temp.folder());

    // No private folder at all: the system's reason, with the path it failed on.
    const QString blocker = other.file(QStringLiteral("a file"));
    ASSERT_TRUE(testsupport::writeFile(blocker, "not a folder"));
    testsupport::EnvironmentScope tmp("TMPDIR", QFile::encodeName(blocker + "/tmp"));
    testsupport::EnvironmentScope cache("XDG_CACHE_HOME", QFile::encodeName(blocker + "/cache"));
    QString whyNot;
    EXPECT_TRUE(instanceTempFolder(nullptr, &whyNot).isEmpty());
    EXPECT_EQ(whyNot, blocker + QStringLiteral(": ") + qt_error_string(ENOTDIR));
    removeTempFilesAtEnd(QString());
}

// Another instance (on another display, or with another configuration folder) shares the
// private folder: its files stay while it runs, also through this one's end, and go once it
// has been killed, though a program it started runs on.
TEST(InstanceTempFolder, AnotherInstancesFilesStayWhileItRunsAndNoProgramItStartedKeepsThem)
{
    static const char *const kChild = "TRV_HOLDING_INSTANCE";
    if (qEnvironmentVariableIsSet(kChild)) {
        const QString own = instanceTempFolder();
        ASSERT_TRUE(testsupport::writeFile(own + QStringLiteral("trv-trial-1.jpg"), "x"));
        qint64 tool = 0;
        ASSERT_TRUE(QProcess::startDetached(QStringLiteral("sleep"), {QStringLiteral("120")}, QString(), &tool));
        std::printf("held: %s\ntool: %lld\n", qPrintable(own), tool);
        std::fflush(stdout);
        for (;;)
            ::pause(); // until the test kills it
    }
    PrivateTemp temp;
    const std::unique_ptr<QProcess> other = testsupport::startTestAgain({kChild});
    QByteArray seen;
    const std::optional<QString> held = testsupport::waitForOutputLine(*other, "held: ", seen);
    const std::optional<QString> tool = testsupport::waitForOutputLine(*other, "tool: ", seen);
    ASSERT_TRUE(held && tool) << seen.toStdString();
    const auto endTool = qScopeGuard([&] { ::kill(pid_t(tool->toLongLong()), SIGKILL); });
    const QString trial = *held + QStringLiteral("trv-trial-1.jpg");

    EXPECT_EQ(removeLeftoverTempFiles(temp.folder()), 0);
    removeTempFilesAtEnd(temp.folder());
    EXPECT_TRUE(QFileInfo::exists(trial));

    other->kill();
    ASSERT_TRUE(other->waitForFinished(60000));
    ASSERT_EQ(::kill(pid_t(tool->toLongLong()), 0), 0) << "the program it started runs on";
    EXPECT_EQ(removeLeftoverTempFiles(temp.folder()), 1);
    EXPECT_FALSE(QFileInfo::exists(*held));
}
