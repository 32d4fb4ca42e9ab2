// The thumbnail that LibRaw's tool writes beside a raw photo, in the user's own folder: it is
// gone from there the moment the tool has ended, however it ended and however far behind the
// removal thread is, so that a program ended meanwhile leaves nothing there. Its picture is
// read from the file held open, and only the close that frees its blocks waits for the
// removal thread.
#include "child_preview.h"
#include "huge_pictures.h"
#include "platform/background_removal.h"
#include "platform/test_seams.h"
#include "preview/win_drawer.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

#include <future>
#include <unistd.h>

namespace {

// Holds the removal thread back, by a job handed over first, until the test lets it go, or
// until the test ends however it ends.
class HeldRemovals {
public:
    HeldRemovals() { runInBackground([held = m_release.get_future().share()] { held.wait(); }); }
    ~HeldRemovals() { release(); }
    HeldRemovals(const HeldRemovals &) = delete;
    HeldRemovals &operator=(const HeldRemovals &) = delete;
    void release()
    {
        if (!m_released)
            m_release.set_value();
        m_released = true;
    }

private:
    std::promise<void> m_release;
    bool m_released = false;
};

// How many descriptors of this process hold a removed file that was named `path` followed by
// anything (the side thumbnails of the raw photo `path`).
int heldRemovedFilesOf(const QString &path)
{
    int held = 0;
    const QString folder = QStringLiteral("/proc/self/fd");
    for (const QString &fd : QDir(folder).entryList(QDir::Files | QDir::System)) {
        char target[4096];
        const ssize_t size = ::readlink(QFile::encodeName(folder + '/' + fd).constData(), target, sizeof target);
        const QString named = size > 0 ? QFile::decodeName(QByteArray(target, int(size))) : QString();
        if (named.startsWith(path) && named.endsWith(QLatin1String(" (deleted)")))
            ++held;
    }
    return held;
}

// The preview windows on screen, closed.
void closePreviews()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<winDrawer *>(w); d && d->isVisible())
            d->close();
}

// The names of the files in `folder`, for a comparison that shows them.
std::string filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden).join(QStringLiteral(" | ")).toStdString();
}

class SideThumbnail : public ::testing::Test {
protected:
    void TearDown() override
    {
        closePreviews();
        finishBackgroundRemovals();
        testsupport::resetApplication();
    }
    testsupport::TempDir temp, files, tools;
};

// Real photos through LibRaw's own tool: the picture is shown, and right after the preview the
// photo's folder holds the photo alone while the removal thread has not yet taken a single
// step; the thumbnail's blocks stay held until that thread closes it.
TEST_F(SideThumbnail, LibRawThumbnailIsGoneFromThePhotosFolderAsThePreviewIsShown)
{
    if (testsupport::samplesDir().isEmpty())
        GTEST_SKIP() << "no camera samples beside the project";
    startForPreviews(temp.path(), QStandardPaths::findExecutable(QStringLiteral("simple_dcraw")));
    const struct { const char *sample; QSize copy; } cases[] = {{"FujiFilm.raf", {140, 100}}, {"Panasonic.rw2", {8, 8}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sample);
        const QString name = QStringLiteral("raw 'q' ") + QLatin1String(c.sample);
        const QString path = files.file(name);
        ASSERT_TRUE(QFile::copy(testsupport::samplesDir() + '/' + c.sample, path));
        HeldRemovals held;
        winDrawer *d = previewListedFile(path);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->ImageWell1()->pixmap().size(), c.copy);
        EXPECT_EQ(filesIn(files.path()), name.toStdString());
        EXPECT_EQ(heldRemovedFilesOf(path), 1) << "the close is the removal thread's";
        d->close();
        held.release();
        finishBackgroundRemovals();
        EXPECT_EQ(heldRemovedFilesOf(path), 0);
        QFile::remove(path);
    }
}

// A stand-in for LibRaw's tool and its companion, which take a file that is no raw photo for
// one with a thumbnail: each way the tool may end after writing a side file leaves the photo's
// folder holding the photo alone as soon as the preview is over, with the removal thread held.
// A thumbnail too large to decode here is reduced by ffmpeg from the file held open.
TEST_F(SideThumbnail, EveryFileTheToolWroteBesideThePhotoIsGoneWhenThePreviewIsOver)
{
    const QString small = tools.file(QStringLiteral("small.jpg")), huge = tools.file(QStringLiteral("huge.tif"));
    ASSERT_TRUE(testsupport::makeJpeg(small, 64, 48));
    ASSERT_TRUE(makeHugeTiff(huge, QSize(15000, 10000), Qt::red, Qt::blue));
    const QString libraw = tools.file(QStringLiteral("libraw"));
    ASSERT_TRUE(QDir().mkpath(libraw));
    ASSERT_TRUE(testsupport::writeShellScript(libraw + QStringLiteral("/raw-identify"),
                                              QStringLiteral("echo 'Thumb size: 8 x 8'; echo 'Raw colors: 3'\n")));
    const QString pidFile = tools.file(QStringLiteral("tool.pid"));
    const struct {
        const char *what;
        const char *ending; // of the side file the tool writes
        QString picture;    // what it writes there
        QString then;       // what it does once it has written it
        bool shown;
    } cases[] = {
        {"names the thumbnail it wrote", ".thumb.jpg", small, "echo \"Writing thumbnail file $3.thumb.jpg\"", true},
        {"names a thumbnail too large to decode here", ".thumb.tif", huge,
         "echo \"Writing thumbnail file $3.thumb.tif\"", true},
        {"names none", ".thumb.ppm", small, "true", false},
        {"reports an error", ".thumb.jpg", small, "echo 'Could not write the thumbnail' >&2", false},
        {"is cut short", ".thumb.png", small, "echo $$ > '" + pidFile + "'; exec sleep 1000", false},
    };
    startForPreviews(temp.path(), libraw + QStringLiteral("/simple_dcraw"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testsupport::writeShellScript(libraw + QStringLiteral("/simple_dcraw"),
                                                  "cp '" + c.picture + "' \"$3" + c.ending + "\"\n" + c.then + "\n"));
        const testsupport::TempDir folder;
        const QString path = folder.file(QStringLiteral("photo.raf"));
        ASSERT_TRUE(testsupport::writeFile(path, "no raw photo"));
        QFile::remove(pidFile);
        seams::scriptMessageAnswers({1}); // the message that reports an extraction error
        // The tool cut short: its preview closed once the tool has written its file and waits.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (!testsupport::contentOf(pidFile).isEmpty())
                closePreviews();
        });
        closer.start(10);
        HeldRemovals held;
        const QPointer<winDrawer> d = previewListedFile(path);
        closer.stop();
        if (c.then.contains(pidFile)) {
            EXPECT_FALSE(testsupport::contentOf(pidFile).isEmpty()) << "the tool had written its file";
        }
        EXPECT_EQ(filesIn(folder.path()), "photo.raf");
        if (c.shown) {
            ASSERT_FALSE(d.isNull());
            EXPECT_FALSE(d->ImageWell1()->pixmap().isNull());
        }
        closePreviews();
        held.release();
        finishBackgroundRemovals();
        EXPECT_EQ(heldRemovedFilesOf(path), 0);
    }
}

} // namespace
