// A preview's tools are stopped with everything they started: stand-ins for ExifTool,
// ffmpeg and heif-convert start a child (`sleep 1000`, or `yes` writing into the tool's
// output), note its process id and wait. Closing the preview or Quit leaves no child
// running, and a flooding tool is ended at its output limit at once.
#include "../platform/exiftool_stand_in.h"
#include "app/app.h"
#include "platform/process_stop.h"
#include "mainwindow/window1.h"
#include "preview/win_drawer.h"
#include "tag_list_cells.h"

#include <QApplication>
#include <QListWidget>
#include <QPointer>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

class PreviewToolGroup : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::resetApplication();
        // A shell's background child ignores SIGINT: it ends at SIGKILL, after the grace.
        setStopStepsForTesting({0, 200});
        real = QStandardPaths::findExecutable("exiftool");
        ASSERT_FALSE(real.isEmpty());
        childFile = tools.file("child.pid");
        app().pathToExiftool = standIn("exiftool", "for a; do last=$a; done\n"
                                                   "case \"${last##*/}\" in\n"
                                                   "  child*) " + startChild("sleep 1000") + ";;\n"
                                                   "  flood*) " + startChild("yes") + ";;\n"
                                                   "esac\n"
                                                   "exec '" + real + "' \"$@\"\n");
        app().pathToTemp = temp.path() + "/";
        main = Window1::instance();
    }
    void TearDown() override
    {
        setStopStepsForTesting({});
        if (const qint64 child = childPid(); child > 0)
            ::kill(pid_t(child), SIGKILL);  // leave nothing behind, even when the test fails
        testsupport::resetApplication();
    }

    QString standIn(const QString &name, const QString &script) const
    {
        EXPECT_TRUE(testsupport::writeShellScript(tools.file(name), script)) << name.toStdString();
        return tools.file(name);
    }
    // Starts `command` as the tool's child, which notes its process id before it runs, and
    // waits for it.
    QString startChild(const QString &command) const
    {
        return "sh -c 'echo $$ > \"$0.part\"; mv \"$0.part\" \"$0\"; exec " + command + "' '" + childFile
               + "' & wait";
    }
    qint64 childPid() const { return QString::fromLatin1(testsupport::contentOf(childFile)).trimmed().toLongLong(); }
    bool childGone() const { return childPid() > 0 && !processRunning(childPid()); }

    // Previews `file` as the only listed one, as the preview key does; `act` runs once, at a
    // turn of the event loop after the tool's child has started.
    void previewWhileChildRuns(const QString &file, std::function<void(winDrawer *)> act)
    {
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, &timer, [this, &timer, file, act] {
            if (childPid() == 0)
                return;
            timer.stop();
            acted = true;
            act(previewOf(file));
        });
        timer.start(10);
        app().theFiles = {file};
        main->showFileList();
        main->FileList()->item(0)->setSelected(true);
        QTest::keyClick(main->FileList(), Qt::Key_Return);
    }

    static winDrawer *previewOf(const QString &file)
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<winDrawer *>(w); d && d->isVisible() && d->filePath() == file)
                return d;
        return nullptr;
    }

    testsupport::TempDir tools, temp, files;
    QString real, childFile;
    QPointer<Window1> main;
    bool acted = false;
};

void closePreview(winDrawer *d)
{
    ASSERT_NE(d, nullptr) << "the preview is on screen while its tools run";
    QTest::keyClick(d, Qt::Key_W, Qt::ControlModifier);
}

void quit(winDrawer *d)
{
    ASSERT_NE(d, nullptr) << "the preview is on screen while its tools run";
    d->menuItem("FileQuit")->trigger();
}

TEST_F(PreviewToolGroup, ClosingThePreviewEndsTheTagListingsChild)
{
    const QString photo = files.file("child photo.jpg");
    ASSERT_TRUE(testsupport::makeJpeg(photo));
    previewWhileChildRuns(photo, closePreview);
    ASSERT_TRUE(acted);
    EXPECT_TRUE(childGone());
    EXPECT_EQ(previewOf(photo), nullptr);
}

TEST_F(PreviewToolGroup, QuitEndsTheVideoFramesChild)
{
    app().pathToffmpeg = standIn("ffmpeg", startChild("sleep 1000") + "\n");
    const QString clip = files.file("clip.mov");
    ASSERT_TRUE(testsupport::writeFile(clip, "no video"));
    previewWhileChildRuns(clip, quit);
    ASSERT_TRUE(acted);
    EXPECT_TRUE(childGone());
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString() << " open after Quit";
}

TEST_F(PreviewToolGroup, ClosingThePreviewEndsTheHeifConvertersChild)
{
    standIn("heif-convert", startChild("sleep 1000") + "\n");
    const testsupport::EnvironmentScope path("PATH", tools.path().toUtf8() + ':' + qgetenv("PATH"));
    const QString photo = files.file("photo.heic");
    ASSERT_TRUE(testsupport::writeFile(photo, QByteArray("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24)));
    previewWhileChildRuns(photo, closePreview);
    ASSERT_TRUE(acted);
    EXPECT_TRUE(childGone());
}

// The tag listing's child floods the output and keeps it open: the listing ends at its
// output limit at once, its child with it, and the preview says the listing was too large.
TEST_F(PreviewToolGroup, AFloodingTagListingEndsAtItsLimitWithItsChild)
{
    const QString photo = files.file("flood photo.jpg");
    ASSERT_TRUE(testsupport::makeJpeg(photo));
    previewWhileChildRuns(photo, [](winDrawer *) {});
    EXPECT_TRUE(childGone());
    winDrawer *d = previewOf(photo);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(listRows(d), 1);
    EXPECT_EQ(listCell(d, 0, 1).toString(), App::ltPreviewTagsTooLarge().arg(8));
    EXPECT_TRUE(app().metaLines.join("").isEmpty()) << "a cut listing is no listing";
}

} // namespace
