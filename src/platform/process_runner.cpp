#include "platform/process_runner.h"

#include <QProcess>
#include <QRegularExpression>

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

    if (!process.waitForFinished(options.timeoutMs)) {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(-1);
            result.timedOut = true;
        }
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
