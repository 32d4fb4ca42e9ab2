// Previews of files no reader pictures as they are: each shows the picture when a tool can
// make it, or a notice that names what really stopped it (the file, its size, or a tool
// this file needs), made with the real tools on files the tests make.
#include "app/app.h"
#include "platform/background_removal.h"
#include "child_preview.h"
#include "huge_pictures.h"
#include "mainwindow/window1.h"
#include "preview/tag_list_model.h"
#include "preview/win_drawer.h"
#include "tag_list_cells.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStyle>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

namespace {

// Runs ffmpeg with `arguments`; answers whether it wrote `out`.
bool ffmpegMakes(const QStringList &arguments, const QString &out)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable("ffmpeg"), QStringList{"-v", "error", "-y"} + arguments + QStringList{out});
    return p.waitForFinished(120000) && p.exitCode() == 0 && QFileInfo::exists(out);
}

// A still picture of ffmpeg's test pattern, `size` large, written as `out` says, with
// `options` for its encoder.
bool makePicture(const QString &out, const char *size, const QStringList &options = {})
{
    return ffmpegMakes(QStringList{"-f", "lavfi", "-i", QString("testsrc=size=") + size, "-frames:v", "1"} + options,
                       out);
}

QByteArray be16(int v)
{
    QByteArray b(2, 0);
    qToBigEndian<quint16>(quint16(v), b.data());
    return b;
}
QByteArray be32(int v)
{
    QByteArray b(4, 0);
    qToBigEndian<quint32>(quint32(v), b.data());
    return b;
}

// A Photoshop file of one colour (RGB, 8 bits, uncompressed), written as its format lays it
// out; with a JPEG `thumbnail` (`thumbnailSize` large), that in its thumbnail resource.
QByteArray photoshopFile(int width, int height, QColor colour, const QByteArray &thumbnail = {},
                         QSize thumbnailSize = {})
{
    QByteArray resources;
    if (!thumbnail.isEmpty()) {
        const int rowBytes = (thumbnailSize.width() * 24 + 31) / 32 * 4;
        QByteArray data = be32(1) + be32(thumbnailSize.width()) + be32(thumbnailSize.height()) + be32(rowBytes)
                          + be32(rowBytes * thumbnailSize.height()) + be32(int(thumbnail.size())) + be16(24) + be16(1)
                          + thumbnail;
        if (data.size() % 2)
            data += '\0';
        resources = "8BIM" + be16(0x040C) + QByteArray(2, 0) + be32(int(data.size())) + data;
    }
    QByteArray psd = "8BPS" + be16(1) + QByteArray(6, 0) + be16(3) + be32(height) + be32(width) + be16(8) + be16(3);
    psd += be32(0) + be32(int(resources.size())) + resources + be32(0); // no colour mode data, no layers
    psd += be16(0);                      // raw image data, one plane per channel
    for (int channel : {colour.red(), colour.green(), colour.blue()})
        psd += QByteArray(width * height, char(channel));
    return psd;
}

class PreviewNotice : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::resetApplication();
        app().pathToExiftool = QStandardPaths::findExecutable("exiftool");
        app().pathToTemp = temp.path() + "/";
        Window1::instance();
    }
    void TearDown() override { testsupport::resetApplication(); }

    winDrawer *preview(const QString &path)
    {
        app().theFiles = {path};
        Window1::instance()->showPreview(0);
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<winDrawer *>(w); d && d->isVisible() && d->filePath() == path)
                return d;
        return nullptr;
    }
    // The text of the one notice shown, or empty when none is.
    static QString noticeOf(const winDrawer *d)
    {
        QStringList shown;
        if (d->lblraw()->isVisible())
            shown << App::ltErrNoDCRAW();
        if (d->lblffmpeg()->isVisible())
            shown << App::ltErrNoFFMPEG();
        if (d->lblpicture()->isVisible())
            shown << d->lblpicture()->text();
        EXPECT_LE(shown.size(), 1);
        return shown.value(0);
    }
    // What the preview's tools left in the private folder, once what was handed over for
    // removal is removed.
    QStringList tempFiles() const
    {
        finishBackgroundRemovals();
        return testsupport::filesUnder(temp.path());
    }

    testsupport::TempDir temp, files;
};

// Each file, with ffmpeg and without, and with no raw tool: the picture, or the reason.
TEST_F(PreviewNotice, EachFileShowsItsPictureOrTheReasonWhyNot)
{
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    const QString empty = files.file("empty.jpg"), text = files.file("notes 'a'.png"), tga = files.file("plain.tga"),
                  rle = files.file("packed $(x).tga"), cutRle = files.file("packed cut.tga"),
                  jp2 = files.file("scan ü.jp2"), psd = files.file("layout.psd"), eps = files.file("page.eps"),
                  nef = files.file("camera.nef"), bmp = files.file("poster 4000.bmp"),
                  textTga = files.file("notes.tga"), headerTga = files.file("header only.tga"),
                  hugeTga = files.file("huge header.tga"), noPixelsTga = files.file("no pixels.tga"),
                  emptyMp4 = files.file("empty.mp4"), emptyMov = files.file("empty 'q'.mov"),
                  packedBeyond = files.file("packed 17000.tga"), packedLargest = files.file("packed 65535.tga");
    ASSERT_TRUE(testsupport::writeFile(empty, ""));
    ASSERT_TRUE(testsupport::writeFile(text, "hello, not a picture\n"));
    ASSERT_TRUE(makePicture(tga, "600x400", {"-rle", "0"}));
    ASSERT_TRUE(makePicture(rle, "600x400", {"-rle", "1"}));
    ASSERT_TRUE(QFile::copy(rle, cutRle) && QFile::resize(cutRle, QFileInfo(rle).size() / 4));
    ASSERT_TRUE(makePicture(jp2, "600x400"));
    ASSERT_TRUE(testsupport::writeFile(psd, photoshopFile(600, 400, QColor(20, 180, 40))));
    ASSERT_TRUE(testsupport::writeFile(eps, "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n"));
    ASSERT_TRUE(testsupport::writeFile(nef, "not a raw photo"));
    ASSERT_TRUE(makePicture(bmp, "4000x4000")); // beyond what is decoded whole here
    // Damaged TGA files: a text under a TGA name, a TGA cut to its header, and headers that
    // say 65535 x 65535 and 0 x 0 pixels.
    ASSERT_TRUE(testsupport::writeFile(textTga, "hello, not a picture\n"));
    const QByteArray header = testsupport::contentOf(tga).left(18);
    ASSERT_TRUE(testsupport::writeFile(headerTga, header));
    QByteArray huge = header, noPixels = header;
    qToLittleEndian<quint16>(65535, huge.data() + 12);
    qToLittleEndian<quint16>(65535, huge.data() + 14);
    qToLittleEndian<quint32>(0, noPixels.data() + 12);
    ASSERT_TRUE(testsupport::writeFile(hugeTga, huge + QByteArray(4000, '\x40')));
    ASSERT_TRUE(testsupport::writeFile(noPixelsTga, noPixels + QByteArray(4000, '\x40')));
    ASSERT_TRUE(testsupport::writeFile(emptyMp4, "") && testsupport::writeFile(emptyMov, ""));
    // Whole packed TGA files beyond what ffmpeg reads, up to the largest a TGA can hold.
    ASSERT_TRUE(makePackedTga(packedBeyond, QSize(17000, 17000), 0x80));
    ASSERT_TRUE(makePackedTga(packedLargest, QSize(65535, 65535), 0x80));
    const QString beyond = App::ltPictureTooLarge().arg(17000).arg(17000),
                  largest = App::ltPictureTooLarge().arg(65535).arg(65535);

    const QString shown; // the picture is shown, no notice
    const QString needsFfmpeg = App::ltPictureNeedsFfmpeg();
    const struct { QString path; QString withFfmpeg, withoutFfmpeg; } cases[] = {
        {empty, App::ltPictureEmpty(), App::ltPictureEmpty()},
        {text, App::ltPictureNotOfItsKind(), App::ltPictureNotOfItsKind()},
        {tga, shown, shown}, // read here: named TGA, though its first bytes pass for a cursor
        {rle, shown, needsFfmpeg},
        {cutRle, App::ltPictureUnreadable(), needsFfmpeg},
        {textTga, App::ltPictureUnreadable(), App::ltPictureUnreadable()},
        {headerTga, App::ltPictureUnreadable(), App::ltPictureUnreadable()},
        {hugeTga, App::ltPictureUnreadable(), App::ltPictureUnreadable()},
        {noPixelsTga, App::ltPictureUnreadable(), App::ltPictureUnreadable()},
        {packedBeyond, beyond, beyond},
        {packedLargest, largest, largest},
        {emptyMp4, App::ltPictureEmpty(), App::ltPictureEmpty()},
        {emptyMov, App::ltPictureEmpty(), App::ltPictureEmpty()},
        {jp2, shown, needsFfmpeg},
        {psd, shown, needsFfmpeg},
        {eps, App::ltPictureKindNotShown(), App::ltPictureKindNotShown()},
        {nef, App::ltErrNoDCRAW(), App::ltErrNoDCRAW()},
        {bmp, shown, App::ltPictureTooLargeNoFfmpeg().arg(4000).arg(4000)},
    };
    for (const bool withFfmpeg : {true, false}) {
        app().pathToffmpeg = withFfmpeg ? ffmpeg : QString();
        for (const auto &c : cases) {
            SCOPED_TRACE(QFileInfo(c.path).fileName().toStdString() + (withFfmpeg ? " with ffmpeg" : " without"));
            winDrawer *d = preview(c.path);
            ASSERT_NE(d, nullptr);
            const QString expected = withFfmpeg ? c.withFfmpeg : c.withoutFfmpeg;
            EXPECT_EQ(noticeOf(d), expected);
            EXPECT_EQ(d->ImageWell1()->isVisible(), expected.isEmpty());
            if (expected.isEmpty() && c.path != bmp) {
                EXPECT_EQ(d->ImageWell1()->pixmap().size(), QSize(400, 260)) << "600 x 400 into the viewer";
            }
            EXPECT_TRUE(tempFiles().isEmpty());
            d->close();
        }
    }
    // The Photoshop picture's colour came through ffmpeg's reader.
    app().pathToffmpeg = ffmpeg;
    winDrawer *d = preview(psd);
    ASSERT_NE(d, nullptr);
    const QColor middle = d->ImageWell1()->pixmap().toImage().pixelColor(200, 133);
    EXPECT_NEAR(middle.green(), 180, 6);
    EXPECT_NEAR(middle.red(), 20, 6);
}

constexpr char kUnreadableVariable[] = "TRV_PREVIEW_UNREADABLE_FILES";

// The child: previews each file of the folder named in the environment, with every tool
// found (a raw tool among them), and reports each notice ("notice <name>: <text>").
TEST(PreviewUnreadableChild, PreviewsEachFile)
{
    const QString folder = qEnvironmentVariable(kUnreadableVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of PreviewNotice.FilesTheUserMayNotReadSayWhy";
    testsupport::resetApplication();
    testsupport::TempDir temp;
    app().pathToExiftool = QStandardPaths::findExecutable("exiftool");
    app().pathToffmpeg = QStandardPaths::findExecutable("ffmpeg");
    app().pathTodcraw = QStandardPaths::findExecutable("dcraw");
    app().pathToTemp = temp.path() + "/";
    Window1::instance();
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        app().theFiles = {folder + "/" + name};
        Window1::instance()->showPreview(0);
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<winDrawer *>(w); d && d->isVisible()) {
                const QLabel *notice = d->lblpicture()->isVisible() ? d->lblpicture()
                                       : d->lblraw()->isVisible()   ? d->lblraw()
                                       : d->lblffmpeg()->isVisible() ? d->lblffmpeg()
                                                                     : nullptr;
                std::printf("notice %s: %s\n", qPrintable(name), notice ? qPrintable(notice->text()) : "");
                d->close();
            }
    }
    std::fflush(stdout);
}

// Files the user may not read (mode 000): pictures, a video and a raw photo say that they
// cannot be read and why, never that they are another kind of file or show nothing. The
// previews run as an ordinary user (the tests may run as root, who reads every file).
TEST_F(PreviewNotice, FilesTheUserMayNotReadSayWhy)
{
    QStringList names{"photo 'a'.jpg", "plan.png", "plain.tga", "clip $(x).mp4"};
    testsupport::TempDir folder, childTemp;
    const auto file = [&folder](const QString &name) { return folder.file(name); };
    ASSERT_TRUE(testsupport::makeJpeg(file(names[0])));
    ASSERT_TRUE(makePicture(file(names[1]), "60x40"));
    ASSERT_TRUE(makePicture(file(names[2]), "60x40", {"-rle", "0"}));
    ASSERT_TRUE(testsupport::makeVideo(file(names[3])));
    if (!testsupport::samplesDir().isEmpty()) {
        names << "camera.raf";
        ASSERT_TRUE(QFile::copy(testsupport::samplesDir() + "/FujiFilm.raf", file(names.last())));
    }
    for (const QString &name : names)
        ASSERT_TRUE(QFile::setPermissions(file(name), {}));
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                         | QFile::ReadOther | QFile::ExeOther));
    const testsupport::TestAgainRun child = testsupport::runTestAgain({.variable = kUnreadableVariable,
                                                                       .value = folder.path(),
                                                                       .test = "PreviewUnreadableChild.PreviewsEachFile",
                                                                       .as = testsupport::TestAgain::As::OrdinaryUser,
                                                                       .folder = childTemp.path()});
    if (!child.available)
        GTEST_SKIP() << "no ordinary user to preview as: running as root without setpriv";
    const QString expected = App::ltFileCannotBeRead().arg(qt_error_string(EACCES));
    for (const QString &name : names) {
        EXPECT_EQ(reportedValue(child.output, "notice " + name), expected) << name.toStdString() << "\n"
                                                                        << child.output.toStdString();
    }
}

// A Photoshop file's composite picture comes through ffmpeg; without ffmpeg, the thumbnail
// it carries comes through ExifTool.
TEST_F(PreviewNotice, PhotoshopFileWithoutFfmpegShowsItsThumbnail)
{
    const QString jpeg = temp.file("thumb.jpg"), psd = files.file("with thumbnail.psd");
    ASSERT_TRUE(makePicture(jpeg, "160x120"));
    ASSERT_TRUE(testsupport::writeFile(psd, photoshopFile(60, 40, Qt::blue, testsupport::contentOf(jpeg), {160, 120})));
    QFile::remove(jpeg);
    for (const bool withFfmpeg : {true, false}) {
        SCOPED_TRACE(withFfmpeg ? "with ffmpeg" : "without");
        app().pathToffmpeg = withFfmpeg ? QStandardPaths::findExecutable("ffmpeg") : QString();
        winDrawer *d = preview(psd);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(noticeOf(d), QString());
        EXPECT_EQ(d->ImageWell1()->pixmap().size(), withFfmpeg ? QSize(40, 20) : QSize(140, 100));
        EXPECT_TRUE(tempFiles().isEmpty());
        d->close();
    }
}

// Videos of which ffmpeg makes no frame say why: a video cut in half, or whose header
// ffmpeg finds broken, is damaged; a sound recording has no pictures. A video shorter than
// half a second shows its first frame. A HEIF photo cut in half is damaged too.
TEST_F(PreviewNotice, VideosWithoutAFrameAndCutHeifSayWhy)
{
    app().pathToffmpeg = QStandardPaths::findExecutable("ffmpeg");
    const QString clip = files.file("clip $(x).mp4"), cut = files.file("clip cut.mp4");
    ASSERT_TRUE(ffmpegMakes({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "2", "-pix_fmt", "yuv420p"},
                            clip));
    ASSERT_TRUE(QFile::copy(clip, cut) && QFile::resize(cut, QFileInfo(clip).size() / 2));
    const QString tiny = files.file("tiny.mp4"), sound = files.file("sound.mp4");
    ASSERT_TRUE(ffmpegMakes({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-t", "0.2", "-pix_fmt", "yuv420p"},
                            tiny));
    ASSERT_TRUE(ffmpegMakes({"-f", "lavfi", "-i", "sine", "-t", "1", "-c:a", "aac"}, sound));
    struct Video { QString path; QString notice; };
    QList<Video> videos{{clip, {}}, {cut, App::ltVideoUnreadable()}, {tiny, {}}, {sound, App::ltVideoNoPicture()}};
    if (!testsupport::samplesDir().isEmpty()) {
        // A movie whose header ffmpeg calls broken ("missing mandatory atoms").
        const QString movie = files.file("QuickTime.mov");
        ASSERT_TRUE(QFile::copy(testsupport::samplesDir() + "/QuickTime.mov", movie));
        videos.append({movie, App::ltVideoUnreadable()});
    }
    for (const Video &c : videos) {
        SCOPED_TRACE(c.path.toStdString());
        winDrawer *d = preview(c.path);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(noticeOf(d), c.notice);
        EXPECT_EQ(d->ImageWell1()->isVisible(), c.notice.isEmpty());
        if (c.notice.isEmpty()) {
            EXPECT_EQ(d->ImageWell1()->pixmap().size(), QSize(400, 295)) << "a frame 800 wide, fitted";
        }
        EXPECT_TRUE(tempFiles().isEmpty());
        d->close();
    }

    const QString encoder = QStandardPaths::findExecutable("heif-enc");
    if (encoder.isEmpty() || QStandardPaths::findExecutable("heif-convert").isEmpty())
        GTEST_SKIP() << "libheif's tools (libheif-examples) are not installed";
    const QString png = temp.file("source.png"), heic = files.file("photo.heic");
    ASSERT_TRUE(makePicture(png, "640x480"));
    QProcess enc;
    enc.start(encoder, {"-q", "60", "-o", heic, "--", png});
    ASSERT_TRUE(enc.waitForFinished(60000) && enc.exitCode() == 0);
    QFile::remove(png);
    ASSERT_TRUE(QFile::resize(heic, QFileInfo(heic).size() / 2));
    winDrawer *d = preview(heic);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(noticeOf(d), App::ltPictureUnreadable());
    EXPECT_TRUE(tempFiles().isEmpty());
}

// The new notices show every line of their text in English and German.
TEST_F(PreviewNotice, NewNoticesShowEveryLineInEachLanguage)
{
    const QLocale before;
    const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
    const QString rle = files.file("packed.tga");
    ASSERT_TRUE(makePicture(rle, "60x40", {"-rle", "1"}));
    app().pathToffmpeg.clear();
    for (const char *language : {"en", "de"}) {
        SCOPED_TRACE(language);
        QLocale::setDefault(QLocale(QLatin1String(language)));
        winDrawer *d = preview(rle);
        ASSERT_NE(d, nullptr);
        const QLabel *notice = d->lblpicture();
        EXPECT_EQ(notice->text(), App::ltPictureNeedsFfmpeg(language));
        EXPECT_GE(notice->height(), notice->heightForWidth(notice->width()));
        EXPECT_EQ(d->sfTag()->y(), notice->y() + notice->height() + 12);
        d->close();
    }
}

// A note about the listing shows whole: across both columns, as high as its wrapped text.
void expectNoteWhole(const winDrawer *d, int row)
{
    const TagListView *list = d->ListBox1();
    EXPECT_TRUE(listCell(d, row, 0, TagListModel::NoteRole).toBool());
    EXPECT_EQ(list->columnSpan(row, 0), 2);
    const QRect cell = list->visualRect(list->model()->index(row, 0));
    EXPECT_GE(cell.width(), list->columnWidth(0) + list->columnWidth(1) - 1);
    QFont font = list->font();
    font.setBold(true);
    font.setItalic(true);
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    const QRect text = QFontMetrics(font).boundingRect(QRect(0, 0, cell.width() - 2 * margin, 100000),
                                                       Qt::TextWordWrap, listCell(d, row, 1).toString());
    EXPECT_GE(cell.height(), text.height());
}

// A listing past the output limit (a JPEG with a 9 MB description, which ExifTool keeps as
// extended XMP) is said to be too large, never shown cut, and the note shows whole in each
// language; the picture still shows.
TEST_F(PreviewNotice, TagListingPastTheOutputLimitSaysItIsTooLarge)
{
    const QString path = files.file("long 'story'.jpg"), story = temp.file("story.txt");
    ASSERT_TRUE(testsupport::makeJpeg(path, 64, 48));
    ASSERT_TRUE(testsupport::writeFile(story, QByteArray(9'000'000, 'x')));
    testsupport::exiftool({"-q", "-overwrite_original", "-XMP-dc:Description<=" + story, "--", path});
    QFile::remove(story);
    ASSERT_GT(QFileInfo(path).size(), 9'000'000);
    const QLocale before;
    const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
    for (const char *language : {"en", "de"}) {
        SCOPED_TRACE(language);
        QLocale::setDefault(QLocale(QLatin1String(language)));
        winDrawer *d = preview(path);
        ASSERT_NE(d, nullptr);
        const QString tooLarge = App::ltPreviewTagsTooLarge(language).arg(8);
        EXPECT_EQ(d->MetaLines, QStringList{"!~!" + tooLarge});
        ASSERT_EQ(listRows(d), 1);
        EXPECT_EQ(listCell(d, 0, 1).toString(), tooLarge);
        expectNoteWhole(d, 0);
        EXPECT_TRUE(d->ImageWell1()->isVisible());
        // In a larger font the note takes more lines, also once the font changes.
        QFont large = d->ListBox1()->font();
        large.setPointSize(large.pointSize() * 2);
        d->ListBox1()->setFont(large);
        expectNoteWhole(d, 0);
        EXPECT_GT(d->ListBox1()->rowHeight(0), 2 * QFontMetrics(large).height());
        d->close();
    }
}

// A listing of more rows than the list takes (a stand-in ExifTool's 250,000 short lines):
// the first 200,000 are listed, then a line says how many are left out; a listing of
// exactly 200,000 lines is listed whole. Keys in a search field filter a long list once the
// typing pauses.
TEST_F(PreviewNotice, LongListingIsBoundedAndFilteredOnceTheKeysPause)
{
    testsupport::TempDir tools;
    app().pathToExiftool = tools.file("exiftool");
    ASSERT_TRUE(testsupport::writeShellScript(app().pathToExiftool, "exec seq -f 'Line%g: x' 1 200000\n"));
    const QString whole = files.file("just so many.jpg");
    ASSERT_TRUE(testsupport::makeJpeg(whole));
    winDrawer *d = preview(whole);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(listRows(d), 200000);
    EXPECT_EQ(d->MetaLines.last(), "Line200000!~!x");
    d->close();

    ASSERT_TRUE(testsupport::writeShellScript(app().pathToExiftool, "exec seq -f 'Line%g: x' 1 250000\n"));
    const QString path = files.file("many.jpg");
    ASSERT_TRUE(testsupport::makeJpeg(path));
    d = preview(path);
    ASSERT_NE(d, nullptr);
    const QString leftOut = App::ltPreviewRowsLeftOut().arg(50000);
    ASSERT_EQ(listRows(d), 200001);
    EXPECT_EQ(listCell(d, 199999, 0).toString(), "Line200000");
    EXPECT_EQ(listCell(d, 200000, 1).toString(), leftOut);
    expectNoteWhole(d, 200000);
    EXPECT_EQ(d->MetaLines.size(), 200001);
    EXPECT_EQ(d->MetaLines.last(), "!~!" + leftOut);

    d->sfTag()->setFocus();
    QTest::keyClicks(d->sfTag(), "Line1999");
    EXPECT_TRUE(d->filterPending()) << "not filtered at each key";
    EXPECT_EQ(listRows(d), 200001);
    ASSERT_TRUE(QTest::qWaitFor([d] { return !d->filterPending(); }, 30000));
    EXPECT_EQ(listRows(d), 111) << "Line1999, Line19990 to 19999, Line199900 to 199999";
    // By content as well, and the note stays whole among the rows that pass.
    d->sfTag()->clear();
    d->sfContent()->setFocus();
    QTest::keyClicks(d->sfContent(), "further");
    ASSERT_TRUE(QTest::qWaitFor([d] { return !d->filterPending(); }, 30000));
    ASSERT_EQ(listRows(d), 1);
    expectNoteWhole(d, 0);
}

} // namespace
