// How runProgram waits: for ever, until a deadline, or in turns that may ask it to stop; and
// how it stops a program: so that it can finish its work, and never waiting on one for ever.
#include "exiftool_stand_in.h"
#include "platform/process_runner.h"

#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

TEST(RunProgramWait, EndsByTheProgramTheDeadlineOrTheTurn)
{
    const QString perl = QStandardPaths::findExecutable(QStringLiteral("perl"));
    ASSERT_FALSE(perl.isEmpty());
    testsupport::TempDir dir;
    const QString go = dir.file("go");
    // Answers after 300 ms; once a turn has let it go on; or after 20 s (long enough to tell,
    // short enough not to hang a fault).
    const QStringList quick{"-e", "select(undef, undef, undef, 0.3); print qq(done\\n)"};
    const QStringList afterATurn{"-e", "select(undef, undef, undef, 0.01) until -e $ARGV[0]; print qq(done\\n)", go};
    const QStringList stuck{"-e", "sleep 20"};

    struct Case {
        const char *name;
        QStringList arguments;
        int timeoutMs;
        int stopAtTurn;  // 0: the turns never ask to stop; -1: no turns
        int exitCode;
        bool timedOut;
        QString output;
    };
    const QList<Case> cases{
        {"waits for ever", quick, -1, -1, 0, false, "done\n"},
        {"waits in turns", afterATurn, -1, 0, 0, false, "done\n"},
        {"deadline", stuck, 200, -1, 124, true, "timed out"},
        {"deadline between turns", stuck, 200, 0, 124, true, "timed out"},
        {"a turn asks to stop", stuck, -1, 3, 128 + 9, false, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(go);
        ProcessOptions options;
        options.timeoutMs = c.timeoutMs;
        int turns = 0;
        bool stopAsked = false;
        // Counts the turns until one asks to stop; the turns of the stop itself are not asked.
        if (c.stopAtTurn >= 0)
            options.whileWaiting = [&] {
                if (stopAsked)
                    return false;
                testsupport::writeFile(go, "go");
                stopAsked = ++turns == c.stopAtTurn;
                return !stopAsked;
            };
        const ProcessResult result = runProgram(perl, c.arguments, options);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.timedOut, c.timedOut);
        if (!c.output.isNull()) {
            EXPECT_EQ(result.output, c.output);
        }
        if (c.stopAtTurn > 0) {
            EXPECT_EQ(turns, c.stopAtTurn);
        } else if (c.stopAtTurn == 0) {
            EXPECT_GT(turns, 0);  // a turn comes also when the deadline passes within a wait
        }
    }
}

TEST(RunProgramWait, AProgramToStopMayFinishItsWorkAndOneThatNeverEndsIsLetGo)
{
    const QString perl = QStandardPaths::findExecutable(QStringLiteral("perl"));
    ASSERT_FALSE(perl.isEmpty());
    struct Case {
        const char *name;
        const char *handlers;     // perl, run first
        bool stopsItself;         // SIGSTOP to itself once its id is written
        int timeoutMs;            // -1: a turn asks it to stop once its id is written
        int graceMs;              // what it is given to finish once asked to stop
        bool outlastsEverySignal; // stuck in the kernel: SIGKILL stands for a signal it ignores
        int exitCode;
        QString output;
    };
    // One that finishes its work is given a grace it never needs whole, however busy the
    // machine; one that would never end is given a short one, all of which passes.
    const QList<Case> cases{
        {"stopped, finishes its work on SIGINT", "$SIG{INT} = sub { print qq(finished\\n); exit 3 };", true, 500,
         60000, false, 124, "finished\n"},
        {"deaf to SIGINT: killed after the grace", "$SIG{INT} = 'IGNORE';", false, -1, 300, false, 128 + 9, QString()},
        {"outlasts every signal: let go", "$SIG{INT} = $SIG{TERM} = 'IGNORE';", true, -1, 300, true, 128 + 9,
         QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const QString idFile = dir.file("id");
        const QString script = QString::fromLatin1(c.handlers)
            + QStringLiteral("$| = 1; open(my $f, '>', \"$ARGV[0].part\") or die; print $f $$; close $f;"
                             " rename(\"$ARGV[0].part\", $ARGV[0]) or die;")
            + (c.stopsItself ? QStringLiteral("kill 'STOP', $$;") : QString()) + QStringLiteral("sleep 20;");
        const auto processId = [&] {
            QFile file(idFile);
            return file.open(QIODevice::ReadOnly) ? file.readAll().toLongLong() : 0;
        };
        setStopStepsForTesting({c.outlastsEverySignal ? SIGTERM : 0, -1});
        ProcessOptions options;
        options.timeoutMs = c.timeoutMs;
        options.stopGraceMs = c.graceMs;
        bool stopAsked = false;
        int turnsInStop = 0;
        const QDeadlineTimer hangGuard(60000);
        options.whileWaiting = [&] {
            // The deadline passes only once the program has its handlers (its id is written
            // after them): the first turn waits for that, whenever the machine lets it come.
            if (c.timeoutMs > 0)
                while (processId() == 0 && !hangGuard.hasExpired())
                    QThread::msleep(5);
            if (stopAsked || c.timeoutMs > 0)
                ++turnsInStop;
            else
                stopAsked = processId() > 0;
            return !stopAsked;
        };
        const ProcessResult result = runProgram(perl, {"-e", script, idFile}, options);
        setStopStepsForTesting({});
        const qint64 pid = processId();
        ASSERT_GT(pid, 0);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.timedOut, c.timeoutMs > 0);
        EXPECT_EQ(result.leftRunning, c.outlastsEverySignal);
        if (!c.output.isNull()) {
            EXPECT_EQ(result.output, c.output);
        }
        // The window stays alive while the program is being stopped.
        if (c.timeoutMs < 0) {
            EXPECT_GT(turnsInStop, 0);
        }
        // Not waited for, and not killed on the way out either.
        EXPECT_EQ(processRunning(pid), c.outlastsEverySignal);
        if (c.outlastsEverySignal)
            ::kill(pid_t(pid), SIGKILL);
    }
}

// Started as a background job of a shell, this program inherits SIGINT ignored; its tools
// must not, or the interrupt that lets them finish their work would never reach them.
TEST(RunProgramWait, AToolHearsTheInterruptAlsoWhenThisProgramIgnoresIt)
{
    testsupport::TempDir dir;
    const QString readyFile = dir.file("ready");
    // A shell cannot trap a signal that was ignored when it started. The interrupt goes to the
    // whole group, so the sleep may have ended before the trap asks it to.
    const QString script
        = QStringLiteral("trap 'kill $! 2>/dev/null; echo interrupted; exit 3' INT; : > \"$0\"; sleep 20 & wait");
    const auto previous = ::signal(SIGINT, SIG_IGN);
    ProcessOptions options;
    options.stopGraceMs = 10000;
    options.whileWaiting = [&] { return !QFile::exists(readyFile); };
    const ProcessResult result = runProgram(QStringLiteral("/bin/sh"), {"-c", script, readyFile}, options);
    ::signal(SIGINT, previous);
    EXPECT_EQ(result.output, QStringLiteral("interrupted\n"));
}

TEST(RunProgramEnvironment, EntriesJoinThisProgramsOwnWhole)
{
    const QString env = QStandardPaths::findExecutable(QStringLiteral("env"));
    ASSERT_FALSE(env.isEmpty());
    qputenv("TRV_INHERITED", "kept");
    ProcessOptions options;
    options.keepErrorOutput = false;
    const ProcessResult plain = runProgram(env, {}, options);
    options.environment = {QStringLiteral("TRV_ADDED=a=b c"), QStringLiteral("TRV_INHERITED=over")};
    const ProcessResult added = runProgram(env, {}, options);
    qunsetenv("TRV_INHERITED");
    const QStringList plainLines = plain.output.split(QLatin1Char('\n'));
    const QStringList addedLines = added.output.split(QLatin1Char('\n'));
    EXPECT_TRUE(plainLines.contains(QStringLiteral("TRV_INHERITED=kept")));
    EXPECT_FALSE(plainLines.contains(QStringLiteral("TRV_ADDED=a=b c")));
    // The value after the first '=' arrives whole; an entry replaces the inherited value, and
    // everything else is inherited as before.
    EXPECT_TRUE(addedLines.contains(QStringLiteral("TRV_ADDED=a=b c")));
    EXPECT_TRUE(addedLines.contains(QStringLiteral("TRV_INHERITED=over")));
    EXPECT_EQ(addedLines.size(), plainLines.size() + 1);
}
