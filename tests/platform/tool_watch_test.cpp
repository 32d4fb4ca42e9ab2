// The watcher stops, at the death of its program, only groups it may still take for the
// program's: never one the program said had ended, nor one whose id now leads another group.
// Meanwhile it keeps nothing the program was given.
#include "exiftool_stand_in.h"
#include "platform/process_stop.h"
#include "platform/tool_orphans.h"
#include "platform/tool_watch.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/sched.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

qint64 notedNumber(const QString &file)
{
    return QString::fromLatin1(testsupport::contentOf(file)).trimmed().toLongLong();
}

// Starts the running test again as a second program of its own, with the environment variable
// `variable` set to `value` (the test does its child's part when that is set). Each pair of
// `descriptors` gives the second program, at the first number, our descriptor of the second;
// standard input and output not given are /dev/null. Answers its process id (-1 when it
// could not start).
pid_t startTestAgain(const char *variable, const QString &value, const std::vector<std::pair<int, int>> &descriptors)
{
    const ::testing::TestInfo *self = ::testing::UnitTest::GetInstance()->current_test_info();
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray filter = QStringLiteral("--gtest_filter=%1.%2").arg(self->test_suite_name(), self->name()).toUtf8();
    QList<QByteArray> environment;
    for (const QString &entry : QProcessEnvironment::systemEnvironment().toStringList())
        environment << entry.toLocal8Bit();
    environment << QByteArray(variable) + '=' + value.toLocal8Bit();
    // Everything the child needs is made before the fork: a child of a program with threads
    // may call nothing but system calls.
    std::vector<char *> argv{const_cast<char *>(program.constData()), const_cast<char *>(filter.constData()), nullptr};
    std::vector<char *> envp;
    for (QByteArray &entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    // This test waits for it: the program's reaping leaves it alone.
    const pid_t child = pid_t(startWaitedChild([&] {
        const pid_t forked = ::fork();
        if (forked != 0)
            return qint64(forked);
        for (int fd = 0; fd <= 2; ++fd)
            ::dup2(null, fd);
        for (const auto &[at, from] : descriptors)
            if (::dup2(from, at) == at && from == at)
                ::fcntl(at, F_SETFD, 0);  // already there: only its close-on-exec goes
        ::execve(program.constData(), argv.data(), envp.data());
        ::_exit(127);
    }));
    ::close(null);
    return child;
}

// Makes a process whose id is `pid`, or answers why it cannot (0: made; the id of the process
// made to the parent, 0 to the process itself through `made`).
int processWithId(pid_t pid, long &made)
{
    clone_args args{};
    args.exit_signal = SIGCHLD;
    args.set_tid = reinterpret_cast<quint64>(&pid);
    args.set_tid_size = 1;
    made = ::syscall(SYS_clone3, &args, sizeof args);
    return made < 0 ? errno : 0;
}

} // namespace

// This test runs itself as a second program, which notes a group that this one started (a
// sleeping process leading its own group) in its watcher as the case says, and kills itself.
TEST(ToolWatch, AGroupThatEndedOrWhoseIdLeadsAnotherGroupIsLeftAlone)
{
    static const char *const kFolder = "TARVELIN_TEST_WATCH_FOLDER";
    if (qEnvironmentVariableIsSet(kFolder)) {
        const QString folder = qEnvironmentVariable(kFolder);
        const qint64 group = notedNumber(folder + QStringLiteral("/group"));
        const QByteArray how = testsupport::contentOf(folder + QStringLiteral("/how"));
        if (how == "another's")
            watchToolGroupStartedAtForTesting(group, processStartTime(group) + 1, 200);
        else
            watchToolGroup(group, 200);
        if (how == "ended")
            unwatchToolGroup(group);
        testsupport::writeFile(folder + QStringLiteral("/watcher"), QByteArray::number(toolWatchProcessId()));
        ::kill(::getpid(), SIGKILL);
    }

    struct Case {
        const char *how;
        bool stopped;
    };
    // The first shows that the group would be stopped.
    const QList<Case> cases{{"started", true}, {"ended", false}, {"another's", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        testsupport::TempDir dir;
        auto sleeper = std::make_unique<QProcess>();
        QString failure;
        const qint64 group = startTool(sleeper, QStringLiteral("sleep"), {QStringLiteral("1000")},
                                       QIODevice::ReadOnly, 0, failure);
        ASSERT_GT(group, 0) << failure.toStdString();
        ASSERT_TRUE(testsupport::writeFile(dir.file("group"), QByteArray::number(group)));
        ASSERT_TRUE(testsupport::writeFile(dir.file("how"), c.how));
        EXPECT_TRUE(testsupport::runTestAgain({kFolder, dir.path()}).killed);
        const qint64 watcher = notedNumber(dir.file("watcher"));
        ASSERT_GT(watcher, 0);
        EXPECT_TRUE(waitUntil([&] { return !processRunning(watcher); })) << "the watcher outlived its program";
        EXPECT_EQ(!processGroupAlive(group), c.stopped);
        EXPECT_TRUE(stopProcess(*sleeper, group, 0));
    }
}

// The watcher is forked when the program starts, with whatever the program was given. It must
// keep none of it: a reader of the program's output that waits for its end, or one who waits
// for a lock the program holds, would otherwise wait for the watcher too. This test runs itself
// as a second program with a pipe as its output and a locked file at descriptor 9; there it
// lets go of both while it runs on.
TEST(ToolWatch, KeepsNothingThatWasGivenToTheProgram)
{
    static const char *const kFolder = "TARVELIN_TEST_WATCH_GIVEN";
    constexpr int kLockAt = 9;
    if (qEnvironmentVariableIsSet(kFolder)) {
        const QString folder = qEnvironmentVariable(kFolder);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::close(kLockAt);
        testsupport::writeFile(folder + QStringLiteral("/watcher"), QByteArray::number(toolWatchProcessId()));
        // Runs on until its input ends.
        char c;
        while (::read(0, &c, 1) > 0) {
        }
        ::_exit(0);
    }

    testsupport::TempDir dir;
    const QByteArray lockPath = QFile::encodeName(dir.file("lock"));
    int output[2], input[2];
    ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
    const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    const pid_t program = startTestAgain(kFolder, dir.path(), {{0, input[0]}, {1, output[1]}, {2, output[1]}, {kLockAt, lock}});
    ::close(output[1]);
    ::close(input[0]);
    ::close(lock);
    ASSERT_GT(program, 0);

    // The program starts as slowly as a busy machine makes it.
    EXPECT_TRUE(waitUntil([&] { return notedNumber(dir.file("watcher")) > 0; }, 60000)) << "the program did not let go";
    const qint64 watcher = notedNumber(dir.file("watcher"));
    ASSERT_GT(watcher, 0);
    // The watcher names itself once it has set itself up.
    const QString name = QStringLiteral("/proc/%1/comm").arg(watcher);
    EXPECT_TRUE(waitUntil([&] { return testsupport::contentOf(name) == "tarvelin-tools\n"; }, 60000));
    // The program has let go of both and runs on, and so does its watcher: nobody else has them.
    ::fcntl(output[0], F_SETFL, O_NONBLOCK);
    char piece[4096];
    ssize_t n;
    while ((n = ::read(output[0], piece, sizeof piece)) > 0) {
    }
    EXPECT_EQ(n, 0) << "the program's output has not ended";
    const int again = ::open(lockPath.constData(), O_RDWR | O_CLOEXEC);
    EXPECT_EQ(::flock(again, LOCK_EX | LOCK_NB), 0) << "the program's lock is still held";
    EXPECT_TRUE(processRunning(watcher));

    ::close(again);
    ::close(output[0]);
    ::close(input[1]);  // the program ends, and its watcher with it
    int status = 0;
    EXPECT_EQ(::waitpid(program, &status, 0), program);
    forgetWaitedChild(program);
    EXPECT_TRUE(waitUntil([&] { return !processRunning(watcher); })) << "the watcher outlived its program";
}

// A tool's group that has ended is forgotten at once: its number may lead someone else's group
// by the time the program dies, even one whose leader has ended (so that nothing tells it from
// the tool's). This test runs itself as a second program, which starts a tool and sees its group
// end, stopped or let go and then ended; this one then gives the number to a new group whose
// leader ends, and the second program kills itself.
TEST(ToolWatch, AGroupThatEndedIsForgottenSoALaterGroupWithItsNumberIsLeftAlone)
{
    static const char *const kFolder = "TARVELIN_TEST_WATCH_REUSED";
    if (qEnvironmentVariableIsSet(kFolder)) {
        const QString folder = qEnvironmentVariable(kFolder);
        auto tool = std::make_unique<QProcess>();
        QString failure;
        const qint64 group = startTool(tool, QStringLiteral("sleep"), {QStringLiteral("1000")}, QIODevice::ReadOnly, 200,
                                       failure);
        bool ended = false;
        if (testsupport::contentOf(folder + QStringLiteral("/how")) == "stopped") {
            ended = stopProcess(*tool, group, 0);
        } else {
            releaseProcess(std::move(tool), [&ended] { ended = true; });
            ::kill(-pid_t(group), SIGKILL);
            ended = QTest::qWaitFor([&ended] { return ended; }, 20000);
        }
        if (ended && !processGroupAlive(group)) {
            testsupport::writeFile(folder + QStringLiteral("/watcher"), QByteArray::number(toolWatchProcessId()));
            testsupport::writeFile(folder + QStringLiteral("/group"), QByteArray::number(group));
        }
        waitUntil([&folder] { return QFile::exists(folder + QStringLiteral("/reused")); }, 60000);
        ::kill(::getpid(), SIGKILL);
    }

    for (const char *how : {"stopped", "let go"}) {
        SCOPED_TRACE(how);
        testsupport::TempDir dir;
        ASSERT_TRUE(testsupport::writeFile(dir.file("how"), how));
        const pid_t program = startTestAgain(kFolder, dir.path(), {});
        ASSERT_GT(program, 0);
        const auto letItDie = [&] {
            testsupport::writeFile(dir.file("reused"), {});
            int status = 0;
            ::waitpid(program, &status, 0);
            forgetWaitedChild(program);
        };
        if (!waitUntil([&] { return notedNumber(dir.file("group")) > 0; }, 60000)) {
            letItDie();
            FAIL() << "the tool's group did not end";
        }
        const pid_t group = pid_t(notedNumber(dir.file("group")));
        const qint64 watcher = notedNumber(dir.file("watcher"));

        // Someone else's group with that number: its leader starts a member and ends.
        long made = 0;
        int refused = 0;
        // This test waits for its leader: the program's reaping leaves it alone.
        startWaitedChild([&] {
            refused = processWithId(group, made);
            if (made == 0) {
                ::setpgid(0, 0);
                const char *const sleeps[] = {"sleep", "1000", nullptr};
                if (::syscall(SYS_fork) == 0)
                    ::execve("/bin/sleep", const_cast<char *const *>(sleeps), nullptr);
                ::_exit(0);
            }
            return qint64(made > 0 ? made : 0);
        });
        if (refused == EPERM || refused == ENOSYS) {
            letItDie();
            GTEST_SKIP() << "this system does not let a test choose a process id";
        }
        if (refused != 0)
            letItDie();
        ASSERT_EQ(refused, 0) << "the number was taken already: " << std::strerror(refused);
        int status = 0;
        EXPECT_EQ(::waitpid(group, &status, 0), group);
        forgetWaitedChild(group);
        EXPECT_TRUE(processGroupAlive(group));
        EXPECT_EQ(processStartTime(group), 0u);  // no leader any more

        letItDie();
        EXPECT_TRUE(waitUntil([&] { return !processRunning(watcher); })) << "the watcher outlived its program";
        EXPECT_TRUE(processGroupAlive(group)) << "the watcher stopped a group that was not the tool's";
        ::kill(-group, SIGKILL);
        EXPECT_TRUE(waitUntil([&] { return !processGroupAlive(group); }));
    }
}
