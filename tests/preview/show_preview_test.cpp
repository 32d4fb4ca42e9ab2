// Previews of real files: the window, its tag list and filter, and the thumbnails that
// the real tools make.
#include "app/app.h"
#include "platform/background_removal.h"
#include "huge_pictures.h"
#include "mainwindow/window1.h"
#include "platform/test_seams.h"
#include "preview/picture_fit.h"
#include "preview/win_drawer.h"
#include "tag_list_cells.h"
#include "test_support.h"

#include <QAccessible>
#include <QApplication>
#include <QBrush>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QScopeGuard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// A notice shown in place of the picture: every line of its text shows, and the search
// fields and the list lie 12 and 50 below it, the list ending 20 above the bottom.
void expectUnderTheNotice(winDrawer *d, const QLabel *notice)
{
    EXPECT_TRUE(notice->isVisible());
    EXPECT_FALSE(d->ImageWell1()->isVisible());
    EXPECT_EQ(notice->pos(), QPoint(96, 20));
    EXPECT_GE(notice->height(), notice->heightForWidth(notice->width()));
    EXPECT_EQ(d->sfTag()->y(), notice->y() + notice->height() + 12);
    EXPECT_EQ(d->sfContent()->y(), d->sfTag()->y());
    EXPECT_EQ(d->ListBox1()->y(), d->sfTag()->y() + 38);
    EXPECT_EQ(d->ListBox1()->y() + d->ListBox1()->height(), d->contentSize().height() - 20);
    for (const QLabel *other : {d->lblffmpeg(), d->lblraw(), d->lblpicture()}) {
        if (other != notice) {
            EXPECT_FALSE(other->isVisible()) << other->objectName().toStdString();
        }
    }
}

class Preview : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::resetApplication();
        app().pathToExiftool = QStandardPaths::findExecutable("exiftool");
        app().pathToTemp = temp.path() + "/";
        Window1::instance(); // its opening empties the file list
    }
    void TearDown() override { testsupport::resetApplication(); }

    QList<winDrawer *> previews() const
    {
        QList<winDrawer *> found;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<winDrawer *>(w); d && d->isVisible())
                found << d;
        return found;
    }
    // Previews `path` as the only listed file; returns its window.
    winDrawer *preview(const QString &path)
    {
        app().theFiles = {path};
        Window1::instance()->showPreview(0);
        for (winDrawer *d : previews())
            if (d->filePath() == path)
                return d;
        return nullptr;
    }
    QStringList column(winDrawer *d, int col) const
    {
        QStringList out;
        for (int r = 0; r < listRows(d); ++r)
            out << listCell(d, r, col).toString();
        return out;
    }
    // What the preview's tools left in the private folder, once what was handed over for
    // removal is removed.
    QStringList tempFiles() const
    {
        finishBackgroundRemovals();
        return testsupport::filesUnder(temp.path());
    }
    QString copySample(const QString &name, const QString &as)
    {
        const QString from = testsupport::samplesDir() + "/" + name;
        const QString to = files.file(as);
        QFile::copy(from, to);
        QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return to;
    }

    testsupport::TempDir temp, files;
};

TEST(PreviewWindow, NewWindowLayoutAndResizing)
{
    testsupport::resetApplication();
    winDrawer d("/p/x.jpg");
    EXPECT_EQ(d.windowTitle(), App::ltPreviewWin());
    EXPECT_EQ(d.contentSize(), QSize(460, 700));
    EXPECT_EQ(listRows(&d), 0);
    EXPECT_EQ(d.ListBox1()->model()->headerData(0, Qt::Horizontal).toString(), "Tags");
    EXPECT_EQ(d.ListBox1()->model()->headerData(1, Qt::Horizontal).toString(), "Value");
    EXPECT_FALSE(d.lblraw()->isVisibleTo(&d));
    EXPECT_FALSE(d.lblffmpeg()->isVisibleTo(&d));
    EXPECT_TRUE(d.MetaLines.isEmpty());
    EXPECT_NE(d.menuItem("FileQuit"), nullptr);

    d.show();
    d.resize(1000, d.height() + 100);
    QApplication::processEvents();
    EXPECT_EQ(d.contentSize(), QSize(600, 800)) << "at most 600 wide";
    EXPECT_EQ(d.ImageWell1()->geometry(), QRect(20, 20, 560, 300));
    EXPECT_EQ(d.sfTag()->geometry(), QRect(20, 336, 201, 22));
    EXPECT_EQ(d.sfContent()->geometry(), QRect(373, 336, 201, 22));
    EXPECT_EQ(d.ListBox1()->geometry(), QRect(20, 370, 560, 410));
    d.setContentHeight(100);
    EXPECT_EQ(d.contentSize(), QSize(600, 620)) << "at least 620 high";
}

TEST(PreviewWindow, CtrlWClosesAndTheKeyIsNeverTakenAsHandled)
{
    testsupport::resetApplication();
    for (auto mods : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::ShiftModifier}) {
        auto *d = new winDrawer("/p/x.jpg");
        d->show();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_W, mods, "w");
        EXPECT_FALSE(d->Event_KeyDown(&key));
        EXPECT_FALSE(d->isVisible());
    }
    auto *d = new winDrawer("/p/x.jpg");
    d->show();
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier, "w");
    EXPECT_FALSE(d->Event_KeyDown(&plain));
    EXPECT_TRUE(d->isVisible());
    d->close();
}

TEST_F(Preview, StillImageListsTagsShowsItsPictureAndFilters)
{
    for (const QString &name : testsupport::awkwardNames()) {
        SCOPED_TRACE(name.toStdString());
        const QString path = files.file(name);
        ASSERT_TRUE(testsupport::makeJpeg(path, 840, 630));
        winDrawer *d = preview(path);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), name);
        const QStringList tags = column(d, 0), values = column(d, 1);
        const int fileRow = tags.indexOf("FileName");
        ASSERT_GE(fileRow, 0);
        EXPECT_EQ(values.at(fileRow), name);
        EXPECT_TRUE(listCell(d, fileRow, 1, Qt::FontRole).value<QFont>().bold());
        EXPECT_EQ(listCell(d, fileRow, 0, Qt::ForegroundRole).value<QBrush>().color(), QColor(0, 0, 255));
        EXPECT_TRUE(listCell(d, 0, 1, Qt::FontRole).value<QFont>().italic()) << "the first group heading";
        EXPECT_EQ(d->MetaLines.size(), tags.size());
        EXPECT_FALSE(tags.last().isEmpty() && values.last().isEmpty()) << "no empty row after the last line";
        EXPECT_EQ(d->MetaLines.at(fileRow), "FileName!~!" + name);

        // 840 x 630 halves into the 420 wide viewer: copy 400 x 295, viewer 315 high.
        EXPECT_TRUE(d->ImageWell1()->isVisible());
        EXPECT_EQ(d->ImageWell1()->pixmap().size(), QSize(400, 295));
        EXPECT_EQ(d->ImageWell1()->height(), 315);
        EXPECT_EQ(d->sfTag()->y(), 347);
        EXPECT_EQ(d->ListBox1()->y(), 385);
        EXPECT_EQ(d->ListBox1()->y() + d->ListBox1()->height(), d->contentSize().height() - 20);
        EXPECT_FALSE(d->lblraw()->isVisible());
        d->close();
    }

    const QString path = files.file("a.jpg");
    ASSERT_TRUE(testsupport::makeJpeg(path));
    winDrawer *d = preview(path);
    ASSERT_NE(d, nullptr);
    d->sfTag()->setText("fILEn");
    d->filterTags();
    EXPECT_EQ(column(d, 0), QStringList{"FileName"});
    EXPECT_FALSE(listCell(d, 0, 1, Qt::FontRole).isValid()) << "filtered rows are plain";
    // A released key in the content field filters as well.
    d->sfTag()->clear();
    d->sfContent()->setText("a.jp");
    QTest::keyClick(d->sfContent(), Qt::Key_G);
    EXPECT_EQ(column(d, 1), QStringList{"a.jpg"});
}

TEST_F(Preview, SecondRequestForTheSamePathBringsTheWindowForward)
{
    const QString path = files.file("same.jpg");
    ASSERT_TRUE(testsupport::makeJpeg(path));
    winDrawer *first = preview(path);
    ASSERT_NE(first, nullptr);
    first->sfTag()->setText("file");
    first->filterTags();
    const int rows = listRows(first);
    EXPECT_EQ(preview(path), first);
    EXPECT_EQ(previews().size(), 1);
    EXPECT_EQ(listRows(first), rows) << "nothing in it changes";

    // Another file of the same name in another folder has its own window here.
    QDir(files.path()).mkdir("other");
    ASSERT_TRUE(testsupport::makeJpeg(files.file("other/same.jpg")));
    app().theFiles = {path, files.file("other/same.jpg")};
    Window1::instance()->showPreview(1);
    EXPECT_EQ(previews().size(), 2);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait cursor is gone";
}

TEST_F(Preview, NewWindowsCascadeBesideTheMainWindow)
{
    // The main window stands partly off the (800 wide) screen's left edge, so that the
    // cascade beside it fits on the screen.
    Window1 *main = Window1::instance();
    main->move(-500, 0);
    // The main window settles before the previews: a preview gives the event loop turns while
    // it reads its picture, and a main window still settling then would move the cascade's start.
    QApplication::processEvents();
    const QString a = files.file("a.jpg"), b = files.file("b.jpg");
    ASSERT_TRUE(testsupport::makeJpeg(a) && testsupport::makeJpeg(b));
    winDrawer *first = preview(a);
    winDrawer *second = preview(b);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->pos(), QPoint(main->x() + main->width() + 10, main->y()));
    EXPECT_EQ(second->pos(), first->pos() + QPoint(20, 20));
}

TEST_F(Preview, VideoFrameComesFromHalfASecondWhenTheVideoIsShort)
{
    app().pathToffmpeg = QStandardPaths::findExecutable("ffmpeg");
    const QString path = files.file("clip $(x) `y` ü.mp4");
    ASSERT_TRUE(testsupport::makeVideo(path));
    winDrawer *d = preview(path);
    ASSERT_NE(d, nullptr);
    // ffmpeg's frame is 800 wide, reduced to the viewer: 400 wide.
    EXPECT_TRUE(d->ImageWell1()->isVisible());
    EXPECT_EQ(d->ImageWell1()->pixmap().width(), 400);
    EXPECT_TRUE(tempFiles().isEmpty()) << "the frame file is removed";

    // An extension no accepted type lists: `file` alone tells it is a video.
    app().pathToExiftool.clear();
    const QString other = files.file("clip (2).unknown");
    ASSERT_TRUE(QFile::copy(path, other));
    winDrawer *byAnswer = preview(other);
    ASSERT_NE(byAnswer, nullptr);
    EXPECT_EQ(byAnswer->ImageWell1()->pixmap().width(), 400);

    // Without ffmpeg the notice shows and the list moves up.
    d->close();
    app().pathToffmpeg.clear();
    d = preview(path);
    ASSERT_NE(d, nullptr);
    expectUnderTheNotice(d, d->lblffmpeg());
}

TEST_F(Preview, WhenAnotherUserHoldsEveryTempNameTheFrameIsMadeInTheUsersOwnFolder)
{
    app().pathToffmpeg = QStandardPaths::findExecutable("ffmpeg");
    const QString path = files.file("clip.mp4");
    ASSERT_TRUE(testsupport::makeVideo(path));
    testsupport::TempDir shared, cache;
    const QString own = QStringLiteral("tarvelin-%1").arg(::getuid());
    for (int i = 0; i < 32; ++i)
        ASSERT_TRUE(testsupport::writeFile(shared.file(i == 0 ? own : own + QStringLiteral("-%1").arg(i)), "x"));
    const testsupport::EnvironmentScope tmp("TMPDIR", shared.path().toUtf8());
    const testsupport::EnvironmentScope cacheHome("XDG_CACHE_HOME", cache.path().toUtf8());
    app().pathToTemp.clear(); // start-up found no folder under the shared one

    winDrawer *d = preview(path);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->ImageWell1()->pixmap().width(), 400);
    EXPECT_EQ(QDir(shared.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(), 32);
    EXPECT_TRUE(app().pathToTemp.startsWith(cache.path() + "/")) << app().pathToTemp.toStdString();
}

// A raw photo that nothing reads needs the raw tool: without one the notice names it.
// A text file under a raw photo's name: without a raw tool the notice asks for one; with
// either raw tool, the notice says that the tool cannot read the file.
TEST_F(Preview, TextNamedAsARawPhotoSaysWhyThereIsNoPicture)
{
    for (const char *name : {"broken.nef", "notes 'a'.cr2", "notes.dng"}) {
        SCOPED_TRACE(name);
        const QString path = files.file(name);
        ASSERT_TRUE(testsupport::writeFile(path, "not an image"));
        app().pathTodcraw.clear();
        winDrawer *d = preview(path);
        ASSERT_NE(d, nullptr);
        expectUnderTheNotice(d, d->lblraw());
        d->close();
        for (const char *tool : {"dcraw", "simple_dcraw"}) {
            SCOPED_TRACE(tool);
            app().pathTodcraw = QStandardPaths::findExecutable(tool);
            d = preview(path);
            ASSERT_NE(d, nullptr);
            expectUnderTheNotice(d, d->lblpicture());
            EXPECT_EQ(d->lblpicture()->text(), App::ltRawNotRead());
            EXPECT_TRUE(seams::messagesShown().isEmpty());
            EXPECT_TRUE(tempFiles().isEmpty());
            d->close();
        }
    }
}

TEST_F(Preview, RawThumbnailsFromDcrawAndLibRaw)
{
    if (testsupport::samplesDir().isEmpty())
        GTEST_SKIP() << "no camera samples beside the project";
    // The embedded thumbnails: 160 x 120 (shown as a copy 20 smaller) and 8 x 8 (too small
    // for the margin: shown as it is).
    const struct { const char *tool, *sample; int viewerHeight; QSize copy; } cases[] = {
        {"dcraw", "FujiFilm.raf", 120, {140, 100}}, {"simple_dcraw", "FujiFilm.raf", 120, {140, 100}},
        {"dcraw", "Panasonic.rw2", 8, {8, 8}}, {"simple_dcraw", "Panasonic.rw2", 8, {8, 8}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.sample);
        app().pathTodcraw = QStandardPaths::findExecutable(c.tool);
        const QString path = copySample(c.sample, QString("raw 'q' ") + c.sample);
        winDrawer *d = preview(path);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->ImageWell1()->isVisible());
        EXPECT_EQ(d->ImageWell1()->height(), c.viewerHeight);
        EXPECT_EQ(d->ImageWell1()->pixmap().size(), c.copy);
        EXPECT_TRUE(tempFiles().isEmpty());
        EXPECT_EQ(QDir(files.path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()})
            << "the thumbnail the tool wrote is removed";
        d->close();
        QFile::remove(path);
    }
}

TEST_F(Preview, ThumbnailAlreadyBesideTheRawFileIsUsedAndKept)
{
    if (testsupport::samplesDir().isEmpty())
        GTEST_SKIP() << "no camera samples beside the project";
    app().pathTodcraw = QStandardPaths::findExecutable("simple_dcraw");
    const QString path = copySample("Nikon.nef", "n.nef");
    ASSERT_TRUE(testsupport::makeJpeg(path + ".thumb.ppm", 210, 100));
    ASSERT_TRUE(testsupport::makeJpeg(path + ".thumb.png", 50, 50));
    winDrawer *d = preview(path);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->ImageWell1()->pixmap().size(), QSize(190, 80)) << "the .ppm comes before the .png";
    EXPECT_TRUE(QFileInfo::exists(path + ".thumb.ppm"));
}

TEST_F(Preview, BrokenRawFileThroughBothTools)
{
    if (testsupport::samplesDir().isEmpty())
        GTEST_SKIP() << "no camera samples beside the project";
    const QString path = copySample("Nikon.nef", "cut short.nef");
    // dcraw writes a few bytes and fails without an error word: no picture, no message, and
    // the decoders are not asked; the notice says the thumbnail is damaged.
    app().pathTodcraw = QStandardPaths::findExecutable("dcraw");
    winDrawer *d = preview(path);
    ASSERT_NE(d, nullptr);
    expectUnderTheNotice(d, d->lblpicture());
    EXPECT_EQ(d->lblpicture()->text(), App::ltPictureUnreadable());
    EXPECT_TRUE(seams::messagesShown().isEmpty());
    EXPECT_TRUE(tempFiles().isEmpty()) << "the partly written temporary file is removed";
    d->close();
    // LibRaw reports writing nothing: nothing is taken as its thumbnail, nothing removed;
    // dcraw's try in the private folder and ExifTool's find nothing either.
    app().pathTodcraw = QStandardPaths::findExecutable("simple_dcraw");
    d = preview(path);
    ASSERT_NE(d, nullptr);
    expectUnderTheNotice(d, d->lblpicture());
    EXPECT_EQ(d->lblpicture()->text(), App::ltPictureUnreadable());
    finishBackgroundRemovals();
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files), QStringList{"cut short.nef"});
    EXPECT_TRUE(tempFiles().isEmpty());
    EXPECT_TRUE(seams::messagesShown().isEmpty());
}

TEST_F(Preview, ExtractionErrorIsReportedAndTheDecodersTakeOver)
{
    // A stand-in tool in a folder named dcraw: it names a thumbnail, then fails to write it.
    QDir(files.path()).mkdir("dcraw");
    const QString tool = files.file("dcraw/tool");
    QFile script(tool);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nif [ \"$1\" = -i ]; then echo 'Thumb size: 8 x 8'; echo 'Raw colors: 3'; "
                 "else echo 'No Such thing' >&2; fi\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    app().pathTodcraw = tool;
    const QString path = files.file("pic \"x\".jpg");
    ASSERT_TRUE(testsupport::makeJpeg(path));
    seams::scriptMessageAnswers({1});
    winDrawer *d = preview(path);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(seams::messagesShown().size(), 1);
    EXPECT_TRUE(seams::messagesShown().first().startsWith("Error writing temporary thumbnail : " + temp.path() + "/trv-"));
    EXPECT_TRUE(d->ImageWell1()->isVisible()) << "the image itself was read";
    EXPECT_TRUE(tempFiles().isEmpty());
}

// Pictures beyond the decoders' default allocation bound (about 33 megapixels): a camera's
// 50 megapixel JPEG and an 8-bit PNG, which the reader decodes reduced, and a TIFF, which
// it can only decode whole, so ffmpeg reduces it.
TEST_F(Preview, LargePicturesAreShownReducedToTheViewer)
{
    app().pathToffmpeg = QStandardPaths::findExecutable("ffmpeg");
    const struct { const char *name, *format; QSize size; } cases[] = {
        {"camera 50MP.jpg", "jpeg", {8660, 5773}},
        {"scan 35MP.png", "png", {7000, 5000}},
        {"print 35MP.tif", "tiff", {7000, 5000}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = files.file(c.name);
        {
            QImage big(c.size, QImage::Format_RGB32);
            big.fill(QColor(200, 30, 40));
            QImageWriter writer(path, c.format);
            writer.setQuality(10);
            if (QByteArray(c.format) == "tiff")
                writer.setCompression(1);
            ASSERT_TRUE(writer.write(big)) << writer.errorString().toStdString();
        }
        winDrawer *d = preview(path);
        ASSERT_NE(d, nullptr);
        // The fit goes by the picture's own size, though it was decoded reduced.
        const PictureFit fit = fitPicture(c.size, 420, 310);
        EXPECT_TRUE(d->ImageWell1()->isVisible());
        EXPECT_EQ(d->ImageWell1()->pixmap().size(), fit.copy);
        EXPECT_EQ(d->ImageWell1()->height(), fit.viewerHeight);
        const QColor middle = d->ImageWell1()->pixmap().toImage().pixelColor(fit.copy.width() / 2, fit.copy.height() / 2);
        EXPECT_NEAR(middle.red(), 200, 12);
        EXPECT_NEAR(middle.green(), 30, 12);
        EXPECT_EQ(QImageReader::allocationLimit(), 128) << "the usual bound is back";
        EXPECT_TRUE(tempFiles().isEmpty());
        d->close();
        QFile::remove(path);
    }
}

// Long thin pictures, wide and tall, show as thin strips in their colour.
TEST_F(Preview, ThinPicturesShowAsThinStrips)
{
    for (const QSize size : {QSize(8000, 300), QSize(300, 8000)}) {
        SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
        const QString path = files.file("strip.png");
        QImage strip(size, QImage::Format_RGB32);
        strip.fill(QColor(30, 60, 200));
        ASSERT_TRUE(strip.save(path));
        winDrawer *d = preview(path);
        ASSERT_NE(d, nullptr);
        const PictureFit fit = fitPicture(size, 420, 310, d->largestContentHeight());
        EXPECT_TRUE(d->ImageWell1()->isVisible());
        const QImage shown = d->ImageWell1()->pixmap().toImage();
        ASSERT_EQ(shown.size(), fit.copy);
        EXPECT_GE(std::min(shown.width(), shown.height()), 10) << "a strip one can see";
        EXPECT_NEAR(shown.pixelColor(shown.width() / 2, shown.height() / 2).blue(), 200, 8);
        EXPECT_GE(d->ImageWell1()->height(), shown.height());
        EXPECT_FALSE(d->lblpicture()->isVisible());
        d->close();
        QFile::remove(path);
    }
}

// Files cut short: a picture of a known format whose data fails is said to be unreadable,
// never too large; a JPEG cut in its data shows what it holds, as the decoder fills it out.
TEST_F(Preview, CutPicturesAreSaidToBeUnreadable)
{
    app().pathToffmpeg = QStandardPaths::findExecutable("ffmpeg");
    app().pathTodcraw = QStandardPaths::findExecutable("dcraw");
    QImage pattern(3000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < pattern.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(pattern.scanLine(y));
        for (int x = 0; x < pattern.width(); ++x)
            line[x] = qRgb((x * 7 + y) & 255, (x * y) & 255, (x ^ y) & 255);
    }
    const struct { const char *name, *format; qint64 keep; bool shown; } cases[] = {
        {"cut.png", "png", 20000, false},
        {"cut in its header.jpg", "jpeg", 100, false},
        {"cut in its data.jpg", "jpeg", 20000, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = files.file(c.name);
        ASSERT_TRUE(QImageWriter(path, c.format).write(pattern));
        ASSERT_TRUE(QFile::resize(path, c.keep));
        winDrawer *d = preview(path);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->ImageWell1()->isVisible(), c.shown);
        if (c.shown) {
            EXPECT_FALSE(d->lblpicture()->isVisible());
        } else {
            expectUnderTheNotice(d, d->lblpicture());
            EXPECT_EQ(d->lblpicture()->text(), App::ltPictureUnreadable());
        }
        EXPECT_TRUE(tempFiles().isEmpty());
        d->close();
    }
}

// Every notice, in English and in German, shows each line of its text above the fields.
TEST_F(Preview, NoticesShowEveryLineInEachLanguage)
{
    const QLocale before;
    const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
    app().pathToffmpeg.clear();
    const QString video = files.file("clip.mp4"), notes = files.file("notes.nef"), cut = files.file("cut.png");
    ASSERT_TRUE(testsupport::makeVideo(video));
    ASSERT_TRUE(testsupport::writeFile(notes, "no picture"));
    QImage pattern(600, 600, QImage::Format_RGB32);
    for (int y = 0; y < pattern.height(); ++y)
        for (int x = 0; x < pattern.width(); ++x)
            pattern.setPixel(x, y, qRgb(x * y & 255, x & 255, y * 3 & 255));
    ASSERT_TRUE(pattern.save(cut));
    ASSERT_TRUE(QFile::resize(cut, QFileInfo(cut).size() / 2));
    for (const char *language : {"en", "de"}) {
        QLocale::setDefault(QLocale(QLatin1String(language)));
        const struct { QString path, rawTool; QLabel *(winDrawer::*notice)() const; QString text; } cases[] = {
            {video, {}, &winDrawer::lblffmpeg, App::ltErrNoFFMPEG(language)},
            {notes, {}, &winDrawer::lblraw, App::ltErrNoDCRAW(language)},
            {cut, QStandardPaths::findExecutable("dcraw"), &winDrawer::lblpicture, App::ltPictureUnreadable(language)},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(language) + " " + c.path.toStdString());
            app().pathTodcraw = c.rawTool;
            winDrawer *d = preview(c.path);
            ASSERT_NE(d, nullptr);
            const QLabel *notice = (d->*c.notice)();
            EXPECT_EQ(notice->text(), c.text);
            expectUnderTheNotice(d, notice);
            d->close();
        }
    }
}

// Contrast of two colours as accessibility guidelines reckon it: 1 (none) to 21.
double contrast(const QColor &a, const QColor &b)
{
    auto luminance = [](const QColor &c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A notice stays disabled as laid out, but its text takes the palette's text colour, not
// the pale one of disabled text: in light and dark palettes, and when the palette changes
// while the window is open.
TEST_F(Preview, NoticesTakeThePalettesTextColour)
{
    const QPalette before = QApplication::palette();
    const auto restore = qScopeGuard([before] { QApplication::setPalette(before); });
    QPalette light = before;
    light.setColor(QPalette::Disabled, QPalette::WindowText, QColor(190, 190, 190));
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(80, 80, 80));
    const QString notes = files.file("notes.nef");
    ASSERT_TRUE(testsupport::writeFile(notes, "no picture"));
    for (const QPalette &opening : {light, dark}) {
        QApplication::setPalette(opening);
        winDrawer *d = preview(notes);
        ASSERT_NE(d, nullptr);
        for (const QPalette &palette : {opening, opening == light ? dark : light}) {
            QApplication::setPalette(palette);
            const QLabel *notice = d->lblraw();
            EXPECT_FALSE(notice->isEnabled());
            // The window hears of the new palette in a turn of the event loop.
            const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
            EXPECT_TRUE(QTest::qWaitFor([&] { return notice->palette().color(notice->foregroundRole()) == text; }, 30000));
            const QColor shown = notice->palette().color(notice->foregroundRole());
            EXPECT_EQ(shown, text);
            EXPECT_GE(contrast(shown, d->palette().color(QPalette::Window)), 7.0);
        }
        d->close();
    }
}

// Too large to decode here, and no ffmpeg to reduce it: the notice gives the size and names
// the missing tool (not the movie-thumbnail notice).
TEST_F(Preview, HugePictureWithoutFfmpegShowsItsNotice)
{
    app().pathToffmpeg.clear();
    const QString path = files.file("scan.tif");
    ASSERT_TRUE(makeHugeTiff(path, QSize(15000, 10000), Qt::red, Qt::blue));
    winDrawer *d = preview(path);
    ASSERT_NE(d, nullptr);
    expectUnderTheNotice(d, d->lblpicture());
    EXPECT_EQ(d->lblpicture()->text(), App::ltPictureTooLargeNoFfmpeg().arg(15000).arg(10000));
    EXPECT_TRUE(tempFiles().isEmpty());
}

// Too large to decode here and beyond what ffmpeg reads (400 megapixels): the notice says
// so, with the picture's size.
TEST_F(Preview, PictureNoToolCanReduceShowsWhyItIsNotShown)
{
    app().pathToffmpeg = QStandardPaths::findExecutable("ffmpeg");
    const QString path = files.file("survey 400MP.tif");
    ASSERT_TRUE(makeHugeTiff(path, QSize(20000, 20000), Qt::red, Qt::blue));
    winDrawer *d = preview(path);
    ASSERT_NE(d, nullptr);
    expectUnderTheNotice(d, d->lblpicture());
    EXPECT_EQ(d->lblpicture()->text(), App::ltPictureTooLarge().arg(20000).arg(20000));
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(Preview, HeifPhotosAreConvertedInThePrivateFolder)
{
    const QString encoder = QStandardPaths::findExecutable("heif-enc");
    if (encoder.isEmpty() || QStandardPaths::findExecutable("heif-convert").isEmpty())
        GTEST_SKIP() << "libheif's tools (libheif-examples) are not installed";
    const QString png = temp.file("source.png");
    QImage source(640, 480, QImage::Format_RGB32);
    source.fill(QColor(30, 60, 200));
    ASSERT_TRUE(source.save(png));
    // A name that starts like an option and carries shell characters.
    const QString path = files.file("-photo $(x) 'q'.HEIC");
    QProcess enc;
    enc.start(encoder, {"-q", "60", "-o", path, "--", png});
    ASSERT_TRUE(enc.waitForFinished(60000) && enc.exitCode() == 0) << enc.readAllStandardError().toStdString();
    QFile::remove(png);

    winDrawer *d = preview(path);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->ImageWell1()->isVisible());
    EXPECT_EQ(d->ImageWell1()->pixmap().size(), QSize(400, 295));
    const QColor middle = d->ImageWell1()->pixmap().toImage().pixelColor(200, 147);
    EXPECT_NEAR(middle.blue(), 200, 16);
    EXPECT_FALSE(d->lblraw()->isVisible());
    EXPECT_TRUE(tempFiles().isEmpty()) << "the converted picture is removed";
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});

    // A HEIC file that holds no picture data: the converter fails, nothing is left behind.
    if (testsupport::samplesDir().isEmpty())
        return;
    winDrawer *sample = preview(copySample("QuickTime.heic", "sample.heic"));
    ASSERT_NE(sample, nullptr);
    EXPECT_FALSE(sample->ImageWell1()->isVisible());
    EXPECT_TRUE(tempFiles().isEmpty());
}

// LibRaw's tool names its thumbnail file before it writes it; a file that is not there
// is no extraction, and dcraw extracts into the private folder instead.
TEST_F(Preview, RawThumbnailTheLibRawToolCouldNotWriteComesFromDcraw)
{
    if (testsupport::samplesDir().isEmpty())
        GTEST_SKIP() << "no camera samples beside the project";
    app().pathTodcraw = QStandardPaths::findExecutable("simple_dcraw");

    // A folder the user may not write in (as root the tool still writes, and its file is
    // removed as usual).
    QDir(files.path()).mkdir("read only");
    const QString locked = files.file("read only/F 'uji'.raf");
    ASSERT_TRUE(QFile::copy(testsupport::samplesDir() + "/FujiFilm.raf", locked));
    ASSERT_TRUE(QFile::setPermissions(files.file("read only"), QFile::ReadOwner | QFile::ExeOwner));
    // A folder in the way of the thumbnail's name: the tool cannot write it, even as root.
    const QString blocked = copySample("FujiFilm.raf", "blocked.raf");
    ASSERT_TRUE(QDir(files.path()).mkdir("blocked.raf.thumb.jpg"));

    for (const QString &path : {locked, blocked}) {
        SCOPED_TRACE(path.toStdString());
        winDrawer *d = preview(path);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->ImageWell1()->isVisible());
        EXPECT_EQ(d->ImageWell1()->pixmap().size(), QSize(140, 100));
        EXPECT_TRUE(seams::messagesShown().isEmpty());
        EXPECT_TRUE(tempFiles().isEmpty());
        d->close();
    }
    finishBackgroundRemovals();
    EXPECT_EQ(QDir(files.file("read only")).entryList(QDir::Files), QStringList{"F 'uji'.raf"});
    EXPECT_TRUE(QFileInfo(files.file("blocked.raf.thumb.jpg")).isDir()) << "what was in the way stays";
    QFile::setPermissions(files.file("read only"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A named pipe in the list: no tool opens it, so nothing waits for a writer. A watcher
// notices any reader (and lets it go at once, so a fault cannot hang the suite).
TEST_F(Preview, NamedPipeIsNeverReadByATool)
{
    app().pathToffmpeg = QStandardPaths::findExecutable("ffmpeg");
    app().pathTodcraw = QStandardPaths::findExecutable("simple_dcraw");
    const QString pipe = files.file("pipe.mp4");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    std::atomic<bool> done{false}, readerSeen{false};
    std::thread watcher([&] {
        while (!done) {
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                readerSeen = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    winDrawer *d = preview(pipe);
    done = true;
    watcher.join();
    EXPECT_FALSE(readerSeen) << "a tool opened the pipe";
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "pipe.mp4");
    EXPECT_EQ(listRows(d), 0);
    EXPECT_FALSE(d->ImageWell1()->isVisible());
    EXPECT_FALSE(d->lblffmpeg()->isVisible());
    EXPECT_EQ(d->ListBox1()->geometry(), QRect(20, 80, 420, 600));
    EXPECT_TRUE(app().metaLines.isEmpty());
    EXPECT_TRUE(tempFiles().isEmpty());
}

// Tab goes from the tag list on to the next control, as in every list of the application;
// the arrow keys walk the rows.
TEST_F(Preview, TabLeavesTheTagListForSearchFieldsNamedByTheirColumns)
{
    const QString path = files.file("tab.jpg");
    ASSERT_TRUE(testsupport::makeJpeg(path, 840, 630));
    winDrawer *d = preview(path);
    ASSERT_NE(d, nullptr);
    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    TagListView *list = d->ListBox1();
    list->setFocus();
    list->setCurrentIndex(list->model()->index(1, 0));
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), d->ImageWell1());
    EXPECT_EQ(list->currentIndex().row(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), d->sfTag());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), d->sfContent());
    // Each search field says which column it filters, on the screen and to a screen reader.
    for (const auto &[field, column] : {std::pair{d->sfTag(), "Tags"}, std::pair{d->sfContent(), "Value"}}) {
        EXPECT_EQ(field->placeholderText(), column);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name), column);
    }
    // Back again, into the list and out of it.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_NE(QApplication::focusWidget(), list);
    list->setFocus();
    list->setCurrentIndex(list->model()->index(1, 0));
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().row(), 2);
}

} // namespace
