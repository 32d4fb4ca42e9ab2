#pragma once
// What a tool leaves running once its own process has ended (a program it started in the
// background, or one whose parent in the tool's group died) stays this program's to stop.
// The program is the reaper of its descendants' orphans: such a process becomes the program's
// own child rather than the system's. While the tool's group has a process that runs, an ended
// one of the group is not reaped, so its group's id is given to no other process, until the
// program has ended the group. So the group's id can be signalled while the program holds a
// process of the group, on every system, also one that signals no group through a process
// descriptor (Linux before 6.9).
//
// Every other orphan that reaches the program (what a desktop opener or a browser left
// behind, whatever group it leads) is reaped within a second or so of its end, as the system
// would have, so that none lingers as a zombie. A child the program started itself is its
// starter's to reap: it is never taken from the process object or the code that waits for it.
// Neither is a child in the program's own group: libraries start their helpers there and
// wait for them.

#include <QtGlobal>
#include <functional>

class QProcess;

// Makes this program the reaper of its descendants' orphans and starts reaping them: a thread
// that looks once a second, one system call when nothing has ended. Called at start-up; later
// calls set the reaper again and start nothing more.
void adoptOrphans();

// Runs `start`, which starts one child and answers its process id (0: none started), so that
// the child is never reaped here, not even before `start` has answered: its starter waits for
// it. Once it has, forgetWaitedChild() lets its number go to others. In a child that `start`
// forks, nothing of this may run: the child execs or ends inside `start`.
qint64 startWaitedChild(const std::function<qint64()> &start);
void forgetWaitedChild(qint64 pid);

// Starts `process` through `start` (which calls one of its start functions) as such a child,
// forgotten once the process object has reaped it, or is destroyed.
void startWaitedProcess(QProcess &process, const std::function<void()> &start);

// The group of a tool that has started and not yet ended whole: an ended process of it is
// held while a process of the group runs. forgetToolGroup() once the group has ended or is
// given up.
void noteToolGroup(qint64 group);
void forgetToolGroup(qint64 group);

// Whether a process of `group` other than its leader is this program's child, not reaped:
// the group's id then names that group and no other. (Its leader, the tool, has been reaped
// by its process object by then: a child of this program whose id is the group's would be a
// later process that took the number.)
bool holdsToolGroup(qint64 group);

// Sends `signal` (0: none) to `group` by its id if holdsToolGroup(group), and answers whether
// it did; nothing reaps the held process between the look and the signal.
bool signalHeldToolGroup(qint64 group, int signal);

// Reaps every child of this program that has ended and is an orphan, as described above. The
// reaping thread calls it; so does every tool's start and stop, so that what a tool left is let
// go at once.
void reapOrphans();

// A process as /proc lists it.
struct ListedProcess {
    qint64 pid = 0;
    char state = 0;  // 'Z': ended, waiting to be reaped
    qint64 parent = 0;
    qint64 group = 0;
};
// Calls `look` on each process there is, until it answers true; answers whether it did, and
// `unlisted` where the processes cannot be listed.
bool findProcess(const std::function<bool(const ListedProcess &)> &look, bool unlisted = false);
