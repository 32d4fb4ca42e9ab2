// A tool is stopped with everything it started, and what it writes is kept up to a limit:
// stand-in tools (shell scripts) start a child, note its process id in a file, and then
// wait, end, or flood their output; after the run, the child is gone and the output bounded.
#include "exiftool_stand_in.h"
#include "platform/process_runner.h"
#include "platform/test_seams.h"
#include "platform/tool_orphans.h"
#include "platform/tool_watch.h"
#include "test_support.h"

#include <QFile>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

qint64 notedPid(const QString &file) { return QString::fromLatin1(testsupport::contentOf(file)).trimmed().toLongLong(); }

// Whether process `pid` has ended as this program's child and waits to be reaped.
bool zombieOfThisProgram(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    // The command name in parentheses may hold anything: the fields follow its last ')'.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 && fields[0] == "Z" && fields[1].toLongLong() == ::getpid();
}

// The systems a stop runs on: this one as it is, which may or may not signal a group through
// its leader's process descriptor (Linux 6.9 on does, Debian 12's 6.1 does not), and one made
// to refuse that, as Linux before 6.9 does.
struct System {
    const char *name;
    bool refusesGroupThroughDescriptor;
};
const System kSystems[] = {{"this system as it is", false},
                           {"a system that signals no group through a descriptor", true}};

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
        // As a spare decoder's report, whose name is removed once it is open: the file is still
        // measured through the running program.
        {"it writes past the limit into its output file, whose name is gone",
         "echo $$ > \"$0\"; rm \"${0%/*}/out\"; head -c 1000000 /dev/zero; exec sleep 1000", true, false, 124, true},
    };
    for (const System &system : kSystems) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(system.name);
            seams::resetAll();
            seams::setGroupSignalsThroughDescriptorRefused(system.refusesGroupThroughDescriptor);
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
            seams::resetAll();
            const qint64 child = notedPid(noted);
            ASSERT_GT(child, 0);
            EXPECT_FALSE(processRunning(child)) << "left running";
            if (processRunning(child))
                ::kill(pid_t(child), SIGKILL);
            EXPECT_FALSE(zombieOfThisProgram(child)) << "ended, but never reaped";
            if (c.exitCode >= 0) {
                EXPECT_EQ(result.exitCode, c.exitCode);
                EXPECT_EQ(result.outputOverLimit, c.overLimit);
                EXPECT_EQ(result.endedAtLimit(), c.overLimit);
            }
            EXPECT_FALSE(result.leftRunning);
            EXPECT_LE(result.output.size(), kLimit);
        }
    }
}

// Should the program that started a tool be killed, the tool ends with everything it started,
// stopped as a tool is stopped: also what a wrapper script started (the kernel's interrupt at
// the program's death reaches the wrapper alone, and a shell waiting on its program does not
// pass it on). This test runs itself as a second program, which starts the case's wrapper; it
// kills itself once the wrapper's program has noted itself.
TEST(ToolGroup, EverythingAToolStartedEndsWhenTheProgramThatStartedItIsKilled)
{
    static const char *const kFolder = "TARVELIN_TEST_TOOL_FOLDER";
    if (qEnvironmentVariableIsSet(kFolder)) {
        const QString folder = qEnvironmentVariable(kFolder);
        testsupport::writeFile(folder + QStringLiteral("/watcher"), QByteArray::number(toolWatchProcessId()));
        ProcessOptions options;
        options.stopGraceMs = int(notedPid(folder + QStringLiteral("/grace")));
        options.whileWaiting = [&] {
            if (notedPid(folder + QStringLiteral("/program.pid")) > 0)
                ::kill(::getpid(), SIGKILL);
            return true;
        };
        runProgram(folder + QStringLiteral("/wrapper"), {folder}, options);
    }

    // The program notes its process id in "$1/program.pid" and runs on.
    const QString sleeps = QStringLiteral("echo $$ > \"$1/program.pid\"; exec sleep 1000");
    struct Case {
        const char *name;
        const char *wrapperRuns;  // how the wrapper runs the program, "$1/program"
        QString program;
        bool finishes;  // the program, interrupted, writes "$1/finished" and ends
    };
    const QList<Case> cases{
        {"the tool itself", "exec \"$1/program\" \"$1\"", sleeps, false},
        {"a wrapper waiting on its program", "\"$1/program\" \"$1\"", sleeps, false},
        // A shell's background program ignores SIGINT: it ends at SIGKILL.
        {"a wrapper waiting on its program in the background", "\"$1/program\" \"$1\" & wait", sleeps, false},
        // Interrupted before it is killed, as ExifTool must be to finish a copy into a file.
        {"a wrapper waiting on its program, which finishes its work when interrupted", "\"$1/program\" \"$1\"",
         "trap 'echo > \"$1/finished\"; exit 0' INT; echo $$ > \"$1/program.pid\"; while :; do sleep 0.1; done",
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        ASSERT_TRUE(testsupport::writeShellScript(
            dir.file("wrapper"), QStringLiteral("echo $$ > \"$1/group\"; ") + QLatin1String(c.wrapperRuns)));
        ASSERT_TRUE(testsupport::writeShellScript(dir.file("program"), c.program));
        // A program that finishes its work has all the time the watcher gives, however busy
        // the machine; one that ends only at SIGKILL gets it soon.
        ASSERT_TRUE(testsupport::writeFile(dir.file("grace"), c.finishes ? "60000" : "200"));
        EXPECT_TRUE(testsupport::runTestAgain({kFolder, dir.path()}).killed);
        const qint64 group = notedPid(dir.file("group"));
        const qint64 program = notedPid(dir.file("program.pid"));
        const qint64 watcher = notedPid(dir.file("watcher"));
        ASSERT_GT(group, 0);
        ASSERT_GT(program, 0);
        ASSERT_GT(watcher, 0);
        EXPECT_TRUE(waitUntil([&] { return !processGroupAlive(group); })) << "left running";
        EXPECT_TRUE(waitUntil([&] { return !processRunning(watcher); })) << "the watcher outlived its program";
        EXPECT_EQ(QFile::exists(dir.file("finished")), c.finishes);
        if (processGroupAlive(group))
            ::kill(-pid_t(group), SIGKILL);  // leave nothing behind, even when the test fails
    }
}

// A group is signalled by its id only while this program holds a process of it unreaped: once
// its leader has been reaped, its id may lead someone else's processes. What the tool left
// running in its group is then stopped through the leader's process descriptor, or where the
// system cannot signal a group that way, by the id while that process, orphaned, is this
// program's child: a spare whose leader died while it waited (reaped when asked whether it
// still waits), and a run whose tool ended by itself. Where what runs on is no child of this
// program (its parent left the group), a process of the group that has ended holds the id: the
// program's reaping, which looks meanwhile, keeps it while the group runs.
TEST(ToolGroup, AGroupWhoseLeaderWasReapedIsSignalledOnlyWhileTheProgramHoldsAProcessOfIt)
{
    struct Case {
        const char *name;
        // Notes the process it leaves running in "$0"; where another holds the group, that one
        // (which the test ends once "$0.reads" says the tool waits) in "$0.holder", and the
        // parent that left the group in "$0.parent".
        QString script;
        bool spare;
    };
    const QList<Case> cases{
        // Its child sleeps on in its group; a shell's background child ignores SIGINT.
        {"a spare whose leader died while it waited", startChild("sleep 1000") + "read line", true},
        {"a run whose tool ended by itself", startChild("sleep 1000") + "exit 0", false},
        {"a spare whose leader died while it waited, held by a process of its group that has ended",
         QStringLiteral("sleep 1000 & echo $! > \"$0.holder\"; "
                        "sh -c 'echo $$ > \"$1.parent\"; sleep 1000 & echo $! > \"$1.part\"; mv \"$1.part\" \"$1\"; "
                        "exec setsid sleep 1000' sh \"$0\" & "
                        "until [ -e \"$0\" ]; do sleep 0.01; done; : > \"$0.reads\"; read line"),
         true},
    };
    const auto listed = [](qint64 pid) {
        ListedProcess found;
        findProcess([&](const ListedProcess &p) {
            found = p;
            return p.pid == pid;
        });
        return found.pid == pid ? found : ListedProcess{};
    };
    for (const System &system : kSystems) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(system.name);
            testsupport::TempDir dir;
            const QString noted = dir.file("child");
            ProcessOptions options;
            options.stopGraceMs = 200;
            seams::resetAll();
            seams::setGroupSignalsThroughDescriptorRefused(system.refusesGroupThroughDescriptor);
            qint64 holder = 0;
            qint64 parent = 0;
            if (c.spare) {
                StartedProgram program("/bin/sh", {"-c", c.script, noted}, options);
                const qint64 group = program.processId();
                ASSERT_GT(group, 0);
                ASSERT_TRUE(waitUntil([&] { return notedPid(noted) > 0; }));
                holder = notedPid(noted + ".holder");
                parent = notedPid(noted + ".parent");
                if (holder > 0) {
                    // It ends while the tool waits on its input, reaping nothing.
                    ASSERT_TRUE(waitUntil([&] { return QFile::exists(noted + ".reads"); }));
                    ASSERT_EQ(::kill(pid_t(holder), SIGKILL), 0);
                    ASSERT_TRUE(waitUntil([&] { return listed(holder).state == 'Z'; }));
                    ASSERT_TRUE(waitUntil([&] { return listed(parent).group != group; }));
                }
                ASSERT_EQ(::kill(pid_t(group), SIGKILL), 0);
                ASSERT_TRUE(waitUntil([&] { return !program.waiting(); }));
                EXPECT_TRUE(processRunning(notedPid(noted)));
                reapOrphans();
                seams::setRecordSignals(true);
                program.stop();
            } else {
                seams::setRecordSignals(true);
                const ProcessResult result = runProgram("/bin/sh", {"-c", c.script, noted}, options);
                EXPECT_EQ(result.exitCode, 0);
            }
            const QList<seams::SentSignal> sent = seams::signalsSent();
            const bool throughDescriptor = systemSignalsGroupThroughDescriptor();
            seams::resetAll();
            const qint64 child = notedPid(noted);
            ASSERT_GT(child, 0);
            EXPECT_FALSE(sent.isEmpty()) << "what it left running is stopped";
            for (const seams::SentSignal &s : sent) {
                if (!throughDescriptor) {
                    EXPECT_EQ(s.route, seams::SignalRoute::HeldMember) << "signal " << s.signal;
                    EXPECT_EQ(s.holder, holder > 0 ? holder : child)
                        << "signal " << s.signal << " held by another process";
                } else {
                    EXPECT_EQ(s.route, seams::SignalRoute::LeaderDescriptor) << "signal " << s.signal;
                }
            }
            EXPECT_TRUE(waitUntil([&] { return !processRunning(child); })) << "left running";
            if (processRunning(child))
                ::kill(pid_t(child), SIGKILL);
            EXPECT_FALSE(zombieOfThisProgram(child)) << "ended, but never reaped";
            EXPECT_FALSE(zombieOfThisProgram(holder)) << "held after its group ended";
            if (parent > 0)
                ::kill(pid_t(parent), SIGKILL);  // it left the group: no stop of the tool's reaches it
        }
    }
}

// The program is the reaper of its descendants' orphans, so what a desktop opener leaves
// becomes its child: QProcess::startDetached (as the desktop's "open this address" starts its
// opener) starts ten that each start a child and end at once. Each of them, opener and child,
// is reaped soon after its end, whatever group it leads, with no tool run after it.
TEST(ToolGroup, WhatTheProgramAdoptsIsReapedSoonAfterItsEndWhateverGroupItLeads)
{
    struct Orphan {
        const char *name;
        const char *command;
    };
    const Orphan orphans[] = {{"a child that leads a group of its own", "setsid sleep 0.2"},
                              {"a child in its opener's group", "sleep 0.2"}};
    for (const System &system : kSystems) {
        for (const Orphan &orphan : orphans) {
            SCOPED_TRACE(orphan.name);
            SCOPED_TRACE(system.name);
            seams::resetAll();
            seams::setGroupSignalsThroughDescriptorRefused(system.refusesGroupThroughDescriptor);
            testsupport::TempDir dir;
            QStringList notes;
            for (int i = 0; i < 10; ++i) {
                notes << dir.file(QStringLiteral("opener%1").arg(i));
                // The opener notes its own id and its child's, then ends.
                const QString opener =
                    QStringLiteral("%1 & echo $$ $! > \"$0.part\"; mv \"$0.part\" \"$0\"").arg(QLatin1String(orphan.command));
                ASSERT_TRUE(QProcess::startDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), opener, notes.last()}));
            }
            QList<qint64> pids;
            ASSERT_TRUE(waitUntil([&] {
                pids.clear();
                for (const QString &note : notes)
                    for (const QByteArray &pid : testsupport::contentOf(note).simplified().split(' '))
                        if (pid.toLongLong() > 0)
                            pids << pid.toLongLong();
                return pids.size() == 2 * notes.size();
            }));
            const auto left = [&] {
                QList<qint64> lingering;
                for (const qint64 pid : pids)
                    if (processRunning(pid) || zombieOfThisProgram(pid))
                        lingering << pid;
                return lingering;
            };
            EXPECT_TRUE(waitUntil([&] { return left().isEmpty(); }, 30000))
                << left().size() << " of " << pids.size() << " still running or never reaped";
            seams::resetAll();
        }
    }
}

// A tool leads a group of its own as many an orphan does; it is still never reaped but by its
// process object, which would otherwise lose its end: the reaping looks while the tool has ended
// and its process object has not yet taken that in.
TEST(ToolGroup, AToolThatHasEndedIsLeftToItsProcessObject)
{
    StartedProgram program("/bin/sh", {"-c", "exit 7"}, ProcessOptions{});
    const qint64 pid = program.processId();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(waitUntil([&] { return zombieOfThisProgram(pid); }));
    reapOrphans();
    EXPECT_TRUE(zombieOfThisProgram(pid));
    EXPECT_EQ(program.finish({}).exitCode, 7);
}
