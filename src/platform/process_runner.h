#pragma once
// Runs an external program with an argument vector, never through a shell, and waits
// for it on the calling thread, never without bound: a program that must stop is stopped so
// that it can finish its file (see process_stop.h), and one that outlasts even SIGKILL is
// let go.

#include "platform/process_stop.h"

#include <QString>
#include <QStringList>
#include <functional>

// Time limit of a run whose caller names none: ample for the small jobs that do not name
// one, and still an end for a tool that hangs.
constexpr int kDefaultToolTimeoutMs = 120000;

struct ProcessOptions {
    // Stop the program and report failure after this long; -1: no limit (only for a run whose
    // turns can end it).
    int timeoutMs = kDefaultToolTimeoutMs;
    bool mergeOutput = true;     // error output joins the normal output (callers judge "the output")
    QString stdoutFile;          // when set, standard output goes to this file instead of `output`
    QString workingDirectory;    // empty: the current one
    bool keepErrorOutput = true; // false: the error output is dropped (a list read from stdout)
    // When set, called about every 30 ms while the program runs (so a window stays alive);
    // answering false stops the program, which is then reported as killed (exit code 137).
    // It is also called while a program is being stopped; its answer is not asked for then.
    std::function<bool()> whileWaiting;
    // How long a program interrupted with SIGINT may take to finish before it is killed.
    int stopGraceMs = kStopGraceMs;
};

struct ProcessResult {
    int exitCode = -1;   // the program's exit code; non-zero when it could not start, crashed or timed out
    QString output;      // decoded as UTF-8
    bool started = false;
    bool timedOut = false;
    bool leftRunning = false;  // it outlasted every signal (stuck in the kernel) and was let go
};

ProcessResult runProgram(const QString &program, const QStringList &arguments,
                         const ProcessOptions &options = {});

// Renders a program and its arguments as one POSIX shell command line, each word quoted
// where needed, so a logged command can be pasted into a terminal.
QString shellQuoted(const QString &program, const QStringList &arguments);
QString shellQuoteWord(const QString &word);
