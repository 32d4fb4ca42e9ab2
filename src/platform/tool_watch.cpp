#include "platform/tool_watch.h"

#include "platform/tool_orphans.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// One note from the program to the watcher: one packet of the socket, so none is ever read
// in part or merged with the next.
struct Note {
    qint32 kind;
    qint32 graceMs;
    qint64 group;
    quint64 startTime;
};
enum : qint32 { kWatch = 1, kUnwatch = 2 };

// More tools than ever run at once (the kept-open ExifTool, a one-off command, a preview's
// tools); past it, a group is left to the parent-death signal alone.
constexpr int kMaxWatched = 512;
// Bounds the watcher's life after the program's end, whatever grace a tool was given.
constexpr int kMaxGraceMs = 60'000;
// How often the watcher looks whether the groups it stops have ended.
constexpr long kLookNs = 10'000'000;

// The program's end of the socket, -1 when no watcher runs.
std::atomic<int> programEnd{-1};
pid_t watcherPid = 0;
// The process that started the watcher: a process forked from it (and not run anew) shares
// the socket, but its tools are not the program's.
pid_t watchedProgram = 0;

// Everything the watcher runs is safe in a child of a program that might have had threads
// when it forked: system calls only, no allocation, no locks.

long long monotonicMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1'000'000;
}

quint64 startTimeOf(pid_t pid)
{
    char path[32] = "/proc/";
    char digits[16];
    int n = 0;
    for (unsigned long rest = static_cast<unsigned long>(pid); n == 0 || rest > 0; rest /= 10)
        digits[n++] = char('0' + rest % 10);
    int at = 6;
    while (n > 0)
        path[at++] = digits[--n];
    for (const char c : {'/', 's', 't', 'a', 't', '\0'})
        path[at++] = c;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char line[1024];
    const ssize_t length = ::read(fd, line, sizeof line - 1);
    ::close(fd);
    if (length <= 0)
        return 0;
    line[length] = '\0';
    // The command name in parentheses may hold anything: the fields follow its last ')'.
    const char *p = nullptr;
    for (ssize_t i = 0; i < length; ++i)
        if (line[i] == ')')
            p = line + i + 1;
    if (!p)
        return 0;
    // The start time is the 22nd field; the one after ')' is the 3rd.
    int field = 2;
    for (; *p && field < 22; ++p)
        if (*p == ' ')
            ++field;
    quint64 start = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        start = start * 10 + quint64(*p - '0');
    return field == 22 ? start : 0;
}

struct Watched {
    pid_t group = 0;  // 0: a free place
    int graceMs = 0;
    quint64 startTime = 0;
    long long killAt = 0;
};

// Whether the id of `w` still names the group the program started: its leader is the
// process that was started, or has ended while others of its group hold the id.
bool stillTheGroup(const Watched &w)
{
    const quint64 now = startTimeOf(w.group);
    return now == 0 || now == w.startTime;
}

void take(Watched (&watched)[kMaxWatched], const Note &note)
{
    if (note.group <= 0 || note.group > 0x7fffffff)
        return;
    const pid_t group = pid_t(note.group);
    Watched *free = nullptr;
    for (Watched &w : watched) {
        if (w.group == group)
            w.group = 0;  // a new note of an id replaces the old one
        if (!free && w.group == 0)
            free = &w;
    }
    if (note.kind == kWatch && free && note.startTime != 0) {
        free->group = group;
        free->graceMs = note.graceMs < 0 ? 0 : (note.graceMs > kMaxGraceMs ? kMaxGraceMs : note.graceMs);
        free->startTime = note.startTime;
    }
}

// Stops every watched group as a tool is stopped: SIGCONT and SIGINT, then SIGKILL to the
// groups still there once their grace has passed.
void stopWatched(Watched (&watched)[kMaxWatched])
{
    const long long start = monotonicMs();
    for (Watched &w : watched) {
        if (w.group == 0)
            continue;
        if (!stillTheGroup(w)) {
            w.group = 0;
            continue;
        }
        ::kill(-w.group, SIGCONT);
        ::kill(-w.group, SIGINT);
        w.killAt = start + w.graceMs;
    }
    for (;;) {
        bool waiting = false;
        const long long now = monotonicMs();
        for (Watched &w : watched) {
            if (w.group == 0)
                continue;
            // Gone (or, against all odds, not ours to signal).
            if (::kill(-w.group, 0) != 0 || !stillTheGroup(w)) {
                w.group = 0;
            } else if (now >= w.killAt) {
                ::kill(-w.group, SIGKILL);
                w.group = 0;
            } else {
                waiting = true;
            }
        }
        if (!waiting)
            return;
        const timespec look{0, kLookNs};
        ::nanosleep(&look, nullptr);
    }
}

void wake(int) {}

// The watcher's whole life: notes until the program ends, then the stop.
[[noreturn]] void watch(int socket, pid_t program)
{
    // A session of its own: the terminal's interrupt and hang-up, meant for the program,
    // do not end the watcher before it has done its work.
    ::setsid();
    ::signal(SIGPIPE, SIG_IGN);
    // Keeps no folder in use, and no file or pipe the program was given: one who waits for
    // the end of the program's output would otherwise wait for the watcher's too.
    ::chdir("/");
    const int kept = ::fcntl(socket, F_DUPFD, 3);
    const int null = ::open("/dev/null", O_RDWR);
    if (kept < 0 || null < 0)
        ::_exit(1);
    for (int fd = 0; fd <= 2; ++fd)
        ::dup2(null, fd);
    ::dup2(kept, 3);
    socket = 3;
    if (::close_range(4, ~0U, 0) != 0)
        for (int fd = 4; fd < 4096; ++fd)
            ::close(fd);

    // The program's end of the socket closes at its death, unless a process it forked holds
    // a copy: the kernel's signal at the program's death wakes the watcher then.
    struct sigaction action {};
    action.sa_handler = wake;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGUSR1, &action, nullptr);
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    ::sigprocmask(SIG_UNBLOCK, &usr1, nullptr);
    ::prctl(PR_SET_PDEATHSIG, SIGUSR1, 0, 0, 0);
    // Named once it is set up: whoever sees the name sees a watcher that holds nothing the
    // program was given.
    ::prctl(PR_SET_NAME, "tarvelin-tools", 0, 0, 0);

    static Watched watched[kMaxWatched];
    Note note{};
    while (::getppid() == program) {
        pollfd ready{socket, POLLIN, 0};
        if (::poll(&ready, 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        const ssize_t n = ::recv(socket, &note, sizeof note, 0);
        if (n == 0)
            break;
        if (n == ssize_t(sizeof note))
            take(watched, note);
        else if (n < 0 && errno != EINTR && errno != EAGAIN)
            break;
    }
    // Notes still on their way count too.
    while (::recv(socket, &note, sizeof note, MSG_DONTWAIT) == ssize_t(sizeof note))
        take(watched, note);
    stopWatched(watched);
    ::_exit(0);
}

void send(const Note &note)
{
    const int socket = programEnd.load();
    if (socket < 0 || ::getpid() != watchedProgram)
        return;
    // Never waits: a watcher that does not read (stopped) loses the note rather than hold
    // the window. Only a watcher that has ended is given up.
    int gone = socket;
    if (::send(socket, &note, sizeof note, MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN && errno != EINTR
        && programEnd.compare_exchange_strong(gone, -1)) {
        ::close(socket);
        // Reaped here if it has ended, else by the program's reaping once it does.
        ::waitpid(watcherPid, nullptr, WNOHANG);
        forgetWaitedChild(watcherPid);
        watcherPid = 0;
    }
}

// At the program's own end: the watcher is told (its end of the socket closes), and reaped
// when it ends at once, as it does when no tool is left, so that it stays no zombie where
// nothing reaps orphans. One still stopping a tool the program let go is left to end alone.
void endWatchAtExit()
{
    const int socket = programEnd.exchange(-1);
    if (socket < 0 || ::getpid() != watchedProgram)
        return;
    // Shut, not closed: a thread still sending meets a shut socket, never a reused number.
    ::shutdown(socket, SHUT_RDWR);
    for (int look = 0; look < 100; ++look) {
        if (::waitpid(watcherPid, nullptr, WNOHANG) != 0)
            return;
        const timespec pause{0, kLookNs};
        ::nanosleep(&pause, nullptr);
    }
}

} // namespace

quint64 processStartTime(qint64 pid) { return pid > 0 && pid <= 0x7fffffff ? startTimeOf(pid_t(pid)) : 0; }

void startToolWatch()
{
    if (programEnd.load() >= 0)
        return;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        return;
    const pid_t program = ::getpid();
    // The program reaps it itself, when it ends.
    const pid_t child = pid_t(startWaitedChild([&] {
        const pid_t forked = ::fork();
        if (forked == 0) {
            ::close(ends[0]);
            watch(ends[1], program);
        }
        return qint64(forked);
    }));
    ::close(ends[1]);
    if (child < 0) {
        ::close(ends[0]);
        return;
    }
    watcherPid = child;
    watchedProgram = program;
    programEnd.store(ends[0]);
    std::atexit(endWatchAtExit);
}

void watchToolGroupStartedAtForTesting(qint64 group, quint64 startTime, int graceMs)
{
    send({kWatch, graceMs, group, startTime});
}

void watchToolGroup(qint64 group, int graceMs)
{
    // Read now, while the tool has not been reaped: it tells this group from a later one
    // that gets the same id.
    const quint64 started = processStartTime(group);
    if (started != 0)
        send({kWatch, graceMs, group, started});
}

void unwatchToolGroup(qint64 group)
{
    if (group > 0)
        send({kUnwatch, 0, group, 0});
}

qint64 toolWatchProcessId() { return programEnd.load() >= 0 ? watcherPid : 0; }
