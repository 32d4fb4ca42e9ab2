#include "platform/exiftool_session.h"

#include "platform/exiftool_argfile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <csignal>
#include <optional>
#include <utility>

namespace {

// An idle ExifTool asked to end answers at once; these bound one that does not (stuck in the
// kernel), since nothing gives the window turns while a session ends.
constexpr int kEndAnswerMs = 2000;
constexpr int kEndGraceMs = 1000;
// Perl's start-up on a loaded machine, with room to spare.
constexpr int kVersionTimeLimitMs = 30000;

QList<ExifToolSession *> &liveSessions()
{
    static QList<ExifToolSession *> sessions;
    return sessions;
}

QList<qint64> &startedIds()
{
    static QList<qint64> ids;
    return ids;
}

quint64 &startCount()
{
    static quint64 count = 0;
    return count;
}

// No ExifTool outlives the application: a quit ends them all.
void guardApplicationQuit()
{
    static bool connected = false;
    if (connected || !QCoreApplication::instance())
        return;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &ExifToolSession::endAll);
    connected = true;
}

// The answer to one command is complete when it ends with the ready line of that command
// and holds our status line; what stands before the status line is the command's own output.
// The status is read loosely: ExifTool 12.10 to 12.14 put an extra line break after it.
std::optional<ProcessResult> completeAnswer(const QByteArray &answer, const QByteArray &statusPrefix,
                                            const QByteArray &readyLine)
{
    if (!answer.endsWith(readyLine))
        return std::nullopt;
    const qsizetype end = answer.size() - readyLine.size();
    const qsizetype at = answer.lastIndexOf(statusPrefix, end);
    if (at < 0)
        return std::nullopt;
    QByteArray status = answer.mid(at + statusPrefix.size(), end - at - statusPrefix.size()).trimmed();
    bool ok = status.endsWith('}');
    status.chop(1);
    const int code = ok ? status.toInt(&ok) : 0;
    ProcessResult result;
    result.started = true;
    result.exitCode = ok ? code : 1;
    result.output = QString::fromUtf8(answer.left(at));
    // Never taken for success: a status that cannot be read fails the command.
    if (!ok)
        result.output += QStringLiteral("ExifTool answered without the exit status of this command\n");
    return result;
}

// Whether an ExifTool of the version it prints for "-ver" can serve as a kept-open one:
// "${status}" in "-echo3" came with 12.10, and only since then does "-q" leave the
// "{ready<N>}" line of a numbered command in place.
bool versionGivesStatus(const QString &versionOutput)
{
    static const QRegularExpression version(QStringLiteral("^\\s*(\\d+)\\.(\\d\\d)"));
    const QRegularExpressionMatch m = version.match(versionOutput);
    if (!m.hasMatch())
        return false;
    const int major = m.captured(1).toInt();
    return major > 12 || (major == 12 && m.captured(2).toInt() >= 10);
}

// What "-ver" told of each ExifTool, by its path: asked once per program run.
QHash<QString, bool> &programsGivingStatus()
{
    static QHash<QString, bool> known;
    return known;
}

// ExifTool writes a file's new version beside it as "<name>_exiftool_tmp"; when it writes in
// place, it then copies that over the file. Stopped during the copy, it leaves the file half
// new, half old and the copy whole; it refuses the file while the copy is there. The copy is
// never removed here: it may be the only whole version of the file.
QString leftCopiesNote(const QStringList &arguments)
{
    const qsizetype endOfOptions = arguments.indexOf(QStringLiteral("--"));
    if (endOfOptions < 0)
        return {};
    QString note;
    for (const QString &file : arguments.mid(endOfOptions + 1)) {
        const QString copy = file + QStringLiteral("_exiftool_tmp");
        const QFileInfo info(copy);
        if (info.exists() || info.isSymLink())
            note += QStringLiteral("\n%1 may be damaged. ExifTool's new version of it is kept as %2 (complete if "
                                   "ExifTool was already copying it into the file). Check the file before you remove "
                                   "that copy: ExifTool does not write the file again while it is there.")
                        .arg(file, copy);
    }
    return note;
}

// What the user may read of the output of a command that was not answered: the lines the
// session asked ExifTool to write, to tell where an answer ends, are no output of the command.
QByteArray withoutSessionLines(const QByteArray &answer, const QByteArray &token)
{
    static const QRegularExpression readyLine(QStringLiteral("^\\{ready\\d*\\}\\s*$"));
    const QByteArray statusStart = "{status:" + token + ':';
    QList<QByteArray> kept;
    for (const QByteArray &line : answer.split('\n')) {
        if (line.startsWith(statusStart) || readyLine.match(QString::fromUtf8(line)).hasMatch())
            continue;
        kept << line;
    }
    return kept.join('\n');
}

// The output of a command whose ExifTool ended before it answered.
QString unfinishedText(const QString &headline, const QString &partialOutput, const QStringList &arguments)
{
    QString text = headline;
    const QString partial = partialOutput.trimmed();
    if (!partial.isEmpty())
        text += QLatin1Char('\n') + partial;
    return text + leftCopiesNote(arguments);
}

const QString &abandonedHeadline()
{
    static const QString text =
        QStringLiteral("ExifTool was ended before it finished this file: the file was not finished");
    return text;
}

// ExifTool finishes a copy into the file when interrupted there, then ends without an answer.
const QString &stoppedHeadline()
{
    static const QString text = abandonedHeadline()
        + QStringLiteral(", or its new version was copied in whole just before the end");
    return text;
}

QString timedOutHeadline(int limitMs)
{
    return QStringLiteral("ExifTool did not finish this file in the time allowed (%1 s) and was stopped: the file "
                          "was not finished, or its new version was copied in whole just before the end")
        .arg((limitMs + 999) / 1000);
}

QString overLimitHeadline(qint64 limitBytes)
{
    return QStringLiteral("ExifTool wrote more than %1 MB for this file and was stopped: the file was not finished, "
                          "or its new version was copied in whole just before the end")
        .arg(limitBytes >> 20);
}

ProcessResult abandonedResult()
{
    ProcessResult result;
    result.exitCode = 128 + SIGKILL;
    result.output = abandonedHeadline();
    return result;
}

} // namespace

ExifToolSession::ExifToolSession(const QString &program) : m_program(program)
{
    liveSessions() << this;
}

ExifToolSession::~ExifToolSession()
{
    end();
    liveSessions().removeOne(this);
}

void ExifToolSession::setWhileWaiting(std::function<void()> turn) { m_whileWaiting = std::move(turn); }

void ExifToolSession::setTimeLimit(int ms) { m_timeLimitMs = ms; }

qint64 ExifToolSession::processId() const
{
    return m_process && m_process->state() != QProcess::NotRunning ? m_process->processId() : 0;
}

void ExifToolSession::endAll()
{
    for (ExifToolSession *session : liveSessions())
        session->end();
}

QList<qint64> ExifToolSession::startedProcessIds() { return startedIds(); }

quint64 ExifToolSession::startedCount() { return startCount(); }

ProcessResult ExifToolSession::run(const QStringList &arguments)
{
    // A session given up starts nothing any more.
    if (m_state == State::Abandoned)
        return abandonedResult();
    ProcessOptions limited;
    limited.timeoutMs = m_timeLimitMs;
    // A command from a turn of the event loop while another one runs goes on its own, and
    // without turns of its own.
    if (m_state != State::Idle)
        return runProgram(m_program, arguments, limited);
    const std::optional<QStringList> lines = sessionArguments(arguments);

    m_state = State::OnItsOwn;
    const auto answered = qScopeGuard([this] {
        if (m_state != State::Abandoned)
            m_state = State::Idle;
        if (std::exchange(m_endAfterCommand, false))
            end();
    });
    if (!lines || !programGivesStatus())
        return runOnItsOwn(arguments, limited);
    ProcessResult result;
    if (ensureStarted(result)) {
        m_state = State::InSession;
        result = runInSession(*lines, arguments);
    }
    return result;
}

bool ExifToolSession::programGivesStatus()
{
    QHash<QString, bool> &known = programsGivingStatus();
    if (const auto it = known.constFind(m_program); it != known.cend())
        return *it;
    if (m_versionUnanswered)
        return false;
    ProcessOptions stdoutOnly;
    stdoutOnly.keepErrorOutput = false;
    stdoutOnly.timeoutMs = qMin(kVersionTimeLimitMs, m_timeLimitMs);
    const ProcessResult version = runOnItsOwn({QStringLiteral("-ver")}, stdoutOnly);
    // One that fails is asked again next time; its commands run on their own and say
    // themselves what is wrong. One that does not answer in time is not asked again here.
    if (version.exitCode != 0) {
        m_versionUnanswered = version.timedOut;
        return false;
    }
    const bool givesStatus = versionGivesStatus(version.output);
    known.insert(m_program, givesStatus);
    return givesStatus;
}

ProcessResult ExifToolSession::runOnItsOwn(const QStringList &arguments, ProcessOptions options)
{
    if (m_state == State::Abandoned)
        return abandonedResult();
    // The turns go on while the process is being stopped, too.
    options.whileWaiting = [this] {
        if (m_whileWaiting)
            m_whileWaiting();
        return m_state != State::Abandoned;
    };
    ProcessResult result = runProgram(m_program, arguments, options);
    if (m_state == State::Abandoned)
        result.output = unfinishedText(stoppedHeadline(), result.output, arguments);
    else if (result.timedOut)
        result.output = unfinishedText(timedOutHeadline(options.timeoutMs), QString(), arguments);
    else if (result.outputOverLimit)
        result.output = unfinishedText(overLimitHeadline(options.outputLimit), QString(), arguments);
    else if (result.outOfMemory)
        result.output = leftCopiesNote(arguments);
    else if (result.exitCode == 128 + SIGKILL)  // killed by a signal
        result.output += leftCopiesNote(arguments);
    return result;
}

// Whether the kept-open ExifTool still waits for commands. What it wrote between two
// commands belongs to neither.
bool ExifToolSession::keptOpenWaits()
{
    if (!m_process)
        return false;
    ToolOutput idle(*m_process, QProcess::StandardOutput, kDefaultOutputLimit);
    return !idle.waitForMore(0) && !idle.overLimit();
}

bool ExifToolSession::ensureStarted(ProcessResult &failure)
{
    // One that died between two commands is replaced without failing anything; whatever it
    // left running goes with it.
    if (keptOpenWaits())
        return true;
    if (m_process)
        stopKeptOpen(kEndGraceMs, {});
    dropProcess();

    auto process = std::make_unique<QProcess>();
    // Error text joins the output in the order it was written, as in a one-off run.
    process->setProcessChannelMode(QProcess::MergedChannels);
    // Should this program die without ending it, the kernel interrupts it (ExifTool then
    // removes its temporary file), and the watcher stops what it started.
    const qint64 group = startTool(process, m_program,
                                   {QStringLiteral("-stay_open"), QStringLiteral("True"), QStringLiteral("-@"),
                                    QStringLiteral("-")},
                                   QIODevice::ReadWrite, kStopGraceMs, failure.output, kToolMemoryBound);
    if (group == 0) {
        failure.exitCode = 127;
        return false;
    }
    m_token = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    m_processId = group;
    startedIds() << m_processId;
    ++startCount();
    m_process = std::move(process);
    guardApplicationQuit();
    return true;
}

ProcessResult ExifToolSession::runInSession(const QStringList &lines, const QStringList &arguments)
{
    const QByteArray id = QByteArray::number(++m_commands);
    const QByteArray statusPrefix = "{status:" + m_token + ':' + id + ':';
    QByteArray command = "-echo3\n" + statusPrefix + "${status}}\n";
    for (const QString &line : lines)
        command += line.toUtf8() + '\n';
    command += "-execute" + id + '\n';
    ToolOutput reading(*m_process, QProcess::StandardOutput, kDefaultOutputLimit);
    m_reading = &reading;
    const auto readingDone = qScopeGuard([this] { m_reading = nullptr; });
    m_process->write(command);
    // Hand the command over now, not in the next wait: the first turn may take a while.
    m_process->waitForBytesWritten(0);

    const QByteArray readyLine = "{ready" + id + "}\n";
    const QDeadlineTimer deadline(m_timeLimitMs);
    QDeadlineTimer nextTurn(kToolTurnMs);
    for (;;) {
        const bool ended = reading.waitForMore(int(qMin<qint64>(kToolTurnMs, nextTurn.remainingTime())));
        if (std::optional<ProcessResult> result = completeAnswer(reading.bytes(), statusPrefix, readyLine))
            return *result;
        if (ended)
            return failedCommand(reading.bytes(), arguments, Unanswered::Ended);
        std::optional<Unanswered> stopFor;
        if (reading.overLimit()) {
            stopFor = Unanswered::OutputOverLimit;
        } else if (nextTurn.hasExpired()) {
            if (m_whileWaiting)
                m_whileWaiting();
            nextTurn.setRemainingTime(kToolTurnMs);
            if (m_state != State::Abandoned && deadline.hasExpired())
                stopFor = Unanswered::TimedOut;
        }
        // abandon() from the turn has stopped ExifTool already.
        if (!stopFor && m_state != State::Abandoned)
            continue;
        if (stopFor)
            stopKeptOpen(kStopGraceMs, m_whileWaiting, &reading);
        // An answer that came just before the stop still counts.
        if (std::optional<ProcessResult> result = completeAnswer(reading.bytes(), statusPrefix, readyLine)) {
            dropProcess();
            return *result;
        }
        return failedCommand(reading.bytes(), arguments, stopFor.value_or(Unanswered::Ended));
    }
}

ProcessResult ExifToolSession::failedCommand(const QByteArray &partialOutput, const QStringList &arguments,
                                             Unanswered why)
{
    ProcessResult result;
    result.started = true;
    QString headline;
    if (m_state == State::Abandoned) {
        result.exitCode = 128 + SIGKILL;
        headline = stoppedHeadline();
    } else if (why == Unanswered::TimedOut) {
        result.exitCode = 124;
        result.timedOut = true;
        headline = timedOutHeadline(m_timeLimitMs);
    } else if (why == Unanswered::OutputOverLimit) {
        result.exitCode = 124;
        result.outputOverLimit = true;
        headline = overLimitHeadline(kDefaultOutputLimit);
    } else {
        const bool crashed = m_process->exitStatus() == QProcess::CrashExit;
        const int code = m_process->exitCode();
        result.exitCode = crashed ? 128 + code : (code != 0 ? code : 1);
        result.outOfMemory = diedAtMemoryBound(kToolMemoryBound, QString::fromUtf8(partialOutput));
        if (!result.outOfMemory)
            headline = (crashed ? QStringLiteral("ExifTool was stopped (signal %1) before it finished this file")
                                : QStringLiteral("ExifTool ended (exit code %1) before it finished this file"))
                           .arg(code);
        // What it started goes with it.
        stopKeptOpen(kEndGraceMs, m_whileWaiting);
    }
    dropProcess();
    // The caller words a death at the memory bound, which holds no output of the command.
    if (result.outOfMemory) {
        result.output = leftCopiesNote(arguments);
        return result;
    }
    // A flood is no output to show.
    const QString partial = why == Unanswered::OutputOverLimit
        ? QString()
        : QString::fromUtf8(withoutSessionLines(partialOutput, m_token));
    result.output = unfinishedText(headline, partial, arguments);
    return result;
}

// Stops the kept-open ExifTool and its group; a turn meanwhile that gives the session up
// leaves the stop to finish.
bool ExifToolSession::stopKeptOpen(int graceMs, const std::function<void()> &turn, ToolOutput *output)
{
    const State before = std::exchange(m_state, m_state == State::Abandoned ? State::Abandoned : State::Stopping);
    const bool ended = stopProcess(*m_process, m_processId, graceMs, turn, output);
    if (m_state == State::Stopping)
        m_state = before;
    return ended;
}

void ExifToolSession::dropProcess()
{
    if (!m_process)
        return;
    // Its id leaves the list once it has ended, which for one stuck in the kernel is later.
    releaseProcess(std::move(m_process), [pid = m_processId] { startedIds().removeOne(pid); });
    m_processId = 0;
}

void ExifToolSession::abandon()
{
    m_endAfterCommand = false;
    const State before = std::exchange(m_state, State::Abandoned);
    // Given up already, or called from a turn of a stop under way: that stop ends the process.
    if (before == State::Abandoned || before == State::Stopping)
        return;
    // The one-off process of a command in flight is stopped by that run when the turn it
    // was called from returns; the kept-open ExifTool is stopped here, and what it writes
    // meanwhile still reaches the command in flight.
    if (m_process)
        stopProcess(*m_process, m_processId, kStopGraceMs, m_whileWaiting,
                    before == State::InSession ? m_reading : nullptr);
    if (before != State::InSession)
        dropProcess();
}

void ExifToolSession::end()
{
    switch (m_state) {
    case State::Abandoned:  // abandon() has stopped everything
    case State::Stopping:   // the stop under way ends the process
        return;
    case State::OnItsOwn:
    case State::InSession:
        // Called from a turn of the event loop inside a command: end once it is answered.
        m_endAfterCommand = true;
        return;
    case State::Idle:
        break;
    }
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        signalToolGroup(*m_process, m_processId, SIGCONT);  // a stopped one could not read the request
        // Read no more of it: a wait that reads could be held by what it writes.
        ToolOutput dropped(*m_process, std::nullopt, 0);
        m_process->write("-stay_open\nFalse\n");
        m_process->waitForBytesWritten(kEndAnswerMs);
        dropped.waitEnded(kEndAnswerMs);
    }
    // Stopped when it did not end in time; what it started goes either way.
    stopKeptOpen(kEndGraceMs, {});
    dropProcess();
}
