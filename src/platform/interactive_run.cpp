/*
 * Runs tools while the event loop keeps turning: each wait inside runProgram or a StartedProgram
 * calls turn(), which handles events and then asks wanted(). Once that answers false the wait ends
 * and the run is endedEarly; a run asked for after that returns at once with exit code 125.
 */
#include "platform/interactive_run.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHash>

namespace {

QHash<QString, int> &limitsForTesting()
{
    // Keyed by the program (or name) given to run and runStarted; a value found here replaces the
    // caller's timeoutMs.
    static QHash<QString, int> limits;
    return limits;
}

} // namespace

void setRunLimitForTesting(const QString &program, int ms)
{
    // Zero or below removes the entry, so that program's runs use the limit their caller gives
    // again.
    if (ms > 0)
        limitsForTesting().insert(program, ms);
    else
        limitsForTesting().remove(program);
}

InteractiveRuns::InteractiveRuns(const QList<QWidget *> &requesters)
{
    // Visibility is taken now: a window hidden at this point is never taken as closed while it
    // stays hidden, but a null window makes wanted() false from the start.
    for (QWidget *window : requesters)
        m_requesters.append({window, window && window->isVisible()});
}

bool InteractiveRuns::wanted() const
{
    for (const Requester &r : m_requesters)
        if (!r.window || (r.wasVisible && !r.window->isVisible()))
            return false;
    return true;
}

bool InteractiveRuns::turn() const
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, kToolTurnMs);
    return wanted();
}

ToolRun InteractiveRuns::run(const QString &program, const QStringList &arguments, int timeoutMs,
                             ProcessOptions options) const
{
    ToolRun run;
    if (!wanted()) {
        run.endedEarly = true;
        run.result.exitCode = 125;
        return run;
    }
    bool stopped = false;
    options.timeoutMs = limitsForTesting().value(program, timeoutMs);
    options.whileWaiting = [this, &stopped] {
        stopped = !turn();
        return !stopped;
    };
    run.result = runProgram(program, arguments, options);
    run.endedEarly = stopped || run.result.endedAtLimit();
    return run;
}

ToolRun InteractiveRuns::runStarted(StartedProgram &program, const QString &name, const QByteArray &input,
                                    int timeoutMs, const std::function<void()> &afterHandOver, int takeMs) const
{
    ToolRun run;
    if (!wanted()) {
        run.endedEarly = true;
        run.result.exitCode = 125;
        return run;
    }
    const int limitMs = limitsForTesting().value(name, timeoutMs);
    program.handOver(input, limitMs);
    if (afterHandOver)
        afterHandOver();
    bool stopped = false;
    const auto whileWaiting = [this, &stopped] {
        stopped = !turn();
        return !stopped;
    };
    // The wait for the first answer is held within the time limit: with takeMs 3000 and a limit of
    // 1000 it is 1000 ms, and a limit below zero leaves the full takeMs.
    if (takeMs >= 0 && !program.answersWithin(limitMs < 0 ? takeMs : qMin(takeMs, limitMs), whileWaiting)) {
        program.stop();
        run.notTaken = true;
        return run;
    }
    run.result = program.finish(whileWaiting);
    run.endedEarly = stopped || run.result.endedAtLimit();
    return run;
}
