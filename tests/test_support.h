#pragma once
// Helpers shared by the tests: temporary folders, files made with Qt and the real tools,
// environment settings for one test, and access to the sample files beside the project.

#include <QByteArray>
#include <QColor>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QComboBox;
class QWidget;

namespace testsupport {

// A fresh temporary folder, removed when the object ends.
class TempDir {
public:
    TempDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// Writes a small JPEG (QImage) at `path`; returns whether it worked.
bool makeJpeg(const QString &path, int width = 32, int height = 24);
// Writes a one-second video made by ffmpeg's testsrc (container from the extension:
// .mp4 or .mov); returns whether it worked.
bool makeVideo(const QString &path);

// Writes `content` to `path` (replacing it); returns whether it worked.
bool writeFile(const QString &path, const QByteArray &content);
// Writes a shell script that its owner may run (a stand-in for a tool); returns whether it worked.
bool writeShellScript(const QString &path, const QString &script);

// A test run again by this test program as a child program of its own: the child runs one
// test, with the environment variable `variable` set to `value`, and the test does its
// child's part when that is set.
struct TestAgain {
    // Where the child runs.
    enum class As {
        ThisUser,
        // In a user and mount namespace of its own, where it may mount a file system of its own
        // without being root. Where the system allows no such namespace, its output lacks
        // "[ RUN" (the test is then skipped).
        OwnUserNamespace,
        // In a mount namespace alone, for root, who may mount what needs a device (a disk image).
        OwnMountNamespace,
        // As an ordinary user: as this program runs when it runs as one; as root, as the user
        // nobody (through setpriv), with `folder` made that user's own, its home and its
        // temporary folder.
        OrdinaryUser,
    };
    const char *variable;
    QString value = QStringLiteral("1");
    QString test = {};  // "Suite.Name"; empty for the running test
    As as = As::ThisUser;
    QString folder = {};   // As::OrdinaryUser
    QString program = {};  // the test program to run, a copy another user can reach; empty for this one
    QStringList qtArguments = {};  // given before the test's filter: Qt's own ("-platform ...")
    // The child leads a process group of its own instead of joining the test's, which the test
    // runner shares with every test it runs: a program the test stops must not sit in a group
    // that others end, or that the system hangs up once the runner's parent is gone (a group
    // left without a parent in its session is sent SIGHUP and SIGCONT while any of it is
    // stopped).
    bool ownProcessGroup = false;
    std::function<void()> inChild = {};  // run in the child before the program starts (a resource limit)
    QStringList withoutVariables = {};   // environment variables the child starts without
};
// Starts the child and leaves it running: the program, with its output (both channels, in
// one) to read. The caller waits for it or ends it. Nothing where the child cannot run as asked
// (as root, no setpriv, or the folder could not be given to nobody).
std::unique_ptr<QProcess> startTestAgain(const TestAgain &child);
// How a child run to its end went.
struct TestAgainRun {
    bool available = false;  // it could run as asked (see TestAgain::As)
    bool ended = false;      // started, and ended within a few minutes
    bool killed = false;   // by a signal (the test killed itself there)
    int exitCode = -1;
    QString output;  // what it printed: its standard output, then its error output
    bool passed() const { return ended && !killed && exitCode == 0; }
};
TestAgainRun runTestAgain(const TestAgain &child);
// Waits until the program's output holds a line that begins with `start`, and answers the rest
// of that line; nothing when the program ends first or `ms` pass. The output read so far is
// kept in `seen` (give the same for each wait on one program), also for a failure's message.
std::optional<QString> waitForOutputLine(QProcess &program, const QByteArray &start, QByteArray &seen,
                                         int ms = 60000);
// For a failure's message: how a started program stands ("runs as 123, state T, ...", "exited with 1",
// "killed by signal 9") and all it has printed so far, after what `seen` already holds.
std::string programStanding(QProcess &program, QByteArray &seen);
// The state letter of process `pid` (or of one of its threads, `pid` being its thread id) as
// the system shows it: 'T' when stopped, 'Z' when it has ended and waits to be reaped; 0 when
// there is none.
char processState(qint64 pid);
// Waits until each thread of process `pid` has stopped (a SIGSTOP, which the process may have
// sent itself), so that what it has done can be read while it does nothing more; SIGCONT lets
// it go on. False when it had not stopped within `ms`.
bool waitForStop(qint64 pid, int ms = 60000);
// Stops process `pid` (SIGSTOP) and waits for that (see waitForStop).
bool freezeProcess(qint64 pid, int ms = 60000);
// For a failure's message: the processes that hold a lock (flock or fcntl) on the file at
// `path`, each with its id, state and command line, as the system lists them; "nobody" when
// none does.
std::string lockHolders(const QString &path);
// The files in `folder` and in the folders inside it (links not followed), by their paths from
// `folder`.
QStringList filesUnder(const QString &folder);
// The bytes of the file at `path`; empty when it cannot be read.
QByteArray contentOf(const QString &path);

// What a shell did with a script fed to it in a fresh empty folder: what it wrote to its
// standard output and error output, whether it ended, and the names it left in that folder.
struct ShellFeed {
    QByteArray output;
    QByteArray errors;
    bool ended = false;
    QStringList made;
};
// Feeds `script` to `shell` (a program run with no arguments) on its standard input, in a
// fresh empty folder.
ShellFeed feedToShellInEmptyFolder(const QString &shell, const QByteArray &script);

// Sets an environment variable (`name` a literal) for the life of the object, then puts back
// what was there before, unset included.
class EnvironmentScope {
public:
    EnvironmentScope(const char *name, const QByteArray &value);
    ~EnvironmentScope();
    EnvironmentScope(const EnvironmentScope &) = delete;
    EnvironmentScope &operator=(const EnvironmentScope &) = delete;

private:
    const char *m_name;
    QByteArray m_old;
    bool m_had;
};

// Puts the process in the given time zone ("Europe/Berlin") for the life of the object, then
// back in the one before. The C library reads TZ only when told to, so both take effect at once.
class TimeZoneScope {
public:
    explicit TimeZoneScope(const char *zone);
    ~TimeZoneScope();
    TimeZoneScope(const TimeZoneScope &) = delete;
    TimeZoneScope &operator=(const TimeZoneScope &) = delete;

private:
    std::optional<EnvironmentScope> m_tz;
};

// Runs exiftool with the arguments (no shell) and returns its standard output, trimmed.
QString exiftool(const QStringList &arguments);
// The value of one tag of a file as exiftool prints it with -s3 (empty when absent).
QString readTag(const QString &path, const QString &tag);

// The folder of real camera samples, or empty when it is not there (tests then skip).
QString samplesDir();

// File names that carry characters a shell would act on.
QStringList awkwardNames();

// Picks a row of a combo box as the user does: selects it and reports the choice.
void chooseRow(QComboBox *menu, int row);
// The colour a label's text is drawn in.
QColor textColour(const QWidget *widget);
// Turns the mouse wheel over the middle of a widget by `notches` (negative: towards the user).
void wheel(QWidget *target, int notches);

// Starts again from the application's creation state: a fresh application object,
// no windows, no scripted answers, an empty configuration folder.
void resetApplication();

} // namespace testsupport
