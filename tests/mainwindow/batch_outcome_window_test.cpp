// A batch as the main window shows it: the status line follows the batch and counts what was
// written and what was not, the files not written are named in a message after the batch, the
// commands that would do nothing meanwhile are off, and the progress notice stays in front.
#include "../batch/batch_fixture.h"

#include "app/menu_bar.h"
#include "app/message_dialog.h"
#include "app/toolbar.h"
#include "mainwindow/window1.h"
#include "platform/test_seams.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <stdexcept>

namespace {

class BatchInTheWindow : public ProcessBatchTest {
protected:
    void SetUp() override
    {
        ProcessBatchTest::SetUp();
        // The application's own services (notice, message after the batch), notifications kept.
        setBatchServicesForTesting([this] {
            BatchServices s = applicationBatchServices();
            s.notify = [this](const QStringList &note) {
                recorder.notes << note;
                if (throwOnNotify)
                    throw std::runtime_error("the notification failed");
            };
            s.showProblems = [this](const QString &text) {
                recorder.problems << text;
                if (onProblems)
                    onProblems();
            };
            return s;
        });
        w = Window1::instance();
        w->show();
    }
    void TearDown() override
    {
        ProcessBatchTest::TearDown();
        testsupport::resetApplication();
    }

    // Lists a good JPEG and the first 300 bytes of one, with a caption to write.
    QString listOkAndBroken()
    {
        const QStringList files = jpegs({"broken.jpg", "ok.jpg"});
        QFile broken(files.at(0));
        EXPECT_TRUE(broken.resize(300));
        w->showFileList();
        w->EditCaption()->setText(QStringLiteral("cap"));
        w->CheckBoxOverwrite()->setChecked(true);
        return files.at(0);
    }

    static QList<QAction *> commands(Window1 *w)
    {
        QList<QAction *> list{w->Toolbar11()->tbProcess, w->Toolbar11()->tbStartOver};
        for (const char *name : {"FileOpenFile", "FileOpenFolder", "Preferences"})
            list << MenuBar1::item(QLatin1String(name));
        return list;
    }
    static QList<bool> enabled(const QList<QAction *> &actions)
    {
        QList<bool> states;
        for (const QAction *a : actions)
            states << a->isEnabled();
        return states;
    }

public: // for the table of ends below
    Window1 *w = nullptr;
    bool throwOnNotify = false;
    std::function<void()> onProblems;
};

} // namespace

TEST_F(BatchInTheWindow, TheStatusLineFollowsTheBatchAndTheFileNotWrittenIsNamedAfterIt)
{
    const QString broken = listOkAndBroken();
    seams::scriptMessageAnswers({1});
    QStringList statusSeen;
    bool noticeBelongsToTheWindow = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!app().isProcessing)
            return;
        if (!statusSeen.contains(w->ProcInfo()->text()))
            statusSeen << w->ProcInfo()->text();
        if (Message *notice = Message::current(); notice && notice->isVisible())
            noticeBelongsToTheWindow = notice->windowHandle()->transientParent() == w->windowHandle();
    });
    watch.start(0);

    app().processBatch();

    EXPECT_TRUE(statusSeen.contains(QStringLiteral("1 of 2: broken.jpg"))) << statusSeen.join('|').toStdString();
    EXPECT_TRUE(statusSeen.contains(QStringLiteral("2 of 2: ok.jpg"))) << statusSeen.join('|').toStdString();
    EXPECT_TRUE(noticeBelongsToTheWindow);
    EXPECT_EQ(w->ProcInfo()->text(), QStringLiteral("Processing finished. 1 file(s) processed. 1 file(s) not written."));
    // The message waits for the batch to end, then names the file with its reason.
    ASSERT_TRUE(QTest::qWaitFor([] { return !seams::messagesShown().isEmpty(); }, 60000));
    ASSERT_EQ(seams::messagesShown().size(), 1);
    const QStringList lines = seams::messagesShown().at(0).split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(0), App::ltNotWrittenHead());
    ASSERT_FALSE(recorder.notes.isEmpty());
    EXPECT_EQ(recorder.notes.at(0).at(1), QStringLiteral("1 of 2: broken.jpg"));
    EXPECT_EQ(lines.at(2), broken + ": " + recorder.notes.at(0).at(0));
}

TEST_F(BatchInTheWindow, WhenEveryFileIsWrittenTheStatusLineReadsAsAlwaysAndNoMessageFollows)
{
    jpegs({"a.jpg", "b.jpg", "c.jpg"});
    w->showFileList();
    w->EditCaption()->setText(QStringLiteral("cap"));
    app().processBatch();
    EXPECT_EQ(w->ProcInfo()->text(), QStringLiteral("Processing finished. 3 file(s) processed."));
    QCoreApplication::processEvents();
    EXPECT_EQ(seams::messagesShown(), QStringList());
}

// Whichever way the batch ends, the commands it turned off are on again, and only those.
TEST_F(BatchInTheWindow, CommandsThatWouldDoNothingAreOffWhileTheBatchRuns)
{
    const struct {
        const char *name;
        std::function<void(BatchInTheWindow &)> arrange;
    } ends[] = {
        {"normal end", [](BatchInTheWindow &) {}},
        {"validation stop", [](BatchInTheWindow &t) { t.w->EditYear()->setText(QStringLiteral("12345")); }},
        {"failure", [](BatchInTheWindow &t) { t.throwOnNotify = true; }},
    };
    for (const auto &end : ends) {
        SCOPED_TRACE(end.name);
        recorder = {};
        throwOnNotify = false;
        SetUp();
        jpegs({"a.jpg", "b.jpg"});
        w->showFileList();
        w->EditCaption()->setText(QStringLiteral("cap"));
        end.arrange(*this);
        const QList<QAction *> actions = commands(w);
        ASSERT_EQ(enabled(actions), QList<bool>(actions.size(), true));
        // Seen in a turn of the batch, or as it tells its problems.
        QList<bool> during;
        const auto look = [&] {
            if (app().isProcessing)
                during = enabled(actions);
        };
        QTimer::singleShot(0, look);
        onProblems = look;

        app().processBatch();

        EXPECT_EQ(during, QList<bool>(actions.size(), false));
        EXPECT_EQ(enabled(actions), QList<bool>(actions.size(), true));
        EXPECT_EQ(recorder.problems.size(), end.name == std::string("normal end") ? 0 : 1);
        TearDown();
    }
}
