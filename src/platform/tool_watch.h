#pragma once
// Should this program die without stopping its tools (killed, crashed), a small watcher
// process stops them in its place. The kernel's parent-death signal reaches a tool's own
// process only, and a wrapper script that waits on its program does not act on it: without
// the watcher, such a wrapper and what it started would run on for good.
//
// The watcher is forked once, at start-up, and learns over a socket each tool's process group
// as the tool starts and once the group has ended. When this program's end of the socket
// closes (the program has ended or died), it stops every group still noted as a tool is
// stopped (SIGCONT, SIGINT, the tool's grace period, SIGKILL: ExifTool finishes a copy into
// a file on SIGINT), and ends. It never signals a group the program said had ended: that
// group's id may lead someone else's processes by then. A group whose end the program had
// not yet seen is signalled only while its id still names it: its leader is the process
// that was started, or has ended while other processes of the group hold the id (a group's
// id is not given out again while any process of the group is left).

#include <QtGlobal>

// Forks the watcher. Called once, first thing in main(), before any thread runs; later
// calls do nothing. Without a watcher, a tool that is one program still ends at a death, but
// a wrapper and what it started may run on.
void startToolWatch();

// The tool whose process (the leader of its group) is `group` has started: should this
// program die, the group is stopped with `graceMs` between SIGINT and SIGKILL.
void watchToolGroup(qint64 group, int graceMs);
// Every process of `group` has ended (or the tool was let go): it is no longer watched.
void unwatchToolGroup(qint64 group);

// The watcher's process id, 0 when none runs.
qint64 toolWatchProcessId();

// Tests note a group as if its leader had started at `startTime` (clock ticks after boot,
// as /proc gives it): one that differs stands for a group id that leads someone else's
// group by now.
void watchToolGroupStartedAtForTesting(qint64 group, quint64 startTime, int graceMs);
// The start time of process `pid` as /proc gives it, 0 when it is not there.
quint64 processStartTime(qint64 pid);
