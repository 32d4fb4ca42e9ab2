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
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

using instancechannel::Forwarding;
using instancechannel::RefusedPath;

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
        QString reason;
        std::function<void(bool)> busy; // on, then off
    } cases[] = {
        {"a batch runs", batch, [](bool on) { app().isProcessing = on; }},
        {"start-up holds the window", starting,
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
        EXPECT_EQ(first.refused, (QList<RefusedPath>{{photos().at(0), c.reason}}));
        EXPECT_EQ(second.refused, (QList<RefusedPath>{{photos().at(1), c.reason}}));
        EXPECT_EQ(handoverReport(second),
                  App::ltMsgNotAddedNow().arg(1).arg(photos().at(1) + QStringLiteral(": ") + c.reason));
        EXPECT_EQ(handoverExitStatus(first), 1);
        EXPECT_EQ(app().theFiles, QStringList{dir.file(QStringLiteral("listed.jpg"))});
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), other.data()); // not raised for what it refused
        EXPECT_TRUE(seams::messagesShown().isEmpty());   // nothing while busy

        seams::scriptMessageAnswers({1});
        c.busy(false);
        QTRY_COMPARE(seams::messagesShown(),
                     QStringList{App::ltMsgNotAddedLater().arg(2).arg(App::ltSharedReason().arg(QStringLiteral("2"), c.reason)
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

TEST_F(SecondStart, TheProgramStartedAgainPrintsWhatWasNotAddedAndFails)
{
    // The running instance is this test; the later start is the program itself, which finds
    // it through the same session socket.
    QObject running;
    ASSERT_NE(instancechannel::listen(instanceSocketPath(), &running, takeHandedPaths), nullptr);
    seams::scriptMessageAnswers({1});
    const auto startAgain = [&](const QStringList &arguments) {
        QProcess later;
        later.setWorkingDirectory(dir.path());
        later.start(QStringLiteral(TARVELIN_BINARY_DIR "/tarvelin"), arguments);
        EXPECT_TRUE(later.waitForStarted());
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
    };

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

} // namespace
