#include "platform/tool_orphans.h"

#include "platform/test_seams.h"

#include <QList>
#include <QMutex>
#include <QProcess>
#include <QSet>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// How often the reaping thread looks for orphans that have ended.
constexpr long kReapLookSeconds = 1;

// What the program knows of its children. Never destroyed: the reaping thread may still look
// while the program ends.
struct Holdings {
    // Held while a look at what the program holds is acted on, and while the program reaps or
    // starts a child it waits for: a process seen held is not reaped before the signal that
    // relies on it has gone, and no child is reaped before its starter has noted it. Recursive:
    // a process object may report while it starts.
    QRecursiveMutex lock;
    // The children the program started itself and whose starters wait for them.
    QSet<qint64> waited;
    // The groups of tools that have not ended whole.
    QSet<qint64> toolGroups;
    // The program is ending: nothing is reaped any more.
    bool ending = false;
};

Holdings &holdings()
{
    static Holdings *const kept = new Holdings;
    return *kept;
}

// The fields of process `pid` from its line in /proc.
bool readListed(const char *pid, ListedProcess &listed)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%s/stat", pid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char line[512];
    const ssize_t n = ::read(fd, line, sizeof line - 1);
    ::close(fd);
    if (n <= 0)
        return false;
    line[n] = '\0';
    // The command name in parentheses may hold anything: the fields follow its last ')'.
    const char *end = std::strrchr(line, ')');
    long parent = 0;
    long group = 0;
    if (!end || std::sscanf(end + 1, " %c %ld %ld", &listed.state, &parent, &group) != 3)
        return false;
    listed.pid = std::strtol(pid, nullptr, 10);
    listed.parent = parent;
    listed.group = group;
    return true;
}

// A child of this program in `group` that `group` does not name as its leader.
bool heldMember(const ListedProcess &p, qint64 group)
{
    return p.parent == ::getpid() && p.group == group && p.pid != group;
}

} // namespace

bool findProcess(const std::function<bool(const ListedProcess &)> &look, bool unlisted)
{
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return unlisted;
    bool found = false;
    ListedProcess listed;
    while (const dirent *entry = ::readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        if (readListed(entry->d_name, listed) && look(listed)) {
            found = true;
            break;
        }
    }
    ::closedir(proc);
    return found;
}

namespace {

// The reaping thread's whole life. It takes no signal: those are the program's to handle.
void reapEverySecond()
{
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
    for (;;) {
        const timespec pause{kReapLookSeconds, 0};
        ::nanosleep(&pause, nullptr);
        reapOrphans();
    }
}

void stopReapingAtExit()
{
    const QMutexLocker locked(&holdings().lock);
    holdings().ending = true;
}

} // namespace

void adoptOrphans()
{
    ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
    static std::once_flag started;
    std::call_once(started, [] {
        std::atexit(stopReapingAtExit);
        std::thread(reapEverySecond).detach();
    });
}

qint64 startWaitedChild(const std::function<qint64()> &start)
{
    const QMutexLocker locked(&holdings().lock);
    const qint64 pid = start();
    if (pid > 0)
        holdings().waited.insert(pid);
    return pid;
}

void forgetWaitedChild(qint64 pid)
{
    const QMutexLocker locked(&holdings().lock);
    holdings().waited.remove(pid);
}

void startWaitedProcess(QProcess &process, const std::function<void()> &start)
{
    const qint64 pid = startWaitedChild([&] {
        start();
        return process.processId();
    });
    if (pid <= 0)
        return;
    // Its process object emits finished() once it has reaped it.
    QObject::connect(&process, &QProcess::finished, [pid] { forgetWaitedChild(pid); });
    QObject::connect(&process, &QObject::destroyed, [pid] { forgetWaitedChild(pid); });
}

void noteToolGroup(qint64 group)
{
    const QMutexLocker locked(&holdings().lock);
    if (group > 0)
        holdings().toolGroups.insert(group);
}

void forgetToolGroup(qint64 group)
{
    const QMutexLocker locked(&holdings().lock);
    holdings().toolGroups.remove(group);
}

bool holdsToolGroup(qint64 group)
{
    if (group <= 0)
        return false;
    const QMutexLocker locked(&holdings().lock);
    return findProcess([group](const ListedProcess &p) { return heldMember(p, group); });
}

bool signalHeldToolGroup(qint64 group, int signal)
{
    if (group <= 0)
        return false;
    const QMutexLocker locked(&holdings().lock);
    qint64 holder = 0;
    const bool held = findProcess([group, &holder](const ListedProcess &p) {
        if (!heldMember(p, group))
            return false;
        holder = p.pid;
        return true;
    });
    if (!held)
        return false;
    if (signal != 0)
        seams::recordSentSignal({group, signal, seams::SignalRoute::HeldMember, holder});
    return ::kill(-pid_t(group), signal) == 0;
}

void reapOrphans()
{
    // Most of the time no child has ended: one call says so.
    siginfo_t ended{};
    if (::waitid(P_ALL, 0, &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid == 0)
        return;
    Holdings &h = holdings();
    const QMutexLocker locked(&h.lock);
    if (h.ending)
        return;
    const pid_t self = ::getpid();
    const pid_t ownGroup = ::getpgrp();
    QList<ListedProcess> orphans;
    QSet<qint64> running;  // tools' groups with a process that has not ended
    QSet<qint64> present;  // tools' groups with any process
    findProcess([&](const ListedProcess &p) {
        // A tool's leader counts before it has made its group.
        if (h.toolGroups.contains(p.pid))
            present.insert(p.pid);
        if (h.toolGroups.contains(p.group)) {
            present.insert(p.group);
            if (p.state != 'Z' && p.state != 'X')
                running.insert(p.group);
        }
        if (p.parent == self && p.state == 'Z' && p.group != ownGroup && !h.waited.contains(p.pid))
            orphans << p;
        return false;
    });
    for (const ListedProcess &p : std::as_const(orphans)) {
        // Held for its group's id while the tool's group runs.
        if (running.contains(p.group))
            continue;
        siginfo_t reaped{};
        ::waitid(P_PID, id_t(p.pid), &reaped, WEXITED | WNOHANG);
    }
    // A tool's group of which nothing is left has ended: its number may lead another group.
    for (auto it = h.toolGroups.begin(); it != h.toolGroups.end();)
        it = present.contains(*it) ? std::next(it) : h.toolGroups.erase(it);
}
