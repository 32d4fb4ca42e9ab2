// A tool is stopped with everything it started, and what it writes is kept up to a limit:
// stand-in tools (shell scripts) start a child, note its process id in a file, and then
// wait, end, or flood their output; after the run, the child is gone and the output bounded.
#include "exiftool_stand_in.h"
#include "platform/process_runner.h"
#include "test_support.h"

#include <csignal>
#include <gtest/gtest.h>

namespace {

qint64 notedPid(const QString &file) { return QString::fromLatin1(testsupport::contentOf(file)).trimmed().toLongLong(); }

// Notes the process id `$!` (the child just started) or `$$` in the file "$0" names.
QString note(const char *pid) { return QStringLiteral("echo %1 > \"$0.part\"; mv \"$0.part\" \"$0\"; ").arg(pid); }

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
        {"stopped, its child sleeping", "sleep 1000 & " + note("$!") + "wait", false, true, 128 + SIGKILL, false},
        {"stopped, its child and itself deaf to SIGINT", "trap '' INT; sleep 1000 & " + note("$!") + "wait", false,
         true, 128 + SIGKILL, false},
        {"ended by itself, its child sleeping on", "sleep 1000 & " + note("$!") + "exit 0", false, false, 0, false},
        {"its child floods the output while it waits", "yes & " + note("$!") + "wait", false, false, 124, true},
        {"its child floods the output after it ended", "yes & " + note("$!") + "exit 0", false, false, -1, false},
        {"it floods its output file", note("$$") + "exec yes", true, false, 124, true},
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
