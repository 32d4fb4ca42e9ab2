// Previews whose tools do not answer: the event loop keeps turning while a tool runs, and
// closing the preview, quitting or the tool's time limit ends the run; the preview then
// shows what it has. A stand-in ExifTool that never answers for files named "stuck*" plays
// a tool stopped or waiting on a hung disk; for every other file it is the real one.
#include "app/app.h"
#include "mainwindow/window1.h"
#include "platform/background_removal.h"
#include "platform/interactive_run.h"
#include "preview/win_drawer.h"
#include "tag_list_cells.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>

namespace {

class StuckPreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::resetApplication();
        const QString real = QStandardPaths::findExecutable("exiftool");
        ASSERT_FALSE(real.isEmpty());
        pidFile = tools.file("stuck.pid");
        app().pathToExiftool = standIn("exiftool", "for a; do last=$a; done\n"
                                                   "case \"${last##*/}\" in stuck*) " + hang() + ";; esac\n"
                                                   "exec '" + real + "' \"$@\"\n");
        app().pathToTemp = temp.path() + "/";
        main = Window1::instance();
    }
    void TearDown() override
    {
        setRunLimitForTesting(app().pathToExiftool, 0);
        setRunLimitForTesting(app().pathToffmpeg, 0);
        testsupport::resetApplication();
    }

    // A tool that runs `script`; hang() in it notes its process and never answers.
    QString standIn(const QString &name, const QString &script) const
    {
        const QString path = tools.file(name);
        EXPECT_TRUE(testsupport::writeFile(path, ("#!/bin/sh\n" + script).toUtf8()));
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QString hang() const { return "echo $$ > '" + pidFile + "'; exec sleep 1000"; }

    // Lists the files and asks for the first one's preview with the preview key, as the user does.
    void listAndPreviewFirst(const QStringList &paths)
    {
        app().theFiles = paths;
        main->showFileList();
        QListWidget *list = main->FileList();
        list->clearSelection();
        list->item(rowOf(paths.first()))->setSelected(true);
        QTest::keyClick(list, Qt::Key_Return);
    }
    int rowOf(const QString &path) const { return int(app().theFiles.indexOf(path)); }

    // The stand-in's process while it hangs; 0 before it started.
    qint64 stuckPid() const { return QString::fromLatin1(testsupport::contentOf(pidFile)).trimmed().toLongLong(); }
    static bool gone(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == -1 && errno == ESRCH; }

    // Runs `act` once, at a turn of the event loop while the stand-in hangs.
    void whileStuck(std::function<void()> act)
    {
        auto *timer = new QTimer(main);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, act] {
            if (stuckPid() == 0)
                return;
            timer->stop();
            act();
        });
        timer->start(10);
    }

    static winDrawer *previewOf(const QString &path)
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<winDrawer *>(w); d && d->isVisible() && d->filePath() == path)
                return d;
        return nullptr;
    }
    static QStringList values(const winDrawer *d)
    {
        QStringList out;
        for (int r = 0; r < listRows(d); ++r)
            out << listCell(d, r, 1).toString();
        return out;
    }

    testsupport::TempDir tools, temp, files;
    QString pidFile;
    QPointer<Window1> main;
};

// ExifTool past its time limit: the window keeps turning meanwhile, and the preview says
// that reading the tags took longer than the time allowed (never the listing of the file
// read before), and shows the picture the decoders read.
TEST_F(StuckPreview, TimeLimitEndsTheTagListingAndThePreviewShowsWhatItHas)
{
    setRunLimitForTesting(app().pathToExiftool, 300);
    const QString stuck = files.file("stuck.jpg");
    ASSERT_TRUE(testsupport::makeJpeg(stuck, 64, 48));
    app().metaLines = {"FileName: other.jpg"};
    int turns = 0;
    QTimer ticking;
    QObject::connect(&ticking, &QTimer::timeout, [&] { ++turns; });
    ticking.start(10);

    listAndPreviewFirst({stuck});
    ticking.stop();
    EXPECT_GT(turns, 0) << "the event loop stood still while ExifTool hung";
    EXPECT_TRUE(gone(stuckPid()));
    winDrawer *d = previewOf(stuck);
    ASSERT_NE(d, nullptr);
    const QString tooLong = App::ltPreviewTagsTooLong().arg(60);
    EXPECT_EQ(values(d), QStringList{tooLong});
    EXPECT_EQ(d->MetaLines, QStringList{"!~!" + tooLong});
    EXPECT_TRUE(app().metaLines.join("").isEmpty()) << "a cut listing is no listing";
    EXPECT_TRUE(d->ImageWell1()->isVisible());
    EXPECT_FALSE(d->lblpicture()->isVisible()) << "the reading notice stays over the picture";
}

// A side file whose listing takes ExifTool longer than its limit: while it runs the window
// says that it is reading the file, and once the listing has run out of time ExifTool is not
// started again on the file for a picture it carries, which would take as long. Nor is it
// after a whole listing that names no such picture.
TEST_F(StuckPreview, ASlowFileSaysItIsReadingAndExifToolRunsOnItOnce)
{
    const QString real = QStandardPaths::findExecutable("exiftool");
    const QString runs = tools.file("runs");
    app().pathToExiftool = standIn("exiftool", "echo run >> '" + runs + "'\nexec '" + real + "' \"$@\"\n");
    const QString quick = files.file("quick.xmp");
    ASSERT_TRUE(testsupport::writeFile(quick, "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>\n"));
    listAndPreviewFirst({quick});
    ASSERT_NE(previewOf(quick), nullptr);
    EXPECT_TRUE(values(previewOf(quick)).contains("quick.xmp"));
    EXPECT_EQ(testsupport::contentOf(runs), "run\n");

    const QString starts = tools.file("starts");
    app().pathToExiftool = standIn("exiftool", "echo started >> '" + starts + "'\n" + hang() + "\n");
    // Room for the stand-in to note its start, also on a busy machine; nothing waits for it.
    setRunLimitForTesting(app().pathToExiftool, 3000);
    const QString side = files.file("stuck 'large'.xmp");
    ASSERT_TRUE(testsupport::writeFile(side, "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>\n"));
    // What the preview says at the first turn of the event loop once it shows: its tools give
    // one before their time is judged, however late it comes.
    QString reading;
    QTimer firstTurn;
    QObject::connect(&firstTurn, &QTimer::timeout, [&] {
        if (winDrawer *d = previewOf(side)) {
            firstTurn.stop();
            if (d->lblpicture()->isVisible())
                reading = d->lblpicture()->text();
        }
    });
    firstTurn.start(0);
    listAndPreviewFirst({side});
    EXPECT_EQ(reading, App::ltPreviewReading());
    EXPECT_EQ(testsupport::contentOf(starts), "started\n");
    winDrawer *d = previewOf(side);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(values(d), QStringList{App::ltPreviewTagsTooLong().arg(60)});
    EXPECT_TRUE(d->lblpicture()->isVisible());
    EXPECT_EQ(d->lblpicture()->text(), App::ltPictureKindNotShown());
}

// ffmpeg past its time limit on a video: the tags are listed, there is no picture and no
// notice (ffmpeg is not missing), and the frame file it was making is gone.
TEST_F(StuckPreview, VideoFrameThatTimesOutLeavesTheTagsAndNoFile)
{
    app().pathToffmpeg = standIn("ffmpeg", hang() + "\n");
    setRunLimitForTesting(app().pathToffmpeg, 300);
    const QString clip = files.file("clip.mp4");
    ASSERT_TRUE(testsupport::writeFile(clip, "no video"));
    listAndPreviewFirst({clip});
    EXPECT_TRUE(gone(stuckPid()));
    winDrawer *d = previewOf(clip);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(values(d).contains("clip.mp4"));
    EXPECT_FALSE(d->ImageWell1()->isVisible());
    EXPECT_FALSE(d->lblffmpeg()->isVisible());
    finishBackgroundRemovals();
    EXPECT_TRUE(testsupport::filesUnder(temp.path()).isEmpty());
}

// Ctrl+W on the preview while its ExifTool hangs ends the run at once; a preview asked for
// meanwhile waits for it and then lists its own file's tags.
TEST_F(StuckPreview, ClosingThePreviewEndsItsRunAndARequestMadeMeanwhileFollows)
{
    const QString stuck = files.file("stuck.jpg"), other = files.file("other.jpg");
    ASSERT_TRUE(testsupport::makeJpeg(stuck));
    ASSERT_TRUE(testsupport::makeJpeg(other));
    bool closed = false;
    whileStuck([&] {
        main->showPreview(rowOf(other));
        EXPECT_EQ(previewOf(other), nullptr) << "made while another preview's tool ran";
        winDrawer *d = previewOf(stuck);
        ASSERT_NE(d, nullptr) << "the preview is on screen while its tools run";
        QTest::keyClick(d, Qt::Key_W, Qt::ControlModifier);
        closed = true;
    });
    listAndPreviewFirst({stuck, other});
    ASSERT_TRUE(closed);
    EXPECT_TRUE(gone(stuckPid()));
    EXPECT_EQ(previewOf(stuck), nullptr);
    winDrawer *d = previewOf(other);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(values(d).contains("other.jpg"));
    EXPECT_FALSE(values(d).contains(App::ltPreviewNoTags()));
    EXPECT_TRUE(app().metaLines.contains("FileName: other.jpg"));
}

// Quit while the preview's ExifTool hangs: every window closes, the run ends, and the main
// window, whose file list asked for the preview, lives on until that request is over.
TEST_F(StuckPreview, QuitEndsTheRun)
{
    const QString stuck = files.file("stuck.jpg"), other = files.file("other.jpg");
    ASSERT_TRUE(testsupport::makeJpeg(stuck));
    ASSERT_TRUE(testsupport::makeJpeg(other));
    bool quit = false;
    whileStuck([&] {
        main->showPreview(rowOf(other));
        winDrawer *d = previewOf(stuck);
        ASSERT_NE(d, nullptr);
        d->menuItem("FileQuit")->trigger();
        quit = true;
    });
    listAndPreviewFirst({stuck, other});
    ASSERT_TRUE(quit);
    EXPECT_TRUE(gone(stuckPid()));
    ASSERT_FALSE(main.isNull()) << "deleted while its key handler ran";
    EXPECT_FALSE(main->isVisible());
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString() << " opened after Quit";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main.isNull()) << "the closed main window is deleted once the request is over";
}

} // namespace
