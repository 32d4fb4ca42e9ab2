// How runProgram waits: for ever, until a deadline, or in turns that may ask it to stop.
#include "platform/process_runner.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <gtest/gtest.h>

TEST(RunProgramWait, EndsByTheProgramTheDeadlineOrTheTurn)
{
    const QString perl = QStandardPaths::findExecutable(QStringLiteral("perl"));
    ASSERT_FALSE(perl.isEmpty());
    // Answers after 300 ms, or after 20 s (long enough to tell, short enough not to hang a fault).
    const QStringList quick{"-e", "select(undef, undef, undef, 0.3); print qq(done\\n)"};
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
        {"waits in turns", quick, -1, 0, 0, false, "done\n"},
        {"deadline", stuck, 200, -1, 124, true, "timed out"},
        {"deadline between turns", stuck, 200, 0, 124, true, "timed out"},
        {"a turn asks to stop", stuck, -1, 3, 128 + 9, false, QString()},
    };
    for (const Case &c : cases) {
        ProcessOptions options;
        options.timeoutMs = c.timeoutMs;
        int turns = 0;
        if (c.stopAtTurn >= 0)
            options.whileWaiting = [&] { return ++turns != c.stopAtTurn; };
        QElapsedTimer took;
        took.start();
        const ProcessResult result = runProgram(perl, c.arguments, options);
        EXPECT_LT(took.elapsed(), 5000) << c.name;
        EXPECT_EQ(result.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(result.timedOut, c.timedOut) << c.name;
        if (!c.output.isNull()) {
            EXPECT_EQ(result.output, c.output) << c.name;
        }
        if (c.stopAtTurn > 0) {
            EXPECT_EQ(turns, c.stopAtTurn) << c.name;
        } else if (c.stopAtTurn == 0) {
            EXPECT_GE(turns, 5) << c.name;  // at least 200 ms in turns of at most 30 ms
        }
    }
}
