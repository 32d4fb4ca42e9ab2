// A later start of the program hands its paths to the running window, which takes them or,
// while a batch runs or start-up holds the window, refuses them: the later start says which
// and why and fails, the window stays where it is and names them once it is free.
#include "app/app.h"
#include "app/handed_paths.h"
#include "app/startup_wait.h"
#include "mainwindow/window1.h"
#include "platform/test_seams.h"
#include "later_start.h"
#include "test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>
#include <csignal>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

using instancechannel::Forwarding;

// The messages shown, once the first has come (a message waits until the handler that
// asked for it has returned). QtTest's QTRY_ macros would not fail a test here.
QStringList messagesOnceShown()
{
    static_cast<void>(QTest::qWaitFor([] { return !seams::messagesShown().isEmpty(); }, 10000));
    return seams::messagesShown();
}

class SecondStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::resetApplication();
        for (const char *name : {"second.jpg", "third $(x).jpg"})
            ASSERT_TRUE(testsupport::makeJpeg(dir.file(QString::fromUtf8(name))));
        Window1::instance()->show();
        // Another window is in front: the one a refusal must leave there.
        other = new QWidget; // the application's reset closes and deletes it
        other->show();
        other->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(other));
    }
    void TearDown() override { testsupport::resetApplication(); }

    // The program started again with `arguments` from the test's folder, or `arguments` run
    // with `input`: its exit status, its error output and its output.
    std::tuple<int, QString, QByteArray> startAgain(const QStringList &arguments, const QByteArray &input = QByteArray())
    {
        QProcess later;
        later.setWorkingDirectory(dir.path());
        if (input.isNull())
            later.start(QStringLiteral(TARVELIN_BINARY_DIR "/tarvelin"), arguments);
        else
            later.start(arguments.constFirst(), arguments.mid(1));
        EXPECT_TRUE(later.waitForStarted());
        later.write(input);
        later.closeWriteChannel();
        // It ends once the running instance answered; should it not find this one it would
        // start a window of its own, which the bound ends.
        QElapsedTimer bound;
        bound.start();
        while (later.state() != QProcess::NotRunning && bound.elapsed() < 60000)
            QTest::qWait(10);
        if (later.state() != QProcess::NotRunning) {
            later.kill();
            later.waitForFinished();
            ADD_FAILURE() << "the later start did not end";
        }
        return std::make_tuple(later.exitCode(), QString::fromLocal8Bit(later.readAllStandardError()),
                               later.readAllStandardOutput());
    }

    QStringList photos() const { return {dir.file(QStringLiteral("second.jpg")), dir.file(QStringLiteral("third $(x).jpg"))}; }

    testsupport::TempDir dir;
    QPointer<QWidget> other;
};

TEST_F(SecondStart, RefusedPathsAreSaidByTheLaterStartAndNamedInTheWindowOnceItIsFree)
{
    QObject running;
    const QString socket = dir.file(QStringLiteral("s"));
    ASSERT_NE(instancechannel::listen(socket, &running, takeHandedPaths), nullptr);
    const QString batch = App::ltMsgNotAddedBatch();
    const QString starting = App::ltMsgNotAddedStarting();
    const struct {
        const char *name;
        LeftOutReason kind;
        QString reason;
        std::function<void(bool)> busy; // on, then off
    } cases[] = {
        {"a batch runs", LeftOutReason::BatchRuns, batch, [](bool on) { app().isProcessing = on; }},
        {"start-up holds the window", LeftOutReason::Starting, starting,
         [hold = std::make_shared<std::optional<StartupHold>>()](bool on) {
             if (on)
                 hold->emplace(Window1::instance());
             else
                 hold->reset();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        app().theFiles = {dir.file(QStringLiteral("listed.jpg"))};
        c.busy(true);
        // Two later starts meanwhile: each hears of its own paths, the window names all once.
        const Forwarding first = handOverFromLaterStart(socket, {photos().at(0)});
        const Forwarding second = handOverFromLaterStart(socket, {photos().at(1)});
        EXPECT_TRUE(first.answered && second.answered);
        EXPECT_EQ(first.refused, (QList<LeftOutPath>{{photos().at(0), c.kind}}));
        EXPECT_EQ(second.refused, (QList<LeftOutPath>{{photos().at(1), c.kind}}));
        EXPECT_EQ(handoverReport(second),
                  App::ltMsgNotAddedNow().arg(1).arg(photos().at(1) + QStringLiteral(": ") + c.reason));
        EXPECT_EQ(handoverExitStatus(first), 1);
        EXPECT_EQ(app().theFiles, QStringList{dir.file(QStringLiteral("listed.jpg"))});
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), other.data()); // not raised for what it refused
        EXPECT_TRUE(seams::messagesShown().isEmpty());   // nothing while busy

        seams::scriptMessageAnswers({1});
        c.busy(false);
        EXPECT_EQ(messagesOnceShown(), QStringList{App::ltMsgNotAddedLater().arg(2).arg(App::ltSharedReason().arg(QStringLiteral("2"), c.reason)
                                                                      + QLatin1Char('\n') + photos().join(QLatin1Char('\n')))});
        seams::messagesShown().clear();
    }

    // Free again: the paths are taken, nothing is said, and the window comes to the front.
    app().theFiles.clear();
    const Forwarding taken = handOverFromLaterStart(socket, photos());
    EXPECT_TRUE(taken.answered);
    EXPECT_TRUE(taken.refused.isEmpty());
    EXPECT_EQ(handoverReport(taken), QString());
    EXPECT_EQ(handoverExitStatus(taken), 0);
    EXPECT_EQ(app().theFiles, photos());
    EXPECT_TRUE(QTest::qWaitForWindowActive(Window1::instance()));

    // A running instance that did not answer may have taken them or not: said, and a failure.
    Forwarding unanswered;
    unanswered.reached = true;
    EXPECT_EQ(handoverReport(unanswered), App::ltMsgNotAddedNoAnswer());
    EXPECT_EQ(handoverExitStatus(unanswered), 1);
}

// 81 files refused at once share their reason: it is said once, with the count. Names that
// hide a line break or hold bytes that are not UTF-8 are shown so that each can be told apart
// and found, by the later start and in the window; a name that is not UTF-8 could never be
// added, and is refused for that instead of being asked for again.
TEST_F(SecondStart, AReasonManyRefusedFilesShareIsSaidOnceAndEveryNameCanBeFound)
{
    QObject running;
    const QString socket = dir.file(QStringLiteral("s"));
    ASSERT_NE(instancechannel::listen(socket, &running, takeHandedPaths), nullptr);
    QStringList paths;
    for (int i = 0; i < 80; ++i)
        paths << dir.file(QStringLiteral("photo %1.jpg").arg(i));
    // As a later start reads the bytes "bad\xff\xfe name.jpg" from its command line.
    const QString undecodable = dir.file(QStringLiteral("bad") + QChar(0xDCFF) + QChar(0xDCFE) + QStringLiteral(" name.jpg"));
    paths << dir.file(QStringLiteral("two\nlines.jpg"));
    for (const QString &path : paths)
        ASSERT_TRUE(testsupport::writeFile(path, "x"));
    paths << undecodable;
    const QString reason = App::ltMsgNotAddedBatch();
    const QString lines = App::ltSharedReason().arg(QStringLiteral("81"), reason) + QLatin1Char('\n')
                          + paths.mid(0, 80).join(QLatin1Char('\n')) + QStringLiteral("\n$'") + dir.path()
                          + QStringLiteral("/two\\nlines.jpg'\n\n$'") + dir.path()
                          + QStringLiteral("/bad\\xff\\xfe name.jpg': ") + App::ltLeftOutNotUtf8();

    app().isProcessing = true;
    const Forwarding handover = handOverFromLaterStart(socket, paths);
    EXPECT_EQ(handover.refused.size(), 82);
    EXPECT_EQ(handoverReport(handover), App::ltMsgLeftOut().arg(82).arg(lines));
    seams::scriptMessageAnswers({1});
    app().isProcessing = false;
    EXPECT_EQ(messagesOnceShown(), QStringList{App::ltMsgLeftOut().arg(82).arg(lines)});
}

// The window answers with each reason's kind, never its words, so the later start words the
// reasons and chooses the heading itself, whatever language the window runs in: the busy
// heading only when every path was refused for being busy.
TEST(SecondStartAnswer, TheLaterStartWordsTheReasonsTheWindowSent)
{
    const QString batch = QStringLiteral("/p/a.jpg: ") + App::ltMsgNotAddedBatch();
    const QString starting = QStringLiteral("/p/b.jpg: ") + App::ltMsgNotAddedStarting();
    const QString gone = QStringLiteral("/p/c.jpg: ") + App::ltLeftOutMissing().arg(qt_error_string(ENOENT));
    // A folder that may not be entered and another error of the system's are told apart.
    const QString denied = QStringLiteral("/p/d.jpg: ") + App::ltLeftOutDenied().arg(qt_error_string(EACCES));
    const QString failed = QStringLiteral("/p/e.jpg: ") + qt_error_string(EIO);
    const struct {
        const char *answer;
        QString report;
    } cases[] = {
        {R"([["/p/a.jpg","batch-runs",0],["/p/b.jpg","starting",0]])",
         App::ltMsgNotAddedNow().arg(2).arg(batch + QStringLiteral("\n\n") + starting)},
        {R"([["/p/a.jpg","batch-runs",0],["/p/c.jpg","missing",2]])",
         App::ltMsgLeftOut().arg(2).arg(batch + QStringLiteral("\n\n") + gone)},
        {R"([["/p/d.jpg","denied",13],["/p/e.jpg","system-error",5]])",
         App::ltMsgLeftOut().arg(2).arg(denied + QStringLiteral("\n\n") + failed)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        Forwarding forwarding;
        forwarding.reached = forwarding.answered = true;
        forwarding.refused = instancechannel::decodeRefusals(QByteArray(c.answer)).value_or(QList<LeftOutPath>());
        EXPECT_EQ(handoverReport(forwarding), c.report);
    }
}

TEST_F(SecondStart, TheProgramStartedAgainPrintsWhatWasNotAddedAndFails)
{
    // The running instance is this test; the later start is the program itself, which finds
    // it through the same session socket.
    QObject running;
    ASSERT_NE(instancechannel::listen(instanceSocketPath(), &running, takeHandedPaths), nullptr);
    seams::scriptMessageAnswers({1});

    app().isProcessing = true;
    // A relative path is named as the running instance would have read it.
    const auto [refusedStatus, refusedSaid, refusedOut] = startAgain({QStringLiteral("second.jpg")});
    EXPECT_EQ(refusedStatus, 1);
    // (Qt may add warnings of its own to the error output.)
    const QString said = App::ltMsgNotAddedNow().arg(1).arg(photos().at(0) + QStringLiteral(": ") + App::ltMsgNotAddedBatch());
    EXPECT_TRUE(refusedSaid.endsWith(said + QLatin1Char('\n'))) << refusedSaid.toStdString();
    EXPECT_TRUE(refusedOut.isEmpty());
    EXPECT_TRUE(app().theFiles.isEmpty());

    app().isProcessing = false;
    const auto [takenStatus, takenSaid, takenOut] = startAgain({QStringLiteral("second.jpg")});
    EXPECT_EQ(takenStatus, 0);
    EXPECT_FALSE(takenSaid.contains(photos().at(0))) << takenSaid.toStdString();
    EXPECT_TRUE(takenOut.isEmpty());
    EXPECT_EQ(app().theFiles, QStringList{photos().at(0)});
}

// What the window could not take even when free -- a name that is not UTF-8, a pipe, a name
// that leads nowhere -- the program started again names with its reason and fails, busy
// window or not, while the window names it too; a name that is not UTF-8 is printed with its
// bytes escaped (xargs passes them on as they are), not as U+FFFD.
TEST_F(SecondStart, WhatTheWindowCannotTakeTheProgramStartedAgainNamesAndFails)
{
    QObject running;
    ASSERT_NE(instancechannel::listen(instanceSocketPath(), &running, takeHandedPaths), nullptr);
    const QByteArray latin1 = QFile::encodeName(dir.path()) + "/caf\xe9 'q' $(x).jpg";
    const int fd = ::open(latin1.constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const auto clean = qScopeGuard([&] { ::unlink(latin1.constData()); }); // the folder's clean-up cannot name it
    const QString pipe = dir.file(QStringLiteral("pipe ä $(x).jpg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString gone = dir.file(QStringLiteral("gone 'ä' $(y).jpg"));
    const QString missing = App::ltLeftOutMissing().arg(qt_error_string(ENOENT));
    const QString latin1Line = QStringLiteral("$'") + dir.path() + QStringLiteral("/caf\\xe9 \\'q\\' $(x).jpg': ")
                               + App::ltLeftOutNotUtf8();
    const QStringList xargs{QStringLiteral("xargs"), QStringLiteral("-0"), QStringLiteral(TARVELIN_BINARY_DIR "/tarvelin")};

    const struct {
        const char *name;
        bool busy;
        QStringList arguments;
        QByteArray input;
        int status; // xargs ends with 123 when the program ended with 1
        QString said;
    } cases[] = {
        {"a Latin-1 name", false, xargs, QByteArray(latin1) + '\0', 123, latin1Line},
        {"a pipe", false, {pipe}, {}, 1, pipe + QStringLiteral(": ") + App::ltLeftOutNotRegular()},
        {"a missing file", false, {gone}, {}, 1, gone + QStringLiteral(": ") + missing},
        // Asked for again once the batch is over it would not be added either.
        {"a missing file, a batch running", true, {gone}, {}, 1, gone + QStringLiteral(": ") + missing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        app().isProcessing = c.busy;
        seams::scriptMessageAnswers({1});
        const auto [status, said, out] = startAgain(c.arguments, c.input);
        const QString message = App::ltMsgLeftOut().arg(1).arg(c.said);
        EXPECT_EQ(status, c.status) << said.toStdString();
        // (Qt may add warnings of its own to the error output.)
        EXPECT_TRUE(said.endsWith(message + QLatin1Char('\n'))) << said.toStdString();
        EXPECT_TRUE(out.isEmpty());
        app().isProcessing = false;
        EXPECT_EQ(messagesOnceShown(), QStringList{message});
        seams::messagesShown().clear();
        EXPECT_TRUE(app().theFiles.isEmpty());
    }
}

// The window of a session in a process of its own, which the test freezes: the test program
// run again, listening as the window does and printing each list of paths it takes. It leads
// a process group of its own: frozen in the test runner's group, it would be hung up by the
// system should that group lose its parent meanwhile, and its lock taken by a start.
constexpr char kWindowChild[] = "TARVELIN_TEST_WINDOW_CHILD";

[[noreturn]] void runWindowChild()
{
    // The configuration folder of the test that started it, so that the program started
    // from there finds this window.
    qputenv("XDG_CONFIG_HOME", qgetenv(kWindowChild));
    QObject running;
    const bool listening = instancechannel::listen(instanceSocketPath(), &running, [](const QStringList &paths) {
        std::printf("took: %s\n", instancechannel::encodePaths(paths).constData());
        std::fflush(stdout);
        return QList<LeftOutPath>();
    });
    std::printf("window: %d\n", listening ? 1 : 0);
    std::fflush(stdout);
    for (;;)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Which process is the window is decided by what a frozen window still holds: 60 starts at
// once at a window that cannot answer all end with a failure, none takes its place, and once
// the window runs again a later start hands its file over to it, and only that start's.
TEST(SecondStartAtAFrozenWindow, EveryStartEndsAndNoneBecomesTheWindow)
{
    if (qEnvironmentVariableIsSet(kWindowChild))
        runWindowChild();
    const std::unique_ptr<QProcess> window =
        testsupport::startTestAgain({.variable = kWindowChild, .value = qEnvironmentVariable("XDG_CONFIG_HOME"),
                                     .ownProcessGroup = true});
    QByteArray seen;
    ASSERT_EQ(testsupport::waitForOutputLine(*window, "window: ", seen), QStringLiteral("1")) << seen.toStdString();
    const qint64 pid = window->processId();
    const QString lockFile = instanceSocketPath() + QStringLiteral(".lock");
    // What a failure says: how the window child stands, and which process holds the lock.
    const auto windowAndLock = [&] {
        return "the window child " + testsupport::programStanding(*window, seen) + "\nthe window's lock is held by "
               + testsupport::lockHolders(lockFile);
    };
    const auto endWindow = qScopeGuard([&] {
        ::kill(pid, SIGCONT);
        window->kill();
        window->waitForFinished();
        // Killed, it could not take its lock file along (the next start would use it as it is).
        QFile::remove(lockFile);
    });
    ASSERT_TRUE(testsupport::freezeProcess(pid)) << windowAndLock();

    testsupport::TempDir dir;
    const auto start = [&](const QString &name) {
        auto later = std::make_unique<QProcess>();
        later->start(QStringLiteral(TARVELIN_BINARY_DIR "/tarvelin"), {dir.file(name)});
        return later;
    };
    std::vector<std::unique_ptr<QProcess>> starts;
    for (int i = 0; i < 60; ++i)
        starts.push_back(start(QStringLiteral("start %1.jpg").arg(i)));
    int ended = 0;
    for (const std::unique_ptr<QProcess> &later : starts) {
        // A start that took the window's place would run on: the bound ends it.
        if (!later->waitForFinished(90000)) {
            ADD_FAILURE() << "a start did not end: " << later->readAllStandardError().toStdString() << '\n'
                          << windowAndLock();
            later->kill();
            later->waitForFinished();
            continue;
        }
        ++ended;
        const QString said = QString::fromLocal8Bit(later->readAllStandardError());
        EXPECT_EQ(later->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(later->exitCode(), 1) << said.toStdString();
        EXPECT_TRUE(said.contains(App::ltMsgNotAddedNoAnswer())) << said.toStdString();
    }
    EXPECT_EQ(ended, 60);

    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    const std::unique_ptr<QProcess> later = start(QStringLiteral("later.jpg"));
    ASSERT_TRUE(later->waitForFinished(60000)) << "the later start did not end\n" << windowAndLock();
    EXPECT_EQ(later->exitCode(), 0) << later->readAllStandardError().toStdString() << '\n' << windowAndLock();
    // The starts that gave up were told their files may not have been added: none is taken
    // behind their backs once the window runs again.
    EXPECT_EQ(testsupport::waitForOutputLine(*window, "took: ", seen),
              QString::fromUtf8(instancechannel::encodePaths({dir.file(QStringLiteral("later.jpg"))})))
        << windowAndLock();
}

} // namespace
