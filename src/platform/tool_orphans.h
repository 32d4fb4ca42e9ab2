#pragma once
// What a tool leaves running once its own process has ended (a program it started in the
// background, or one whose parent in the tool's group died) stays this program's to stop.
// The program is the reaper of its descendants' orphans: such a process becomes the program's
// own child rather than the system's, and it is not reaped, so its group's id is given to no
// other process, until the program has ended it. So the group's id can be signalled while the
// program holds a process of the group, on every system, also one that signals no group
// through a process descriptor (Linux before 6.9).
//
// Orphans that come from elsewhere (what a desktop opener left behind) are reaped once they
// end, as the system would have, so that none lingers as a zombie.

#include <QtGlobal>
#include <functional>

// Makes this program the reaper of its descendants' orphans. Called once at start-up.
void adoptOrphans();

// Whether a process of `group` other than its leader is this program's child, not reaped:
// the group's id then names that group and no other. (Its leader, the tool, has been reaped
// by its process object by then: a child of this program whose id is the group's would be a
// later process that took the number.)
bool holdsToolGroup(qint64 group);

// Sends `signal` (0: none) to `group` by its id if holdsToolGroup(group), and answers whether
// it did; nothing reaps the held process between the look and the signal.
bool signalHeldToolGroup(qint64 group, int signal);

// Reaps every child of this program that has ended and is an orphan: a process of a group that
// it does not lead and that is not this program's own. Neither a tool's leader (it leads its
// group, and its process object reaps it) nor a helper that a library started in the program's
// group is taken from whoever waits for it.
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
