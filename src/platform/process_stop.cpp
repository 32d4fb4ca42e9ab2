#include "platform/process_stop.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QProcess>
#include <csignal>

namespace {

StopStepsForTesting &testSteps()
{
    static StopStepsForTesting steps;
    return steps;
}

// Waits up to `ms` for the process to end, in turns when there are any.
bool waitEnded(QProcess &process, int ms, const std::function<void()> &turn)
{
    const QDeadlineTimer deadline(qMax(0, ms));
    for (;;) {
        if (process.state() == QProcess::NotRunning)
            return true;
        const int left = int(deadline.remainingTime());
        if (process.waitForFinished(turn ? qMin(kToolTurnMs, left) : left) || process.state() == QProcess::NotRunning)
            return true;
        if (deadline.hasExpired())
            return false;
        if (turn)
            turn();
    }
}

} // namespace

bool stopProcess(QProcess &process, int graceMs, const std::function<void()> &turn)
{
    if (process.state() == QProcess::NotRunning)
        return true;
    const pid_t pid = pid_t(process.processId());
    if (pid > 0) {
        ::kill(pid, SIGCONT);
        ::kill(pid, SIGINT);
    }
    if (testSteps().graceMs >= 0)
        graceMs = testSteps().graceMs;
    if (waitEnded(process, graceMs, turn))
        return true;
    if (pid > 0)
        ::kill(pid, testSteps().lastSignal > 0 ? testSteps().lastSignal : SIGKILL);
    return waitEnded(process, kKilledWaitMs, turn);
}

void releaseProcess(std::unique_ptr<QProcess> process, std::function<void()> onEnded)
{
    if (!process)
        return;
    if (process->state() == QProcess::NotRunning) {
        process.reset();
        if (onEnded)
            onEnded();
        return;
    }
    // Never destroyed while its process runs: the destructor would kill it and wait up to
    // 30 s for an end that may never come. At the program's end it is simply left behind.
    QProcess *kept = process.release();
    QObject::connect(kept, &QProcess::finished, kept, [kept, onEnded = std::move(onEnded)] {
        if (onEnded)
            onEnded();
        kept->deleteLater();
    });
}

void setStopStepsForTesting(StopStepsForTesting steps) { testSteps() = steps; }

void restoreInterruptInChild()
{
    ::signal(SIGINT, SIG_DFL);
}
