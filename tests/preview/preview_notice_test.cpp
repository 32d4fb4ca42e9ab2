// Previews of files no reader pictures as they are: each shows the picture when a tool can
// make it, or a notice that names what really stopped it (the file, its size, or a tool
// this file needs), made with the real tools on files the tests make.
#include "app/app.h"
#include "mainwindow/window1.h"
#include "preview/win_drawer.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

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
    QStringList tempFiles() const { return testsupport::filesUnder(temp.path()); }

    testsupport::TempDir temp, files;
};

// Each file, with ffmpeg and without, and with no raw tool: the picture, or the reason.
TEST_F(PreviewNotice, EachFileShowsItsPictureOrTheReasonWhyNot)
{
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    const QString empty = files.file("empty.jpg"), text = files.file("notes 'a'.png"), tga = files.file("plain.tga"),
                  rle = files.file("packed $(x).tga"), cutRle = files.file("packed cut.tga"),
                  jp2 = files.file("scan ü.jp2"), psd = files.file("layout.psd"), eps = files.file("page.eps"),
                  nef = files.file("camera.nef"), bmp = files.file("poster 4000.bmp");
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

    const QString shown; // the picture is shown, no notice
    const QString needsFfmpeg = App::ltPictureNeedsFfmpeg();
    const struct { QString path; QString withFfmpeg, withoutFfmpeg; } cases[] = {
        {empty, App::ltPictureEmpty(), App::ltPictureEmpty()},
        {text, App::ltPictureNotOfItsKind(), App::ltPictureNotOfItsKind()},
        {tga, shown, shown}, // read here: named TGA, though its first bytes pass for a cursor
        {rle, shown, needsFfmpeg},
        {cutRle, App::ltPictureUnreadable(), needsFfmpeg},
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

// A video and a HEIF photo cut in half: the tools fail on their data, and the notice says
// the file is damaged. A video too short for either frame, or with no picture at all, is
// not damaged and gets no such notice.
TEST_F(PreviewNotice, CutVideoAndCutHeifSayTheirFileIsDamaged)
{
    app().pathToffmpeg = QStandardPaths::findExecutable("ffmpeg");
    const QString clip = files.file("clip $(x).mp4"), cut = files.file("clip cut.mp4");
    ASSERT_TRUE(ffmpegMakes({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "2", "-pix_fmt", "yuv420p"},
                            clip));
    ASSERT_TRUE(QFile::copy(clip, cut) && QFile::resize(cut, QFileInfo(clip).size() / 2));
    const QString tiny = files.file("tiny.mp4"), sound = files.file("sound.mp4");
    ASSERT_TRUE(ffmpegMakes({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-t", "0.2", "-pix_fmt", "yuv420p"},
                            tiny));
    ASSERT_TRUE(ffmpegMakes({"-f", "lavfi", "-i", "sine", "-t", "1"}, sound));
    const struct { QString path; QString notice; } videos[] = {
        {clip, {}}, {cut, App::ltVideoUnreadable()}, {tiny, {}}, {sound, {}}};
    for (const auto &c : videos) {
        SCOPED_TRACE(c.path.toStdString());
        winDrawer *d = preview(c.path);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(noticeOf(d), c.notice);
        EXPECT_EQ(d->ImageWell1()->isVisible(), c.path == clip);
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

// A listing past the output limit (a JPEG with a 9 MB description, which ExifTool keeps as
// extended XMP) is said to be too large, never shown cut; the picture still shows.
TEST_F(PreviewNotice, TagListingPastTheOutputLimitSaysItIsTooLarge)
{
    const QString path = files.file("long 'story'.jpg"), story = temp.file("story.txt");
    ASSERT_TRUE(testsupport::makeJpeg(path, 64, 48));
    ASSERT_TRUE(testsupport::writeFile(story, QByteArray(9'000'000, 'x')));
    testsupport::exiftool({"-q", "-overwrite_original", "-XMP-dc:Description<=" + story, "--", path});
    QFile::remove(story);
    ASSERT_GT(QFileInfo(path).size(), 9'000'000);
    winDrawer *d = preview(path);
    ASSERT_NE(d, nullptr);
    const QString tooLarge = App::ltPreviewTagsTooLarge().arg(8);
    EXPECT_EQ(d->MetaLines, QStringList{"!~!" + tooLarge});
    ASSERT_EQ(d->ListBox1()->rowCount(), 1);
    EXPECT_EQ(d->ListBox1()->item(0, 1)->text(), tooLarge);
    EXPECT_TRUE(d->ImageWell1()->isVisible());
}

// A listing of more rows than the list takes (a stand-in ExifTool's 250,000 short lines):
// the first 200,000 are listed, then a line says how many are left out. Keys in a search
// field filter such a list once the typing pauses.
TEST_F(PreviewNotice, LongListingIsBoundedAndFilteredOnceTheKeysPause)
{
    testsupport::TempDir tools;
    app().pathToExiftool = tools.file("exiftool");
    ASSERT_TRUE(testsupport::writeShellScript(app().pathToExiftool, "exec seq -f 'Line%g: x' 1 250000\n"));
    const QString path = files.file("many.jpg");
    ASSERT_TRUE(testsupport::makeJpeg(path));
    winDrawer *d = preview(path);
    ASSERT_NE(d, nullptr);
    // The empty line after the last line end counts, as the metadata reader lists it.
    const QString leftOut = App::ltPreviewRowsLeftOut().arg(50001);
    ASSERT_EQ(d->ListBox1()->rowCount(), 200001);
    EXPECT_EQ(d->ListBox1()->item(199999, 0)->text(), "Line200000");
    EXPECT_EQ(d->ListBox1()->item(200000, 1)->text(), leftOut);
    EXPECT_EQ(d->MetaLines.size(), 200001);
    EXPECT_EQ(d->MetaLines.last(), "!~!" + leftOut);

    d->sfTag()->setFocus();
    QTest::keyClicks(d->sfTag(), "Line1999");
    EXPECT_TRUE(d->filterPending()) << "not filtered at each key";
    EXPECT_EQ(d->ListBox1()->rowCount(), 200001);
    ASSERT_TRUE(QTest::qWaitFor([d] { return !d->filterPending(); }, 30000));
    EXPECT_EQ(d->ListBox1()->rowCount(), 111) << "Line1999, Line19990 to 19999, Line199900 to 199999";
}

} // namespace
