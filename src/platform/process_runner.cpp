#include "platform/process_runner.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <csignal>

namespace {

// A wait without turns looks at the deadline this often.
constexpr int kLongWaitMs = 1000;

// The channel whose output the run keeps; none when standard output goes to a file and the
// error output is dropped. Only one pipe is ever read, so no wait can stand on another.
std::optional<QProcess::ProcessChannel> configureChannels(QProcess &process, const ProcessOptions &options)
{
    if (!options.stdoutFile.isEmpty())
        process.setStandardOutputFile(options.stdoutFile, QIODevice::Truncate);
    if (!options.keepErrorOutput)
        process.setStandardErrorFile(QProcess::nullDevice());
    else if (options.stdoutFile.isEmpty())
        process.setProcessChannelMode(QProcess::MergedChannels);
    if (options.stdoutFile.isEmpty())
        return QProcess::StandardOutput;
    if (options.keepErrorOutput)
        return QProcess::StandardError;
    return std::nullopt;
}

// The size of the standard output file is also taken through the running program, so that a
// file whose name was removed meanwhile stays bounded.
bool fileOverLimit(const ProcessOptions &options, qint64 pid)
{
    if (options.stdoutFile.isEmpty())
        return false;
    const qint64 size = qMax(QFileInfo(options.stdoutFile).size(),
                             QFileInfo(QStringLiteral("/proc/%1/fd/1").arg(pid)).size());
    return size > options.outputFileLimit;
}

} // namespace

namespace {

// Sets up `process` as `options` say and starts it as a tool; answers its group, 0 when it
// could not start (`failure` then says why).
qint64 startConfigured(std::unique_ptr<QProcess> &process, const QString &program, const QStringList &arguments,
                       const ProcessOptions &options, QIODevice::OpenMode mode, QString &failure)
{
    if (!options.workingDirectory.isEmpty())
        process->setWorkingDirectory(options.workingDirectory);
    if (!options.environment.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &entry : options.environment) {
            const qsizetype equals = entry.indexOf(QLatin1Char('='));
            if (equals > 0)
                environment.insert(entry.left(equals), entry.mid(equals + 1));
        }
        process->setProcessEnvironment(environment);
    }
    if (!(mode & QIODevice::WriteOnly))
        process->setStandardInputFile(QProcess::nullDevice());
    return startTool(process, program, arguments, mode, options.stopGraceMs, failure, options.memoryBound);
}

// Waits for the started tool in `process` until it ends, or until `deadline`, its output
// limit or `options.whileWaiting` stops it; stops what is left of its group and judges the
// run. The process is given up.
ProcessResult waitForTool(std::unique_ptr<QProcess> process, qint64 group, ToolOutput &output,
                          const ProcessOptions &options, const QDeadlineTimer &deadline)
{
    ProcessResult result;
    result.started = true;
    bool stop = false;
    while (!stop) {
        // Wait until the next turn, never past the deadline.
        int wait = options.whileWaiting ? kToolTurnMs : kLongWaitMs;
        const qint64 left = deadline.remainingTime();  // -1: no deadline
        if (left >= 0 && left < wait)
            wait = int(left);
        if (output.waitEnded(wait))
            break;
        if (output.overLimit() || fileOverLimit(options, group)) {
            result.outputOverLimit = stop = true;
            break;
        }
        // The turn comes before the deadline is judged: a wait that overran its turn on a
        // busy machine still gives the window its turn.
        const bool wanted = !options.whileWaiting || options.whileWaiting();
        if (deadline.hasExpired())
            result.timedOut = stop = true;
        else
            stop = !wanted;
    }
    // Also what the program left running when it ended by itself goes.
    std::function<void()> turn;
    if (options.whileWaiting)
        turn = [&options] { options.whileWaiting(); };
    result.leftRunning = !stopProcess(*process, group, options.stopGraceMs, turn, &output) && stop;
    result.outputOverLimit = result.outputOverLimit || output.overLimit();
    result.output = QString::fromUtf8(output.bytes());

    if (result.endedAtLimit()) {
        result.exitCode = 124;
        if (result.output.isEmpty())
            result.output = result.timedOut ? QStringLiteral("timed out") : QStringLiteral("too much output");
    } else if (stop || process->exitStatus() == QProcess::CrashExit) {
        // Stopped on request (it may have ended by itself on SIGINT), or ended by a signal
        // (its number is the exit code QProcess gives then).
        result.exitCode = 128 + SIGKILL;
        if (!stop)
            result.crashSignal = qMax(1, process->exitCode());
        if (result.output.isEmpty())
            result.output = process->errorString();
    } else {
        result.exitCode = process->exitCode();
    }
    result.outOfMemory = !stop && result.exitCode != 0 && diedAtMemoryBound(options.memoryBound, result.output);
    releaseProcess(std::move(process));
    return result;
}

} // namespace

ProcessResult runProgram(const QString &program, const QStringList &arguments,
                         const ProcessOptions &options)
{
    ProcessResult result;
    auto process = std::make_unique<QProcess>();
    const std::optional<QProcess::ProcessChannel> channel = configureChannels(*process, options);
    const qint64 group = startConfigured(process, program, arguments, options, QIODevice::ReadOnly, result.output);
    if (group == 0) {
        result.exitCode = 127;
        return result;
    }
    ToolOutput output(*process, channel, options.outputLimit);
    return waitForTool(std::move(process), group, output, options, QDeadlineTimer(options.timeoutMs));
}

StartedProgram::StartedProgram(const QString &program, const QStringList &arguments, const ProcessOptions &options)
    : m_options(options), m_process(std::make_unique<QProcess>())
{
    const std::optional<QProcess::ProcessChannel> channel = configureChannels(*m_process, options);
    m_group = startConfigured(m_process, program, arguments, options, QIODevice::ReadWrite, m_failure);
    if (m_group != 0)
        m_output.emplace(*m_process, channel, options.outputLimit);
}

StartedProgram::~StartedProgram() { stop(); }

bool StartedProgram::waiting()
{
    if (m_group == 0 || m_handedOver || !m_process)
        return false;
    // Takes in an end not yet seen (the program was killed while it waited).
    m_process->waitForFinished(0);
    return m_process->state() == QProcess::Running;
}

void StartedProgram::handOver(const QByteArray &input, int timeoutMs)
{
    m_handedOver = true;
    m_deadline = QDeadlineTimer(timeoutMs);
    if (!m_process || m_group == 0)
        return;
    // The input fits the pipe: the write does not wait on the program.
    m_process->write(input);
    m_process->waitForBytesWritten(kToolTurnMs);
    m_process->closeWriteChannel();
}

bool StartedProgram::answersWithin(int ms, const std::function<bool()> &turn)
{
    if (!m_process || m_group == 0 || !m_output)
        return true; // finish() says what became of it
    const QDeadlineTimer deadline(qMax(0, ms));
    for (;;) {
        const bool ended = m_output->waitForMore(int(qMin<qint64>(kToolTurnMs, deadline.remainingTime())));
        if (ended || !m_output->bytes().isEmpty() || m_output->overLimit())
            return true;
        if (deadline.hasExpired())
            return false;
        if (turn && !turn())
            return true; // given up: finish() stops it at its first turn
    }
}

ProcessResult StartedProgram::finish(std::function<bool()> whileWaiting)
{
    if (!m_process || m_group == 0) {
        ProcessResult failed;
        failed.exitCode = 127;
        failed.output = m_failure;
        return failed;
    }
    m_options.whileWaiting = std::move(whileWaiting);
    std::unique_ptr<QProcess> process = std::move(m_process);
    ProcessResult result = waitForTool(std::move(process), m_group, *m_output, m_options, m_deadline);
    m_output.reset();
    return result;
}

void StartedProgram::stop()
{
    if (!m_process || m_group == 0)
        return;
    m_output.reset();
    stopProcess(*m_process, m_group, m_options.stopGraceMs);
    releaseProcess(std::move(m_process));
}
