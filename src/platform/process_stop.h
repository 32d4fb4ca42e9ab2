#pragma once
// Stopping a tool so that it can finish its file, and never waiting on one that does not end.
// ExifTool finishes copying a new version into a file when interrupted there, and removes its
// temporary file otherwise; a kill in that copy would leave the file half old, half new. So a
// tool first gets SIGCONT (a stopped one could not act on anything), then SIGINT and a grace
// period, and SIGKILL only after that. Every tool runs in a process group of its own and the
// signals go to the whole group, so that nothing it started (a wrapper script's program, a
// helper) runs on after it. A process stuck in the kernel (a hung disk) outlasts even
// SIGKILL: it is let go, and nothing ever waits for it.
//
// A tool's output is read in small pieces and kept up to a limit: a tool that floods its
// output (or a process it started that keeps the pipe open and writing) neither fills the
// memory nor keeps a wait from ending.

#include "platform/tool_memory.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

// How often a wait on a tool hands the window a turn, and how long one turn may take.
constexpr int kToolTurnMs = 30;
// QProcess reports a failed start at once; this only bounds a start that never reports.
constexpr int kToolStartWaitMs = 10000;
// Time for a tool interrupted with SIGINT to finish what it must (a copy of a large file).
constexpr int kStopGraceMs = 5000;
// Time for SIGKILL to take effect; a process still there after it is stuck in the kernel.
constexpr int kKilledWaitMs = 1000;

// The output of a running tool as it is kept: at most `limit` bytes of its read channel.
// Past the limit the channel is closed (what comes after is read and dropped), and
// overLimit() says so.
class ToolOutput {
public:
    // `channel`: the channel kept; none when the tool's output goes to a file or nowhere.
    // The other channels are closed, so that nothing reads them into memory either.
    ToolOutput(QProcess &process, std::optional<QProcess::ProcessChannel> channel, qint64 limit);

    // Waits up to `ms` for the tool to end, keeping what it writes meanwhile; returns
    // early once the output passes its limit. Answers whether the tool has ended.
    bool waitEnded(int ms);
    // The same, but returns also as soon as the tool has written anything.
    bool waitForMore(int ms);

    const QByteArray &bytes() const { return m_bytes; }
    bool overLimit() const { return m_overLimit; }

private:
    // Keeps what the tool has written so far, up to the limit; answers whether the output
    // passed the limit just now.
    bool take();

    QProcess &m_process;
    std::optional<QProcess::ProcessChannel> m_channel;
    qint64 m_limit;
    QByteArray m_bytes;
    bool m_overLimit = false;
};

// Stops the tool that runs in `process`, with the process group `group` (its process id,
// noted when it started: QProcess forgets it once the tool ends), as described above:
// SIGCONT, SIGINT, up to `graceMs`, SIGKILL, up to kKilledWaitMs, each to the whole group
// (as signalToolGroup sends it). Also ends what the tool left running after it ended by
// itself; what the program cannot reach of that (processes below one that left the group, on
// a system that signals no group through a process descriptor) is left to the watcher, and
// the stop answers that the group has not ended. What of the group has ended and this
// program holds is reaped (tool_orphans.h). `turn`, when set,
// is called at least once in each of those waits that does not end at once, and about every
// kToolTurnMs of it (the window stays alive). `output`, when given, keeps what the tool
// writes meanwhile; otherwise it is dropped. Answers whether the tool and its group have
// ended; nothing in it waits longer than those bounds.
bool stopProcess(QProcess &process, qint64 group, int graceMs, const std::function<void()> &turn = {},
                 ToolOutput *output = nullptr);

// Whether a process of `group` is still there (one that has ended and waits to be reaped
// is not).
bool processGroupAlive(qint64 group);

// Sends `signal` to the group `group` of the tool that runs in `process`, as a stop does: by
// the group's id only while `process` holds the tool unreaped (no other process can have its
// id then), else through the tool's process descriptor, which names its group for good, or,
// where the system cannot signal a group that way, by the group's id while this program
// holds another process of the group unreaped (tool_orphans.h); nothing is sent where none of
// these can be.
void signalToolGroup(const QProcess &process, qint64 group, int signal);

// Whether this system signals a whole group through its leader's process descriptor (Linux
// 6.9 on; not Debian 12's 6.1), as a stop finds it.
bool systemSignalsGroupThroughDescriptor();

// Gives up a process object. One whose process has ended is destroyed; one still running is
// kept until its process ends (destroying it would kill and wait for it), then destroyed;
// nothing it writes meanwhile is kept. `onEnded` is called once the process has ended, at
// once or later (from the event loop).
void releaseProcess(std::unique_ptr<QProcess> process, std::function<void()> onEnded = {});

// Starts `program` with `arguments` in `process` as a tool: in a process group of its own
// and under the memory bound `memoryBound` (below), and watched should this program die
// (tool_watch.h), with `graceMs` between the interrupt and the kill then. Answers the tool's
// process group, or 0 when it could not start: `process` is then given up, and `failure`
// says why.
qint64 startTool(std::unique_ptr<QProcess> &process, const QString &program, const QStringList &arguments,
                 QIODevice::OpenMode mode, int graceMs, QString &failure, qint64 memoryBound = kToolMemoryBound);

// Run in every tool's child process before it starts: it sets the tool's memory bound
// (tool_memory.h); makes the tool the leader of a process group of its own; lets the interrupt above reach it even when this program was
// started with SIGINT ignored (a background job of a shell), which a child would otherwise
// inherit; and has the kernel interrupt it should this program die without stopping it
// (ExifTool, kept open, would otherwise wait for ever at the end of its input). What the tool
// starts is the watcher's to stop then (tool_watch.h).
void prepareToolChild(qint64 memoryBound);

// Tests make a process outlast the whole stop: `lastSignal` replaces SIGKILL (one the test's
// process ignores), `graceMs` (when 0 or more) replaces every grace period. {} restores both.
struct StopStepsForTesting {
    int lastSignal = 0;
    int graceMs = -1;
};
void setStopStepsForTesting(StopStepsForTesting steps);
