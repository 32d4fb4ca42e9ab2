#include "platform/process_runner.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <csignal>

namespace {

// A wait without turns looks at the deadline this often.
constexpr int kLongWaitMs = 1000;

} // namespace

ProcessResult runProgram(const QString &program, const QStringList &arguments,
                         const ProcessOptions &options)
{
    ProcessResult result;
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(options.mergeOutput && options.keepErrorOutput && options.stdoutFile.isEmpty()
                                       ? QProcess::MergedChannels
                                       : QProcess::SeparateChannels);
    if (!options.stdoutFile.isEmpty())
        process->setStandardOutputFile(options.stdoutFile, QIODevice::Truncate);
    if (!options.workingDirectory.isEmpty())
        process->setWorkingDirectory(options.workingDirectory);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setChildProcessModifier(restoreInterruptInChild);

    process->start(program, arguments, QIODevice::ReadOnly);
    if (!process->waitForStarted(kToolStartWaitMs)) {
        result.exitCode = 127;
        result.output = process->errorString();
        stopProcess(*process, 0);
        releaseProcess(std::move(process));
        return result;
    }
    result.started = true;

    const QDeadlineTimer deadline(options.timeoutMs);
    bool stop = false;
    while (!stop) {
        // Wait until the next turn, never past the deadline.
        int wait = options.whileWaiting ? kToolTurnMs : kLongWaitMs;
        const qint64 left = deadline.remainingTime();  // -1: no deadline
        if (left >= 0 && left < wait)
            wait = int(left);
        if (process->waitForFinished(wait) || process->state() == QProcess::NotRunning)
            break;
        if (deadline.hasExpired())
            result.timedOut = stop = true;
        else if (options.whileWaiting)
            stop = !options.whileWaiting();
    }
    if (stop) {
        std::function<void()> turn;
        if (options.whileWaiting)
            turn = [&options] { options.whileWaiting(); };
        result.leftRunning = !stopProcess(*process, options.stopGraceMs, turn);
    }
    QByteArray bytes = process->readAllStandardOutput();
    if ((!options.mergeOutput || !options.stdoutFile.isEmpty()) && options.keepErrorOutput)
        bytes += process->readAllStandardError();
    result.output = QString::fromUtf8(bytes);

    if (result.timedOut) {
        result.exitCode = 124;
        if (result.output.isEmpty())
            result.output = QStringLiteral("timed out");
    } else if (stop || process->exitStatus() == QProcess::CrashExit) {
        // Stopped on request (it may have ended by itself on SIGINT), or ended by a signal.
        result.exitCode = 128 + SIGKILL;
        if (result.output.isEmpty())
            result.output = process->errorString();
    } else {
        result.exitCode = process->exitCode();
    }
    releaseProcess(std::move(process));
    return result;
}

QString shellQuoteWord(const QString &word)
{
    // Anchored at the very end: "$" would also match before a final line feed and pass
    // "x" + line feed unquoted, which the shell then splits off.
    static const QRegularExpression safe(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_@%+=:,./-]+")));
    if (safe.match(word).hasMatch())
        return word;
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString shellQuoted(const QString &program, const QStringList &arguments)
{
    QStringList words{shellQuoteWord(program)};
    for (const QString &a : arguments)
        words << shellQuoteWord(a);
    return words.join(QLatin1Char(' '));
}
