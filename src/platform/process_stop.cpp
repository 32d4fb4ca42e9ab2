#include "platform/process_stop.h"

#include "platform/test_seams.h"
#include "platform/tool_orphans.h"
#include "platform/tool_watch.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QThread>
#include <QVariant>
#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// How often a wait looks again for the processes of a group whose leader has ended: they
// are no children of this program, so nothing reports their end.
constexpr int kGroupLookMs = 10;

StopStepsForTesting &testSteps()
{
    static StopStepsForTesting steps;
    return steps;
}

// The name under which a tool's process object keeps its leader's process descriptor.
constexpr char kLeaderDescriptor[] = "trvLeaderDescriptor";

#ifndef PIDFD_SIGNAL_PROCESS_GROUP
#define PIDFD_SIGNAL_PROCESS_GROUP (1U << 2)
#endif

// Takes a process descriptor of the tool's leader, which must not have been reaped yet: it
// names that process's group for good, also once the leader has been reaped and its id may
// lead someone else's group. It is closed with the process object.
void holdLeaderDescriptor(QProcess &process, qint64 leader)
{
    const int descriptor = int(::syscall(SYS_pidfd_open, pid_t(leader), 0));
    if (descriptor < 0)
        return;
    // Closed on exec by itself: no tool inherits it.
    process.setProperty(kLeaderDescriptor, descriptor);
    QObject::connect(&process, &QObject::destroyed, [descriptor] { ::close(descriptor); });
}

// What a signal through the leader's process descriptor came to.
enum class Reached { Some, None, Cannot };

// Asks the system once, through this program's own descriptor with no signal: a system before
// Linux 6.9 refuses the group flag. One that takes it answers, or finds no group that this
// program leads.
bool descriptorSignalsGroups()
{
    static const bool answer = [] {
        const int own = int(::syscall(SYS_pidfd_open, ::getpid(), 0));
        if (own < 0)
            return false;
        const bool taken = ::syscall(SYS_pidfd_send_signal, own, 0, nullptr, PIDFD_SIGNAL_PROCESS_GROUP) == 0
                           || errno == ESRCH;
        ::close(own);
        return taken;
    }();
    return answer;
}

// Sends `signal` (0: none, only whether any process is there to take it) to the group that
// the tool's leader led, through the leader's process descriptor. `Cannot` where there is no
// descriptor or the system signals no group that way (Linux before 6.9).
Reached signalThroughDescriptor(const QProcess &process, qint64 group, int signal)
{
    const QVariant descriptor = process.property(kLeaderDescriptor);
    if (!descriptor.isValid() || !systemSignalsGroupThroughDescriptor())
        return Reached::Cannot;
    if (::syscall(SYS_pidfd_send_signal, descriptor.toInt(), signal, nullptr, PIDFD_SIGNAL_PROCESS_GROUP) != 0)
        return errno == ESRCH ? Reached::None : Reached::Cannot;
    if (signal != 0)
        seams::recordSentSignal({group, signal, seams::SignalRoute::LeaderDescriptor});
    return Reached::Some;
}

// Whether the process object still holds the tool's leader unreaped: its id, and so its
// group's, is then given to no other process.
bool holdsLeader(const QProcess &process) { return process.state() != QProcess::NotRunning; }

// Sends `signal` to the tool's whole group: by the group's id while the leader is held
// unreaped (to the tool alone while it leads no group yet); once the leader has been reaped,
// through the leader's process descriptor, or where the system cannot, by the group's id
// while this program holds another process of the group unreaped (tool_orphans.h). An id that
// nothing held names may lead someone else's processes: it is never signalled.
void signalGroup(const QProcess &process, qint64 group, int signal)
{
    if (group <= 0)
        return;
    if (!holdsLeader(process)) {
        if (signalThroughDescriptor(process, group, signal) == Reached::Cannot)
            signalHeldToolGroup(group, signal);
        return;
    }
    seams::recordSentSignal({group, signal, seams::SignalRoute::GroupId});
    if (::kill(-pid_t(group), signal) == -1 && errno == ESRCH)
        ::kill(pid_t(group), signal);
}

// Whether a process of the tool's group is left that has not ended. The group's id names
// it for sure while the leader is held, while a process of the group that the leader's
// descriptor reaches holds the id, or while this program holds a process of the group; where
// none of these is so, the id is all there is to look by.
bool groupLeft(const QProcess &process, qint64 group)
{
    if (holdsLeader(process))
        return processGroupAlive(group);
    const Reached reached = signalThroughDescriptor(process, group, 0);
    return reached != Reached::None && processGroupAlive(group);
}

// Whether the tool's group can be signalled, its leader reaped: through the leader's
// descriptor, or while this program holds a process of the group.
bool groupReachable(const QProcess &process, qint64 group)
{
    return signalThroughDescriptor(process, group, 0) != Reached::Cannot || holdsToolGroup(group);
}

// Waits up to `ms` for the tool and every process of its group to end, in turns when there
// are any (at least one when the wait does not end at once).
bool waitGone(const QProcess &process, qint64 group, int ms, const std::function<void()> &turn,
              ToolOutput &output)
{
    const QDeadlineTimer deadline(qMax(0, ms));
    bool turned = false;
    for (;;) {
        const int left = int(deadline.remainingTime());
        const bool toolEnded = output.waitEnded(turn ? qMin(kToolTurnMs, left) : left);
        if (toolEnded && !groupLeft(process, group))
            return true;
        if (toolEnded && !deadline.hasExpired())
            QThread::msleep(qMin(kGroupLookMs, int(deadline.remainingTime())));
        if (deadline.hasExpired() && (turned || !turn))
            return false;
        if (turn) {
            turn();
            turned = true;
        }
    }
}

} // namespace

ToolOutput::ToolOutput(QProcess &process, std::optional<QProcess::ProcessChannel> channel, qint64 limit)
    : m_process(process), m_channel(channel), m_limit(qMax<qint64>(0, limit))
{
    // A channel not kept is not read into memory either.
    for (const QProcess::ProcessChannel c : {QProcess::StandardOutput, QProcess::StandardError})
        if (c != m_channel && m_process.state() != QProcess::NotRunning)
            m_process.closeReadChannel(c);
    if (m_channel)
        m_process.setReadChannel(*m_channel);
}

bool ToolOutput::take()
{
    if (!m_channel || m_overLimit)
        return false;
    const QByteArray piece = *m_channel == QProcess::StandardOutput ? m_process.readAllStandardOutput()
                                                                   : m_process.readAllStandardError();
    const qint64 room = m_limit - m_bytes.size();
    if (piece.size() <= room) {
        m_bytes += piece;
        return false;
    }
    m_bytes += piece.left(room);
    m_overLimit = true;
    // Whatever comes after is read and dropped, or not read at all.
    m_process.closeReadChannel(*m_channel);
    return true;
}

bool ToolOutput::waitForMore(int ms)
{
    const qint64 had = m_bytes.size();
    const bool wasOverLimit = m_overLimit;
    take();
    if (m_process.state() == QProcess::NotRunning)
        return true;
    if (m_bytes.size() > had || m_overLimit != wasOverLimit)
        return false;
    if (!m_channel || m_overLimit) {
        // No pipe is read: nothing keeps this wait from its deadline.
        m_process.waitForFinished(qMax(0, ms));
    } else {
        // A wait for the end would read the pipe for as long as it is written, past any
        // deadline; this one returns with the first piece read.
        m_process.waitForReadyRead(qMax(0, ms));
    }
    take();
    return m_process.state() == QProcess::NotRunning;
}

bool ToolOutput::waitEnded(int ms)
{
    const QDeadlineTimer deadline(qMax(0, ms));
    for (;;) {
        const bool wasOverLimit = m_overLimit;
        if (waitForMore(int(deadline.remainingTime())))
            return true;
        if (m_overLimit != wasOverLimit || deadline.hasExpired())
            return false;
    }
}

bool processGroupAlive(qint64 group)
{
    if (group <= 0)
        return false;
    if (::kill(-pid_t(group), 0) == -1 && errno == ESRCH)
        return false;
    // A process that has ended still counts for kill() until it is reaped: look for one that
    // has not ended.
    return findProcess(
        [group](const ListedProcess &p) { return p.group == group && p.state != 'Z' && p.state != 'X'; }, true);
}

namespace {

// The tool's group has ended, or is given up: its id may soon lead someone else's group.
void toolGroupGone(qint64 group)
{
    unwatchToolGroup(group);
    forgetToolGroup(group);
}

int graceFor(int graceMs) { return testSteps().graceMs >= 0 ? testSteps().graceMs : graceMs; }

// All that stopProcess() does but telling the watcher.
bool stopGroup(QProcess &process, qint64 group, int graceMs, const std::function<void()> &turn, ToolOutput *output)
{
    if (!holdsLeader(process)) {
        if (!groupLeft(process, group))
            return true;
        // What the tool left running cannot be signalled here: the watcher stops it at the end.
        if (!groupReachable(process, group))
            return false;
    }
    std::optional<ToolOutput> dropped;
    ToolOutput &kept = output ? *output : dropped.emplace(process, std::nullopt, 0);
    signalGroup(process, group, SIGCONT);
    signalGroup(process, group, SIGINT);
    if (waitGone(process, group, graceFor(graceMs), turn, kept))
        return true;
    signalGroup(process, group, testSteps().lastSignal > 0 ? testSteps().lastSignal : SIGKILL);
    return waitGone(process, group, kKilledWaitMs, turn, kept);
}

} // namespace

bool stopProcess(QProcess &process, qint64 group, int graceMs, const std::function<void()> &turn,
                 ToolOutput *output)
{
    const bool ended = stopGroup(process, group, graceMs, turn, output);
    // Ended whole: its id may soon lead someone else's group.
    if (ended)
        toolGroupGone(group);
    // What it left that has ended, this program holds no longer.
    reapOrphans();
    return ended;
}

qint64 startTool(std::unique_ptr<QProcess> &process, const QString &program, const QStringList &arguments,
                 QIODevice::OpenMode mode, int graceMs, QString &failure, qint64 memoryBound)
{
    // Orphans that ended since the last tool are let go.
    reapOrphans();
    process->setChildProcessModifier([memoryBound] { prepareToolChild(memoryBound); });
    // Its process object reaps it: nothing else may.
    startWaitedProcess(*process, [&] { process->start(program, arguments, mode); });
    // Watched from the moment it exists: what it starts before it is seen to start is in
    // its group too.
    const qint64 group = process->processId();
    if (group > 0) {
        noteToolGroup(group);
        // Nothing has reaped it yet: no event of it has been taken in.
        holdLeaderDescriptor(*process, group);
        watchToolGroup(group, graceFor(graceMs));
    }
    if (process->waitForStarted(kToolStartWaitMs))
        return group;
    failure = process->errorString();
    stopProcess(*process, group, 0);
    releaseProcess(std::move(process));
    return 0;
}

void releaseProcess(std::unique_ptr<QProcess> process, std::function<void()> onEnded)
{
    if (!process)
        return;
    if (process->state() == QProcess::NotRunning) {
        process.reset();
        if (onEnded)
            onEnded();
        return;
    }
    // Never destroyed while its process runs: the destructor would kill it and wait up to
    // 30 s for an end that may never come. At the program's end it is left to the watcher.
    QProcess *kept = process.release();
    kept->closeReadChannel(QProcess::StandardOutput);
    kept->closeReadChannel(QProcess::StandardError);
    QObject::connect(kept, &QProcess::finished, kept, [kept, group = kept->processId(), onEnded = std::move(onEnded)] {
        // What is left of its group has had SIGKILL already. Watched no longer: the watcher
        // could not tell this group from a later one with its id once its last process ends.
        toolGroupGone(group);
        reapOrphans();
        if (onEnded)
            onEnded();
        kept->deleteLater();
    });
}

void setStopStepsForTesting(StopStepsForTesting steps) { testSteps() = steps; }

bool systemSignalsGroupThroughDescriptor()
{
    return !seams::groupSignalsThroughDescriptorRefused() && descriptorSignalsGroups();
}

void signalToolGroup(const QProcess &process, qint64 group, int signal) { signalGroup(process, group, signal); }

void prepareToolChild(qint64 memoryBound)
{
    boundChildMemory(memoryBound);
    ::setpgid(0, 0);
    ::signal(SIGINT, SIG_DFL);
    // Out of this program's group, a tool no longer hears the terminal's interrupt with it:
    // should this program die, the kernel interrupts the tool instead.
    ::prctl(PR_SET_PDEATHSIG, SIGINT);
}
