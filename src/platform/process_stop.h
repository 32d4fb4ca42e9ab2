#pragma once
// Stopping a tool so that it can finish its file, and never waiting on one that does not end.
// ExifTool finishes copying a new version into a file when interrupted there, and removes its
// temporary file otherwise; a kill in that copy would leave the file half old, half new. So a
// tool first gets SIGCONT (a stopped one could not act on anything), then SIGINT and a grace
// period, and SIGKILL only after that. A process stuck in the kernel (a hung disk) outlasts
// even SIGKILL: it is let go, and nothing ever waits for it.

#include <QtGlobal>
#include <functional>
#include <memory>

class QProcess;

// How often a wait on a tool hands the window a turn.
constexpr int kToolTurnMs = 30;
// QProcess reports a failed start at once; this only bounds a start that never reports.
constexpr int kToolStartWaitMs = 10000;
// Time for a tool interrupted with SIGINT to finish what it must (a copy of a large file).
constexpr int kStopGraceMs = 5000;
// Time for SIGKILL to take effect; a process still there after it is stuck in the kernel.
constexpr int kKilledWaitMs = 1000;

// Stops `process` as described above: SIGCONT, SIGINT, up to `graceMs`, SIGKILL, up to
// kKilledWaitMs. `turn`, when set, is called about every 30 ms of the waits (the window stays
// alive). Answers whether the process has ended; nothing in it waits longer than those bounds.
bool stopProcess(QProcess &process, int graceMs, const std::function<void()> &turn = {});

// Gives up a process object. One whose process has ended is destroyed; one still running is
// kept until its process ends (destroying it would kill and wait for it), then destroyed.
// `onEnded` is called once the process has ended, at once or later (from the event loop).
void releaseProcess(std::unique_ptr<QProcess> process, std::function<void()> onEnded = {});

// Run in every tool's child process before it starts: the interrupt above reaches the tool
// even when this program was started with SIGINT ignored (a background job of a shell),
// which a child would otherwise inherit.
void restoreInterruptInChild();

// Tests make a process outlast the whole stop: `lastSignal` replaces SIGKILL (one the test's
// process ignores), `graceMs` (when 0 or more) replaces every grace period. {} restores both.
struct StopStepsForTesting {
    int lastSignal = 0;
    int graceMs = -1;
};
void setStopStepsForTesting(StopStepsForTesting steps);
