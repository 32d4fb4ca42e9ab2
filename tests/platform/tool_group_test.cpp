// A tool is stopped with everything it started, and what it writes is kept up to a limit:
// stand-in tools (shell scripts) start a child, note its process id in a file, and then
// wait, end, or flood their output; after the run, the child is gone and the output bounded.
#include "exiftool_stand_in.h"
#include "platform/process_runner.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

qint64 notedPid(const QString &file) { return QString::fromLatin1(testsupport::contentOf(file)).trimmed().toLongLong(); }

// Starts `command` as the tool's child, which notes its process id in the file "$0" names
// before it runs, and waits until it has: so no stop comes before the note.
QString startChild(const char *command)
{
    return QStringLiteral("sh -c 'echo $$ > \"$0.part\"; mv \"$0.part\" \"$0\"; exec %1' \"$0\" & "
                          "until [ -e \"$0\" ]; do sleep 0.01; done; ")
        .arg(QLatin1String(command));
}

} // namespace

TEST(ToolGroup, EverythingAToolStartedEndsWithItAndItsOutputIsKeptWithinTheLimit)
{
    constexpr qint64 kLimit = 64 * 1024;
    struct Case {
        const char *name;
        QString script;
        bool toFile;        // standard output goes to a file (bounded by the file limit)
        bool stopWhenNoted; // a turn asks the run to stop once the child is noted
        int exitCode;       // -1: either way (it ends by itself, or at the limit)
        bool overLimit;
    };
    const QList<Case> cases{
        // A shell's background child ignores SIGINT: it ends at SIGKILL.
        {"stopped, its child sleeping", startChild("sleep 1000") + "wait", false, true, 128 + SIGKILL, false},
        {"stopped, its child and itself deaf to SIGINT", "trap '' INT; " + startChild("sleep 1000") + "wait", false,
         true, 128 + SIGKILL, false},
        {"ended by itself, its child sleeping on", startChild("sleep 1000") + "exit 0", false, false, 0, false},
        {"its child floods the output while it waits", startChild("yes") + "wait", false, false, 124, true},
        {"its child floods the output after it ended", startChild("yes") + "exit 0", false, false, -1, false},
        {"it floods its output file", "echo $$ > \"$0\"; exec yes", true, false, 124, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const QString noted = dir.file("child");
        ProcessOptions options;
        options.outputLimit = kLimit;
        options.outputFileLimit = kLimit;
        options.stopGraceMs = 200;
        if (c.toFile)
            options.stdoutFile = dir.file("out");
        options.whileWaiting = [&] { return !c.stopWhenNoted || notedPid(noted) == 0; };
        const ProcessResult result = runProgram("/bin/sh", {"-c", c.script, noted}, options);
        const qint64 child = notedPid(noted);
        ASSERT_GT(child, 0);
        EXPECT_FALSE(processRunning(child)) << "left running";
        if (processRunning(child))
            ::kill(pid_t(child), SIGKILL);
        if (c.exitCode >= 0) {
            EXPECT_EQ(result.exitCode, c.exitCode);
            EXPECT_EQ(result.outputOverLimit, c.overLimit);
            EXPECT_EQ(result.endedAtLimit(), c.overLimit);
        }
        EXPECT_FALSE(result.leftRunning);
        EXPECT_LE(result.output.size(), kLimit);
    }
}

// Out of this program's process group, a tool no longer gets the terminal's interrupt with
// it. This test runs itself as a second program, which starts a tool that notes its process
// id and waits, and is killed; the tool must not stay behind.
TEST(ToolGroup, AToolEndsWhenTheProgramThatStartedItIsKilled)
{
    static const char *const kFolder = "TARVELIN_TEST_TOOL_FOLDER";
    if (qEnvironmentVariableIsSet(kFolder)) {
        const QString noted = qEnvironmentVariable(kFolder) + QStringLiteral("/tool");
        ProcessOptions options;
        options.whileWaiting = [&] {
            if (notedPid(noted) > 0)
                ::kill(::getpid(), SIGKILL);
            return true;
        };
        runProgram("/bin/sh", {"-c", "echo $$ > \"$0.part\"; mv \"$0.part\" \"$0\"; exec sleep 1000", noted}, options);
    }

    testsupport::TempDir dir;
    EXPECT_TRUE(testsupport::rerunTestWasKilled(kFolder, dir.path()));
    const qint64 tool = notedPid(dir.file("tool"));
    ASSERT_GT(tool, 0);
    QElapsedTimer waited;
    waited.start();
    while (processRunning(tool) && !waited.hasExpired(10000))
        QThread::msleep(10);
    EXPECT_FALSE(processRunning(tool)) << "left running";
    if (processRunning(tool))
        ::kill(pid_t(tool), SIGKILL);
}
