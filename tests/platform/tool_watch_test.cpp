// The watcher stops, at the death of its program, only groups it may still take for the
// program's: never one the program said had ended, nor one whose id now leads another group.
#include "exiftool_stand_in.h"
#include "platform/process_stop.h"
#include "platform/tool_watch.h"
#include "test_support.h"

#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

qint64 notedNumber(const QString &file)
{
    return QString::fromLatin1(testsupport::contentOf(file)).trimmed().toLongLong();
}

} // namespace

// This test runs itself as a second program, which notes a group that this one started (a
// sleeping process leading its own group) in its watcher as the case says, and kills itself.
TEST(ToolWatch, AGroupThatEndedOrWhoseIdLeadsAnotherGroupIsLeftAlone)
{
    static const char *const kFolder = "TARVELIN_TEST_WATCH_FOLDER";
    if (qEnvironmentVariableIsSet(kFolder)) {
        const QString folder = qEnvironmentVariable(kFolder);
        const qint64 group = notedNumber(folder + QStringLiteral("/group"));
        const QByteArray how = testsupport::contentOf(folder + QStringLiteral("/how"));
        if (how == "another's")
            watchToolGroupStartedAtForTesting(group, processStartTime(group) + 1, 200);
        else
            watchToolGroup(group, 200);
        if (how == "ended")
            unwatchToolGroup(group);
        testsupport::writeFile(folder + QStringLiteral("/watcher"), QByteArray::number(toolWatchProcessId()));
        ::kill(::getpid(), SIGKILL);
    }

    struct Case {
        const char *how;
        bool stopped;
    };
    // The first shows that the group would be stopped.
    const QList<Case> cases{{"started", true}, {"ended", false}, {"another's", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        testsupport::TempDir dir;
        auto sleeper = std::make_unique<QProcess>();
        QString failure;
        const qint64 group = startTool(sleeper, QStringLiteral("sleep"), {QStringLiteral("1000")},
                                       QIODevice::ReadOnly, 0, failure);
        ASSERT_GT(group, 0) << failure.toStdString();
        ASSERT_TRUE(testsupport::writeFile(dir.file("group"), QByteArray::number(group)));
        ASSERT_TRUE(testsupport::writeFile(dir.file("how"), c.how));
        EXPECT_TRUE(testsupport::rerunTestWasKilled(kFolder, dir.path()));
        const qint64 watcher = notedNumber(dir.file("watcher"));
        ASSERT_GT(watcher, 0);
        EXPECT_TRUE(waitUntil([&] { return !processRunning(watcher); })) << "the watcher outlived its program";
        EXPECT_EQ(!processGroupAlive(group), c.stopped);
        EXPECT_TRUE(stopProcess(*sleeper, group, 0));
    }
}
