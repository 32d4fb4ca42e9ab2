#pragma once
// Runs an external program with an argument vector, never through a shell, and waits
// for it on the calling thread, never without bound: a program that must stop is stopped so
// that it can finish its file, together with everything it started (see process_stop.h),
// and one that outlasts even SIGKILL is let go. What it writes is kept up to a limit.

#include "platform/process_stop.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// Time limit of a run whose caller names none: ample for the small jobs that do not name
// one, and still an end for a tool that hangs.
constexpr int kDefaultToolTimeoutMs = 120000;
// Output kept of a run whose caller names no limit: ample for ExifTool's tag listing of any
// real file (tens of KB) and its list of every writable tag (about 130 KB), and an end for
// a tool that floods.
constexpr qint64 kDefaultOutputLimit = 8 << 20;
// Size of the standard output file of a run whose caller names no limit: a picture tool's
// largest (a raw photo decoded whole, some hundred MB) fits.
constexpr qint64 kDefaultOutputFileLimit = qint64(1) << 30;

struct ProcessOptions {
    // Stop the program and report failure after this long; -1: no limit (only for a run whose
    // turns can end it).
    int timeoutMs = kDefaultToolTimeoutMs;
    // Stop the program and report it like one past its time limit once it has written more
    // than this into `output`, or into `stdoutFile`.
    qint64 outputLimit = kDefaultOutputLimit;
    qint64 outputFileLimit = kDefaultOutputFileLimit;
    QString stdoutFile;          // when set, standard output goes to this file instead of `output`
    QString workingDirectory;    // empty: the current one
    // Entries ("NAME=value") set in the program's environment on top of this program's own.
    QStringList environment;
    // True: the error output joins the normal output in `output` (callers judge "the
    // output"), or is all of `output` when standard output goes to a file. False: it is
    // dropped (a list read from standard output).
    bool keepErrorOutput = true;
    // When set, called about every kToolTurnMs while the program runs (so a window stays alive);
    // answering false stops the program, which is then reported as killed (exit code 137).
    // It is also called while a program is being stopped; its answer is not asked for then.
    std::function<bool()> whileWaiting;
    // How long a program interrupted with SIGINT may take to finish before it is killed.
    int stopGraceMs = kStopGraceMs;
    // The memory the program may take (tool_memory.h): its kind's bound.
    qint64 memoryBound = kToolMemoryBound;
};

struct ProcessResult {
    int exitCode = -1;   // the program's exit code; non-zero when it could not start, crashed or timed out
    QString output;      // decoded as UTF-8
    bool started = false;
    bool timedOut = false;
    bool outputOverLimit = false;  // stopped for writing more than its limit; `output` is cut there
    bool leftRunning = false;  // it outlasted every signal (stuck in the kernel) and was let go
    bool outOfMemory = false;  // it failed at its memory bound, saying so
    // The signal that ended it when this program sent none (a crash, the system's
    // out-of-memory killer); 0 otherwise.
    int crashSignal = 0;

    // Stopped at one of its limits, time or output: what output there is may be cut anywhere.
    bool endedAtLimit() const { return timedOut || outputOverLimit; }
};

ProcessResult runProgram(const QString &program, const QStringList &arguments,
                         const ProcessOptions &options = {});

// A program started ahead of need, so that its own start (loading its libraries) is over by
// the time it is wanted: it runs under its memory bound, in a group of its own and watched
// from the start, and waits on its standard input until it is handed over. Its time limit
// starts at the hand-over; its output limits and channels are those of the start (its
// standard output file stays bounded also once its name is removed). One that is never handed
// over is stopped as a group when given up.
class StartedProgram {
public:
    // Starts `program`; `options` gives all but the time limit and the turns, given at the
    // hand-over.
    StartedProgram(const QString &program, const QStringList &arguments, const ProcessOptions &options);
    ~StartedProgram();
    StartedProgram(const StartedProgram &) = delete;
    StartedProgram &operator=(const StartedProgram &) = delete;

    // Started, not yet handed over, and still running.
    bool waiting();
    // Writes `input` to the program and closes its standard input; its time limit of
    // `timeoutMs` (-1: none) starts now.
    void handOver(const QByteArray &input, int timeoutMs);
    // Waits up to `ms` after the hand-over for the program to write its first output, which
    // a program that answers when it has taken its input writes then; `turn`, when set, is
    // called about every kToolTurnMs, and answering false ends the wait. False only when the
    // program runs on past `ms` without a word: it did not take its input.
    bool answersWithin(int ms, const std::function<bool()> &turn = {});
    // Waits for the program handed over as runProgram waits, `whileWaiting` taking the
    // place of the options' own; answers as runProgram does.
    ProcessResult finish(std::function<bool()> whileWaiting = {});
    // Stops it as a group, had it not ended yet.
    void stop();
    // Its process (and group) id; 0 when it could not start or has been given up.
    qint64 processId() const { return m_process ? m_group : 0; }

private:
    ProcessOptions m_options;
    std::unique_ptr<QProcess> m_process;
    std::optional<ToolOutput> m_output;
    qint64 m_group = 0;
    QString m_failure;
    bool m_handedOver = false;
    QDeadlineTimer m_deadline;
};
