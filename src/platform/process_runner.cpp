#include "platform/process_runner.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>

namespace {

constexpr int kTurnMs = 30;

} // namespace

ProcessResult runProgram(const QString &program, const QStringList &arguments,
                         const ProcessOptions &options)
{
    ProcessResult result;
    QProcess process;
    process.setProcessChannelMode(options.mergeOutput && options.keepErrorOutput && options.stdoutFile.isEmpty()
                                      ? QProcess::MergedChannels
                                      : QProcess::SeparateChannels);
    if (!options.stdoutFile.isEmpty())
        process.setStandardOutputFile(options.stdoutFile, QIODevice::Truncate);
    if (!options.workingDirectory.isEmpty())
        process.setWorkingDirectory(options.workingDirectory);
    process.setStandardInputFile(QProcess::nullDevice());

    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) {
        result.exitCode = 127;
        result.output = process.errorString();
        return result;
    }
    result.started = true;

    const QDeadlineTimer deadline(options.timeoutMs);
    bool stop = false;
    while (!stop) {
        // Wait until the next turn, never past the deadline; -1 waits for ever.
        int wait = options.whileWaiting ? kTurnMs : -1;
        const qint64 left = deadline.remainingTime();  // -1: no deadline
        if (left >= 0 && (wait < 0 || left < wait))
            wait = int(left);
        if (process.waitForFinished(wait) || process.state() == QProcess::NotRunning)
            break;
        if (deadline.hasExpired())
            result.timedOut = stop = true;
        else if (options.whileWaiting)
            stop = !options.whileWaiting();
    }
    if (stop) {
        process.kill();
        process.waitForFinished(-1);
    }
    QByteArray bytes = process.readAllStandardOutput();
    if ((!options.mergeOutput || !options.stdoutFile.isEmpty()) && options.keepErrorOutput)
        bytes += process.readAllStandardError();
    result.output = QString::fromUtf8(bytes);

    if (result.timedOut) {
        result.exitCode = 124;
        if (result.output.isEmpty())
            result.output = QStringLiteral("timed out");
    } else if (process.exitStatus() == QProcess::CrashExit) {
        result.exitCode = 128 + 9;
        if (result.output.isEmpty())
            result.output = process.errorString();
    } else {
        result.exitCode = process.exitCode();
    }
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
