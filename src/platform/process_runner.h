#pragma once
// Runs an external program with an argument vector, never through a shell, and waits
// for it on the calling thread.

#include <QString>
#include <QStringList>
#include <functional>

struct ProcessOptions {
    int timeoutMs = -1;          // kill the program and report failure after this long; -1: wait forever
    bool mergeOutput = true;     // error output joins the normal output (callers judge "the output")
    QString stdoutFile;          // when set, standard output goes to this file instead of `output`
    QString workingDirectory;    // empty: the current one
    bool keepErrorOutput = true; // false: the error output is dropped (a list read from stdout)
    // When set, called about every 30 ms while the program runs (so a window stays alive);
    // answering false kills the program, which is then reported as killed (exit code 137).
    std::function<bool()> whileWaiting;
};

struct ProcessResult {
    int exitCode = -1;   // the program's exit code; non-zero when it could not start, crashed or timed out
    QString output;      // decoded as UTF-8
    bool started = false;
    bool timedOut = false;
};

ProcessResult runProgram(const QString &program, const QStringList &arguments,
                         const ProcessOptions &options = {});

// Renders a program and its arguments as one POSIX shell command line, each word quoted
// where needed, so a logged command can be pasted into a terminal.
QString shellQuoted(const QString &program, const QStringList &arguments);
QString shellQuoteWord(const QString &word);
