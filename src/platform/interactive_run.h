#pragma once
// Tool runs on the window's thread outside a batch: a preview's tag listing and picture
// tools, the MIME-type query. The event loop keeps turning while a tool runs, so the
// windows stay alive and Quit gets through; a run ends at its time limit, and once a
// window it works for has closed (Quit closes them all) it ends at the next turn and no
// further run for that window starts.

#include "platform/process_runner.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

// How long `file --mime-type` may take: a tool stuck on a hung disk holds its caller no longer.
constexpr int kFileTypeRunMs = 5'000;

struct ToolRun {
    ProcessResult result;
    // Stopped, ended at its time or output limit, or not started because no window wanted
    // it any more: whatever output there is may be cut anywhere.
    bool endedEarly = false;
    // A program started ahead did not take its input within the time given for that: it was
    // stopped unused, and nothing ran.
    bool notTaken = false;
};

class InteractiveRuns {
public:
    // Runs for the windows `requesters`; with none, for the program as a whole (they then
    // end only at their time limit).
    explicit InteractiveRuns(const QList<QWidget *> &requesters = {});

    // False once a requester has closed (hidden after it was shown) or been deleted.
    bool wanted() const;
    // One turn of the event loop, for any wait on the window's thread; answers wanted().
    bool turn() const;

    // Runs `program` for at most `timeoutMs`, turning the event loop about every kToolTurnMs;
    // `options` gives everything else (output file, channels, output limits).
    ToolRun run(const QString &program, const QStringList &arguments, int timeoutMs,
                ProcessOptions options = {}) const;
    // The same for `program` (named `name`), started ahead: it is handed `input`, and its
    // time limit starts then; `afterHandOver`, when set, is called once it has its input,
    // before the wait. With `takeMs` (0 or more), a program that writes nothing within that
    // time (one that answers when it has taken its input) is stopped, and the run is
    // `notTaken`.
    ToolRun runStarted(StartedProgram &program, const QString &name, const QByteArray &input, int timeoutMs,
                       const std::function<void()> &afterHandOver = {}, int takeMs = -1) const;

private:
    struct Requester {
        QPointer<QWidget> window;
        bool wasVisible = false;
    };
    QList<Requester> m_requesters;
};

// Tests shorten the time limit of every run of `program` to `ms` (0: its own limit again).
void setRunLimitForTesting(const QString &program, int ms);
