#include "platform/exiftool_session.h"

#include "platform/exiftool_argfile.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <csignal>
#include <optional>
#include <sys/prctl.h>

namespace {

constexpr int kTurnMs = 30;
constexpr int kEndWaitMs = 5000;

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

// No ExifTool outlives the application: a quit ends them all.
void guardApplicationQuit()
{
    static bool connected = false;
    if (connected || !QCoreApplication::instance())
        return;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &ExifToolSession::endAll);
    connected = true;
}

// The answer to one command is complete when it ends with our status line and the ready
// line of that command; what stands before the status line is the command's own output.
std::optional<ProcessResult> completeAnswer(const QByteArray &answer, const QByteArray &statusPrefix,
                                            const QByteArray &readyLine)
{
    if (!answer.endsWith(readyLine))
        return std::nullopt;
    const qsizetype end = answer.size() - readyLine.size();
    const qsizetype at = answer.lastIndexOf(statusPrefix, end);
    if (at < 0)
        return std::nullopt;
    QByteArray status = answer.mid(at + statusPrefix.size(), end - at - statusPrefix.size());
    if (!status.endsWith("}\n"))
        return std::nullopt;
    status.chop(2);
    bool ok = false;
    const int code = status.toInt(&ok);
    if (!ok)
        return std::nullopt;
    ProcessResult result;
    result.started = true;
    result.exitCode = code;
    result.output = QString::fromUtf8(answer.left(at));
    return result;
}

QString abandonedText(const QString &partialOutput)
{
    QString text = QStringLiteral("ExifTool was ended before it finished this file: the file was not finished");
    const QString partial = partialOutput.trimmed();
    if (!partial.isEmpty())
        text += QLatin1Char('\n') + partial;
    return text;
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

ProcessResult ExifToolSession::run(const QStringList &arguments)
{
    // A command from a turn of the event loop while another one runs goes on its own, and
    // without turns of its own.
    if (m_busy)
        return runProgram(m_program, arguments);
    const std::optional<QStringList> lines = sessionArguments(arguments);

    struct Busy {
        ExifToolSession &session;
        explicit Busy(ExifToolSession &s) : session(s) { session.m_busy = true; }
        ~Busy()
        {
            session.m_busy = false;
            if (session.m_endAfterCommand)
                session.end();
        }
    } busy(*this);
    m_abandoned = false;
    if (!lines)
        return runOnItsOwn(arguments);
    ProcessResult result;
    if (ensureStarted(result))
        result = runInSession(*lines);
    return result;
}

ProcessResult ExifToolSession::runOnItsOwn(const QStringList &arguments)
{
    ProcessOptions options;
    options.whileWaiting = [this] {
        if (m_whileWaiting && !m_abandoned)
            m_whileWaiting();
        return !m_abandoned;
    };
    ProcessResult result = runProgram(m_program, arguments, options);
    if (m_abandoned)
        result.output = abandonedText(result.output);
    return result;
}

bool ExifToolSession::ensureStarted(ProcessResult &failure)
{
    // One that died between two commands is replaced without failing anything.
    if (m_process && m_process->state() == QProcess::Running && !m_process->waitForFinished(0))
        return true;
    m_process.reset();

    auto process = std::make_unique<QProcess>();
    // Error text joins the output in the order it was written, as in a one-off run.
    process->setProcessChannelMode(QProcess::MergedChannels);
    // ExifTool waits for ever at the end of its input: should this program die without
    // ending it, the kernel interrupts it (ExifTool then removes its temporary file).
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGINT); });
    process->start(m_program, {QStringLiteral("-stay_open"), QStringLiteral("True"), QStringLiteral("-@"),
                               QStringLiteral("-")});
    if (!process->waitForStarted(-1)) {
        failure.exitCode = 127;
        failure.output = process->errorString();
        return false;
    }
    m_token = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    startedIds() << process->processId();
    m_process = std::move(process);
    guardApplicationQuit();
    return true;
}

ProcessResult ExifToolSession::runInSession(const QStringList &lines)
{
    const QByteArray id = QByteArray::number(++m_commands);
    const QByteArray statusPrefix = "{status:" + m_token + ':' + id + ':';
    QByteArray command = "-echo3\n" + statusPrefix + "${status}}\n";
    for (const QString &line : lines)
        command += line.toUtf8() + '\n';
    command += "-execute" + id + '\n';
    m_process->write(command);

    const QByteArray readyLine = "{ready" + id + "}\n";
    QByteArray answer;
    for (;;) {
        answer += m_process->readAll();
        if (std::optional<ProcessResult> result = completeAnswer(answer, statusPrefix, readyLine))
            return *result;
        if (m_process->state() == QProcess::NotRunning)
            return failedCommand(answer);
        if (m_whileWaiting)
            m_whileWaiting();
        if (m_abandoned)
            return failedCommand(answer + m_process->readAll());
        if (m_process->bytesAvailable() == 0)
            m_process->waitForReadyRead(kTurnMs);
    }
}

ProcessResult ExifToolSession::failedCommand(const QByteArray &partialOutput)
{
    ProcessResult result;
    result.started = true;
    if (m_abandoned) {
        result.exitCode = 128 + SIGKILL;
        result.output = abandonedText(QString::fromUtf8(partialOutput));
        m_process.reset();
        return result;
    }
    const bool crashed = m_process->exitStatus() == QProcess::CrashExit;
    const int code = m_process->exitCode();
    result.exitCode = crashed ? 128 + code : (code != 0 ? code : 1);
    result.output = (crashed ? QStringLiteral("ExifTool was stopped (signal %1) before it finished this file")
                             : QStringLiteral("ExifTool ended (exit code %1) before it finished this file"))
                        .arg(code);
    const QString partial = QString::fromUtf8(partialOutput).trimmed();
    if (!partial.isEmpty())
        result.output += QLatin1Char('\n') + partial;
    m_process.reset();
    return result;
}

void ExifToolSession::abandon()
{
    // A command in flight notices the flag when the turn it was called from returns; a
    // one-off run is killed there, the kept-open ExifTool here.
    m_abandoned = true;
    m_endAfterCommand = false;
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();  // SIGKILL also ends a stopped process
        m_process->waitForFinished(kEndWaitMs);
    }
    if (!m_busy)
        m_process.reset();
}

void ExifToolSession::end()
{
    if (m_busy) {
        // Called from a turn of the event loop inside a command: end once it is answered.
        m_endAfterCommand = true;
        return;
    }
    m_endAfterCommand = false;
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->write("-stay_open\nFalse\n");
        m_process->waitForBytesWritten(kEndWaitMs);
        if (!m_process->waitForFinished(kEndWaitMs)) {
            m_process->kill();
            m_process->waitForFinished(-1);
        }
    }
    m_process.reset();
}
