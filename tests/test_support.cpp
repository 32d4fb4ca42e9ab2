/*
 * Test helpers that build input files with Qt, ffmpeg and shell scripts, rerun one Google Test
 * case in a child process (optionally under unshare or setpriv), and inspect processes and file
 * locks through /proc for failure messages. childProgram builds the child's command line and
 * environment; startTestAgain leaves that child running, and runTestAgain waits for it to end.
 * waitForOutputLine and programStanding share a caller-owned `seen` buffer, so output read by one
 * is still reported by the other. EnvironmentScope and TimeZoneScope restore the process
 * environment when they are destroyed, and resetApplication tears down every top-level window
 * before resetting the seams and the App.
 */
#include "test_support.h"

#include "app/app.h"
#include "platform/test_seams.h"
#include "platform/tool_orphans.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace testsupport {

// QTemporaryDir replaces the XXXXXX tail with random characters, so each object gets a distinct
// folder under the system temporary path.
TempDir::TempDir() : m_dir(QDir::tempPath() + QStringLiteral("/trvtest-XXXXXX")) {}

bool makeJpeg(const QString &path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    // The temporary QPainter is destroyed at the semicolon, so painting has finished before save;
    // at 32x24 the yellow block is 16x12.
    QPainter(&image).fillRect(0, 0, width / 2, height / 2, Qt::yellow);
    return image.save(path, "JPEG");
}

bool makeVideo(const QString &path)
{
    QProcess p;
    // testsrc at 5 frames a second for 1 second gives 5 frames of 64x48; -y overwrites an existing
    // file.
    p.start(QStringLiteral("ffmpeg"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
             QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("testsrc=duration=1:size=64x48:rate=5"), QStringLiteral("-pix_fmt"),
             QStringLiteral("yuv420p"), path});
    // All three must hold: it finished within 60 s, exited with 0, and the file exists. If ffmpeg
    // cannot start, waitForFinished is false.
    return p.waitForFinished(60000) && p.exitCode() == 0 && QFileInfo::exists(path);
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    // A short write counts as failure; opening WriteOnly truncates any existing file.
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

bool writeShellScript(const QString &path, const QString &script)
{
    // The shebang is prepended, so `script` holds only the body; permissions end as owner read,
    // write and execute only.
    return writeFile(path, ("#!/bin/sh\n" + script).toUtf8())
           && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

namespace {

// The child program, its arguments and environment, set up as `child` asks; not started.
// Nothing where it cannot run so.
std::unique_ptr<QProcess> childProgram(const TestAgain &child)
{
    QString test = child.test;
    // current_test_info is null outside a running test, so an empty `test` requires calling this
    // from inside one.
    if (test.isEmpty()) {
        const ::testing::TestInfo *self = ::testing::UnitTest::GetInstance()->current_test_info();
        test = QStringLiteral("%1.%2").arg(self->test_suite_name(), self->name());
    }
    QString program = child.program.isEmpty() ? QCoreApplication::applicationFilePath() : child.program;
    // Qt arguments come first and the filter last, e.g. "-platform offscreen
    // --gtest_filter=Suite.Name"; runBy later puts its runner in front of all of it.
    QStringList arguments = child.qtArguments + QStringList{QStringLiteral("--gtest_filter=") + test};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removal happens before the insert, so the marker variable is set even when it is also listed
    // in withoutVariables.
    for (const QString &name : child.withoutVariables)
        environment.remove(name);
    environment.insert(QString::fromLatin1(child.variable), child.value);
    // Another program runs the test program: its own options, then the test program's line.
    const auto runBy = [&](const QString &runner, const QStringList &options) {
        // For OwnMountNamespace this yields "unshare --mount --propagation private -- <program>
        // <arguments>"; "--" ends the runner's own options.
        arguments = options + QStringList{QStringLiteral("--"), program} + arguments;
        program = runner;
    };
    switch (child.as) {
    case TestAgain::As::ThisUser:
        break;
    case TestAgain::As::OwnUserNamespace:
        runBy(QStringLiteral("unshare"), {"--user", "--map-root-user", "--mount"});
        break;
    case TestAgain::As::OwnMountNamespace:
        runBy(QStringLiteral("unshare"), {"--mount", "--propagation", "private"});
        break;
    case TestAgain::As::OrdinaryUser:
        // A process that is not root is already an ordinary user and runs unchanged.
        if (::geteuid() != 0)
            break;
        constexpr uid_t kNobody = 65534;
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        // The folder must belong to nobody before the start because HOME and TMPDIR point there;
        // any failure returns null, which callers treat as unavailable.
        if (setpriv.isEmpty() || ::chown(QFile::encodeName(child.folder).constData(), kNobody, kNobody) != 0)
            return nullptr;
        runBy(setpriv, {"--reuid=65534", "--regid=65534", "--clear-groups"});
        environment.insert(QStringLiteral("TMPDIR"), child.folder);
        environment.insert(QStringLiteral("HOME"), child.folder);
        break;
    }
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessEnvironment(environment);
    // The modifier runs in the forked child before exec; setpgid(0, 0) makes the child lead a new
    // group. The values are captured by copy, not by reference to `child`.
    if (child.ownProcessGroup || child.inChild)
        process->setChildProcessModifier([group = child.ownProcessGroup, inChild = child.inChild] {
            if (group)
                ::setpgid(0, 0);
            if (inChild)
                inChild();
        });
    return process;
}

} // namespace

std::unique_ptr<QProcess> startTestAgain(const TestAgain &child)
{
    std::unique_ptr<QProcess> process = childProgram(child);
    if (process) {
        // With merged channels, waitForOutputLine sees both streams in the order the child wrote
        // them.
        process->setProcessChannelMode(QProcess::MergedChannels);
        startWaitedProcess(*process, [&] { process->start(); });
    }
    return process;
}

TestAgainRun runTestAgain(const TestAgain &child)
{
    TestAgainRun run;
    const std::unique_ptr<QProcess> process = childProgram(child);
    // With no process, `available` stays false and every other field keeps its default.
    if (!process)
        return run;
    run.available = true;
    // Meanwhile this program stands for the shell or desktop that starts the application: what
    // the child leaves when it is killed goes to the system, which reaps it, as it would then.
    // This program runs nothing of its own while it waits.
    ::prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0);
    startWaitedProcess(*process, [&] { process->start(); });
    // Up to 60 s to start, then up to 280 s to finish; if either times out, ended is false.
    run.ended = process->waitForStarted(60000) && process->waitForFinished(280000);
    adoptOrphans();
    run.killed = run.ended && process->exitStatus() == QProcess::CrashExit;
    // exitCode stays -1 unless the child ended normally, so passed() needs a real 0.
    run.exitCode = run.ended && !run.killed ? process->exitCode() : -1;
    run.output = QString::fromUtf8(process->readAllStandardOutput() + process->readAllStandardError());
    return run;
}

std::optional<QString> waitForOutputLine(QProcess &program, const QByteArray &start, QByteArray &seen, int ms)
{
    const QDeadlineTimer deadline(ms);
    for (;;) {
        // `seen` grows across calls, and each pass scans it from the start, so a line read during
        // an earlier wait matches at once.
        seen += program.readAll();
        // Whole lines only: the last may still be on its way.
        for (const QByteArray &line : seen.left(seen.lastIndexOf('\n') + 1).split('\n'))
            if (line.startsWith(start))
                return QString::fromUtf8(line.mid(start.size()));
        // This is tested after the scan, so output that arrived just before the exit still
        // matches.
        if (deadline.hasExpired() || program.state() == QProcess::NotRunning)
            return std::nullopt;
        // Each wait lasts at most 1 s, so the deadline and the exit are rechecked at least once a
        // second.
        program.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 1000)));
    }
}

char processState(qint64 pid)
{
    // The command name in parentheses may hold anything: the state follows its last ')'.
    const QByteArray stat = pid > 0 ? contentOf(QStringLiteral("/proc/%1/stat").arg(pid)) : QByteArray();
    // For "42 (a) b) S 1 ...", the last ") " precedes 'S'; an empty read (no process, or pid <= 0)
    // yields 0.
    const qsizetype after = stat.lastIndexOf(") ");
    return after < 0 || after + 2 >= stat.size() ? 0 : stat.at(after + 2);
}

bool waitForStop(qint64 pid, int ms)
{
    if (pid <= 0)
        return false;
    // A thread that has ended does nothing more either.
    const auto stopped = [pid] {
        const QStringList threads =
            QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // An empty task list means the process is gone and counts as not stopped; a thread that
        // vanishes after listing reads as 0 and counts as stopped.
        return !threads.isEmpty() && std::all_of(threads.begin(), threads.end(), [](const QString &thread) {
            const char state = processState(thread.toLongLong());
            return state == 'T' || state == 'Z' || state == 'X' || state == 0;
        });
    };
    const QDeadlineTimer deadline(ms);
    while (!stopped()) {
        // One that has ended, or is ending, will not stop.
        const char state = processState(pid);
        // The deadline is checked only after a failed stop check, so an already stopped process
        // returns true even when ms is 0.
        if (deadline.hasExpired() || state == 0 || state == 'Z' || state == 'X')
            return false;
        QThread::yieldCurrentThread();
    }
    return true;
}

bool freezeProcess(qint64 pid, int ms)
{
    // Short-circuiting waits only when SIGSTOP was actually delivered.
    return pid > 0 && ::kill(pid_t(pid), SIGSTOP) == 0 && waitForStop(pid, ms);
}

namespace {

// A process's state letter and command line as /proc shows them, for a failure's message.
std::string processSummary(qint64 pid)
{
    const char state = processState(pid);
    if (state == 0)
        return "gone";
    QByteArray command = contentOf(QStringLiteral("/proc/%1/cmdline").arg(pid));
    // /proc/<pid>/cmdline separates arguments with NUL bytes.
    command.replace('\0', ' ');
    return "state " + std::string(1, state) + ", " + command.trimmed().toStdString();
}

} // namespace

std::string programStanding(QProcess &program, QByteArray &seen)
{
    std::string standing;
    // A zero-timeout wait lets QProcess notice an exit that has already happened, so state() below
    // is current.
    program.waitForFinished(0); // one that has ended is seen to have ended
    if (program.state() != QProcess::NotRunning)
        standing = "runs as " + std::to_string(program.processId()) + ", " + processSummary(program.processId());
    else if (program.exitStatus() == QProcess::CrashExit)
        standing = "killed by signal " + std::to_string(program.exitCode());
    else
        standing = "exited with " + std::to_string(program.exitCode());
    seen += program.readAllStandardOutput();
    // With merged channels, the error output has already arrived through the standard output.
    if (program.processChannelMode() != QProcess::MergedChannels)
        seen += program.readAllStandardError();
    return standing + "; it printed:\n" + seen.toStdString();
}

std::string lockHolders(const QString &path)
{
    struct stat file {};
    if (::stat(QFile::encodeName(path).constData(), &file) != 0)
        return "nobody: " + path.toStdString() + " is not there";
    // "1: FLOCK  ADVISORY  WRITE 1234 fd:01:5678 0 EOF": the device in hexadecimal, the inode.
    const QByteArray device = QByteArray::number(major(file.st_dev), 16).rightJustified(2, '0') + ':'
                              + QByteArray::number(minor(file.st_dev), 16).rightJustified(2, '0') + ':'
                              + QByteArray::number(quint64(file.st_ino));
    std::string holders;
    for (const QByteArray &line : contentOf(QStringLiteral("/proc/locks")).split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // The /proc/locks fields are id, type, mode class, access, pid, then device:inode. Lines
        // marked "->" are waiters blocked on a lock, not holders.
        if (fields.size() < 6 || fields.at(0) == "->" || fields.at(5) != device)
            continue;
        holders += (holders.empty() ? "" : "; ") + fields.at(1).toStdString() + " " + fields.at(3).toStdString()
                   + " by " + fields.at(4).toStdString() + ", " + processSummary(fields.at(4).toLongLong());
    }
    return holders.empty() ? "nobody" : holders;
}

QStringList filesUnder(const QString &folder)
{
    QStringList found;
    // System includes sockets and fifos, and Hidden includes dot files; without FollowSymlinks,
    // links to folders are not descended.
    QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    return found;
}

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

ShellFeed feedToShellInEmptyFolder(const QString &shell, const QByteArray &script)
{
    TempDir folder;
    // The process is declared after the folder, so it is destroyed first and never outlives its
    // working directory.
    QProcess process;
    process.setWorkingDirectory(folder.path());
    process.start(shell, {});
    process.write(script);
    // Closing standard input gives the shell end of file, which is what lets it finish.
    process.closeWriteChannel();
    ShellFeed feed;
    feed.ended = process.waitForFinished(60000);
    if (!feed.ended)
        process.kill();
    feed.output = process.readAllStandardOutput();
    feed.errors = process.readAllStandardError();
    // The names are listed now, before TempDir removes the folder on return.
    feed.made = QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    return feed;
}

EnvironmentScope::EnvironmentScope(const char *name, const QByteArray &value)
    : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
{
    qputenv(name, value);
}

EnvironmentScope::~EnvironmentScope()
{
    if (m_had)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}

TimeZoneScope::TimeZoneScope(const char *zone)
{
    m_tz.emplace("TZ", zone);
    // tzset makes the C library reread TZ; without it, local time would keep the old zone.
    tzset();
}

TimeZoneScope::~TimeZoneScope()
{
    // The environment must be restored before tzset so the C library rereads the old TZ.
    m_tz.reset(); // TZ is back before the C library reads it again
    tzset();
}

QString exiftool(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("exiftool"), arguments);
    // The result is ignored; on a timeout or failure, whatever output exists is returned, possibly
    // empty.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString readTag(const QString &path, const QString &tag)
{
    // -s3 prints the value alone, and "--" makes a path beginning with '-' read as a file.
    return exiftool({QStringLiteral("-s3"), QStringLiteral("-") + tag, QStringLiteral("--"), path});
}

QString samplesDir()
{
    // TARVELIN_SOURCE_DIR is fixed at compile time; canonicalPath resolves the "..".
    const QString dir = QStringLiteral(TARVELIN_SOURCE_DIR "/../shared/fixtures/samples");
    return QFileInfo(dir).isDir() ? QDir(dir).canonicalPath() : QString();
}

QStringList awkwardNames()
{
    return {QStringLiteral("plain.jpg"), QStringLiteral("with blank.jpg"),
            QStringLiteral("quote\"d and 'single'.jpg"), QStringLiteral("$(touch pwned).jpg"),
            QStringLiteral("back`tick`.jpg"), QStringLiteral("Bücher Ærø.jpg")};
}

void chooseRow(QComboBox *menu, int row)
{
    menu->setCurrentIndex(row);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so it is
    // emitted here.
    emit menu->activated(row);
}

QColor textColour(const QWidget *widget)
{
    return widget->palette().color(QPalette::WindowText);
}

void wheel(QWidget *target, int notches)
{
    const QPointF at = QRectF(target->rect()).center();
    // 120 angle units make one notch, so 3 notches send a positive y of 360.
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

void resetApplication()
{
    // QPointer becomes null when a window is deleted while another is closing, so neither close
    // nor delete touches a freed widget.
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        windows.append(w);
    for (const QPointer<QWidget> &w : windows)
        if (w)
            w->close();
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
    // Processing events runs deferred deletions and close handling before the seams and the App
    // are reset.
    QApplication::processEvents();
    seams::resetAll();
    App::reset();
}

} // namespace testsupport
