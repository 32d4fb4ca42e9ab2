#include "platform/tool_orphans.h"

#include "platform/test_seams.h"

#include <QMutex>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Held while a look at what the program holds is acted on, and while the program reaps: a
// process seen held is not reaped before the signal that relies on it has gone.
QMutex &holdLock()
{
    static QMutex lock;
    return lock;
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

void adoptOrphans() { ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0); }

bool holdsToolGroup(qint64 group)
{
    if (group <= 0)
        return false;
    const QMutexLocker locked(&holdLock());
    return findProcess([group](const ListedProcess &p) { return heldMember(p, group); });
}

bool signalHeldToolGroup(qint64 group, int signal)
{
    if (group <= 0)
        return false;
    const QMutexLocker locked(&holdLock());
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
    const QMutexLocker locked(&holdLock());
    const pid_t ownGroup = ::getpgrp();
    findProcess([ownGroup](const ListedProcess &p) {
        if (p.parent == ::getpid() && p.state == 'Z' && p.group != p.pid && p.group != ownGroup) {
            siginfo_t reaped{};
            ::waitid(P_PID, id_t(p.pid), &reaped, WEXITED | WNOHANG);
        }
        return false;
    });
}
