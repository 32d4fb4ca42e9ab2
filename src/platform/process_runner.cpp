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

bool fileOverLimit(const ProcessOptions &options)
{
    return !options.stdoutFile.isEmpty() && QFileInfo(options.stdoutFile).size() > options.outputFileLimit;
}

} // namespace

ProcessResult runProgram(const QString &program, const QStringList &arguments,
                         const ProcessOptions &options)
{
    ProcessResult result;
    auto process = std::make_unique<QProcess>();
    const std::optional<QProcess::ProcessChannel> channel = configureChannels(*process, options);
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
    process->setStandardInputFile(QProcess::nullDevice());
    const qint64 group =
        startTool(process, program, arguments, QIODevice::ReadOnly, options.stopGraceMs, result.output,
                  options.memoryBound);
    if (group == 0) {
        result.exitCode = 127;
        return result;
    }
    result.started = true;
    ToolOutput output(*process, channel, options.outputLimit);

    const QDeadlineTimer deadline(options.timeoutMs);
    bool stop = false;
    while (!stop) {
        // Wait until the next turn, never past the deadline.
        int wait = options.whileWaiting ? kToolTurnMs : kLongWaitMs;
        const qint64 left = deadline.remainingTime();  // -1: no deadline
        if (left >= 0 && left < wait)
            wait = int(left);
        if (output.waitEnded(wait))
            break;
        if (output.overLimit() || fileOverLimit(options)) {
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
        // Stopped on request (it may have ended by itself on SIGINT), or ended by a signal.
        result.exitCode = 128 + SIGKILL;
        if (result.output.isEmpty())
            result.output = process->errorString();
    } else {
        result.exitCode = process->exitCode();
    }
    result.outOfMemory = !stop && result.exitCode != 0 && diedAtMemoryBound(options.memoryBound, result.output);
    releaseProcess(std::move(process));
    return result;
}
