// Pictures far beyond what is decoded whole: each ends in a reduced picture or in a notice
// that says why it is not shown, and the window keeps its turns while it is read.
#include "app/app.h"
#include "formats/picture_part_bytes.h"
#include "huge_pictures.h"
#include "preview/picture_decoder.h"
#include "preview/png_row_reducer.h"
#include "preview/thumbnail_sources.h"
#include "test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

QByteArray pngBytes(const QImage &image)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(QImageWriter(&buffer, "png").write(image));
    return buffer.data();
}

// Every kind of PNG the writer makes (grey, palette, 16-bit, with alpha) is reduced by
// averaging the pixels each reduced pixel covers: left half red, right half blue.
TEST(PngRowReducer, EveryKindOfPngIsReducedByAveraging)
{
    const QColor red(200, 30, 40), blue(30, 60, 200);
    QImage halves(40, 20, QImage::Format_RGB32);
    halves.fill(red);
    QPainter(&halves).fillRect(20, 0, 20, 20, blue);
    QImage indexed = halves.convertToFormat(QImage::Format_Indexed8);
    const struct { const char *name; QImage image; } cases[] = {
        {"RGB", halves},
        {"RGBA", halves.convertToFormat(QImage::Format_ARGB32)},
        {"16-bit", halves.convertToFormat(QImage::Format_RGBA64)},
        {"palette", indexed},
        {"grey", halves.convertToFormat(QImage::Format_Grayscale8)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QBuffer buffer;
        buffer.setData(pngBytes(c.image));
        buffer.open(QIODevice::ReadOnly);
        const QImage reduced = readPngReduced(buffer, QSize(4, 2));
        ASSERT_EQ(reduced.size(), QSize(4, 2));
        const QColor left = c.image.pixelColor(0, 0), right = c.image.pixelColor(39, 19);
        for (const auto &[x, wanted] : {std::pair{0, left}, std::pair{3, right}}) {
            const QColor seen = reduced.pixelColor(x, 1);
            EXPECT_NEAR(seen.red(), wanted.red(), 2) << x;
            EXPECT_NEAR(seen.green(), wanted.green(), 2) << x;
            EXPECT_NEAR(seen.blue(), wanted.blue(), 2) << x;
        }
    }

    // Black and white pixels in turn become grey; transparent pixels lend no colour.
    QImage checker(2, 2, QImage::Format_ARGB32);
    checker.setPixelColor(0, 0, Qt::black);
    checker.setPixelColor(1, 1, Qt::black);
    checker.setPixelColor(1, 0, Qt::white);
    checker.setPixelColor(0, 1, Qt::white);
    QImage halfClear(2, 1, QImage::Format_ARGB32);
    halfClear.setPixelColor(0, 0, Qt::red);
    halfClear.setPixelColor(1, 0, QColor(0, 0, 255, 0));
    for (const auto &[image, wanted] : {std::pair{checker, QColor(128, 128, 128)}, std::pair{halfClear, QColor(255, 0, 0, 128)}}) {
        QBuffer buffer;
        buffer.setData(pngBytes(image));
        buffer.open(QIODevice::ReadOnly);
        const QColor seen = readPngReduced(buffer, QSize(1, 1)).pixelColor(0, 0);
        EXPECT_NEAR(seen.red(), wanted.red(), 1);
        EXPECT_NEAR(seen.green(), wanted.green(), 1);
        EXPECT_NEAR(seen.blue(), wanted.blue(), 1);
        EXPECT_NEAR(seen.alpha(), wanted.alpha(), 1);
    }

    // What the reducer does not read: no PNG, a PNG cut short, an interlaced one.
    const QByteArray whole = pngBytes(halves);
    // The same rows marked interlaced, with the header's checksum made right again.
    QByteArray interlaced = whole;
    interlaced[28] = 1;
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>(interlaced.constData() + 12), 17)),
                 interlaced.data() + 29);
    for (const QByteArray &bytes : {QByteArray("GIF89a"), whole.left(whole.size() / 2), interlaced}) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_TRUE(readPngReduced(buffer, QSize(4, 2)).isNull());
    }
}

class HugePicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::resetApplication();
        tools.ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        tools.tempFolder = temp.path() + QLatin1Char('/');
    }
    Thumbnail still(const QString &path)
    {
        return stillThumbnail(path, tools, [](const QString &text) { ADD_FAILURE() << text.toStdString(); });
    }

    testsupport::TempDir temp, files;
    ThumbnailTools tools;
};

// 900 megapixels each, beyond what ffmpeg reads: grey and RGB are read row by row, beside
// the event loop, whose timers go on firing meanwhile.
TEST_F(HugePicture, GreyAndRgbPngAreShownWhileTheWindowKeepsTurning)
{
    const QColor colour(200, 30, 40);
    for (const bool grey : {true, false}) {
        SCOPED_TRACE(grey ? "grey" : "RGB");
        const QString path = files.file(QStringLiteral("plan 900MP.png"));
        ASSERT_TRUE(makeHugePng(path, QSize(30000, 30000), colour, grey));
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(10);
        const Thumbnail thumbnail = still(path);
        timer.stop();
        EXPECT_GT(ticks, 0) << "the event loop turned while the picture was read";
        EXPECT_EQ(thumbnail.size, QSize(30000, 30000));
        ASSERT_EQ(thumbnail.picture.size(), previewDecodeSize(QSize(30000, 30000)));
        const QColor seen = thumbnail.picture.pixelColor(100, 100);
        const QColor wanted = grey ? QColor(colour.lightness(), colour.lightness(), colour.lightness()) : colour;
        EXPECT_NEAR(seen.red(), wanted.red(), 2);
        EXPECT_NEAR(seen.green(), wanted.green(), 2);
        EXPECT_NEAR(seen.blue(), wanted.blue(), 2);
        EXPECT_EQ(thumbnail.notice, ToolNotice::None);
    }
}

// An MNG's frame or object far beyond what is decoded whole, on a canvas of 100 x 100, or
// objects kept at once beyond it together (the decoder's copies of the pictures of one frame
// among them), are measured before anything is decoded: no picture, and the notice names the
// largest part's size, however far beyond what a size's bytes may count (the content is what
// counts, not the name). Each object is magnified as its own number is. Such an MNG as the
// thumbnail beside a file (LibRaw's tool takes one found there in place of its own) is named
// with its size after what the file's own picture gave: a raw photo's, or a JPEG's cut short.
TEST_F(HugePicture, MngPartsBeyondTheBoundAreNamedBeforeTheyAreDecoded)
{
    using namespace pictureparts;
    const QString cut = files.file(QStringLiteral("cut 'x'.jpg")), raw = files.file(QStringLiteral("raw.cr2"));
    ASSERT_TRUE(testsupport::makeJpeg(cut, 640, 480));
    ASSERT_TRUE(QFile::resize(cut, 200)); // within its headers
    ASSERT_TRUE(testsupport::writeFile(raw, "not a raw photo"));
    auto solidOf = [](quint32 side) {
        return kMng + mngHeader(100, 100) + chunk("BASI", be32(side) + be32(side) + QByteArray("\x08\0\0\0\0", 5))
               + chunk("IEND", {}) + chunk("MEND", {});
    };
    const QByteArray solid = solidOf(30000);
    const QByteArray grey3000 = greyPictureChunks(QSize(3000, 3000));
    ASSERT_FALSE(grey3000.isEmpty());
    // 400 pictures of 3000 x 3000 without a number, shown as one frame.
    const QByteArray oneFrame = kMng + mngHeader(100, 100) + frameChunk(0) + grey3000.repeated(400) + chunk("MEND", {});
    // A background of 3000 x 3000 (object 5) and a sprite of 20 x 20 (object 2), objects 1 to
    // 3 magnified twice.
    const QByteArray sprite = kMng + mngHeader(100, 100) + frameChunk(0) + chunk("DEFI", be16(5)) + grey3000
                              + chunk("DEFI", be16(2)) + greyPictureChunks(QSize(20, 20)) + magnifyChunk(1, 3, 2)
                              + chunk("MEND", {});
    const struct {
        const char *name;
        std::function<bool(const QString &)> make;
        QSize part;
        QString beside = {}; // the file the MNG lies beside as its thumbnail, previewed in its place
        QString own = {};    // that file's own notice
    } cases[] = {
        {"frame 44000.png", [](const QString &p) { return makeHugeFrameMng(p, QSize(100, 100), QSize(44000, 44000)); },
         QSize(44000, 44000)},
        {"frame 30000.jpg", [](const QString &p) { return makeHugeFrameMng(p, QSize(100, 100), QSize(30000, 30000)); },
         QSize(30000, 30000)},
        {"solid object.png", [&](const QString &p) { return testsupport::writeFile(p, solid); }, QSize(30000, 30000)},
        {"magnified.png", [](const QString &p) { return makeHugeFrameMng(p, QSize(100, 100), QSize(100, 100), 340); },
         QSize(34000, 34000)},
        // Each within the bound, but 60 of them kept at once.
        {"objects kept.png", [](const QString &p) { return testsupport::writeFile(p, pictureparts::mngOfSolidObjects(60, 3000, true)); },
         QSize(3000, 3000)},
        {"one frame of 400 pictures.png", [&](const QString &p) { return testsupport::writeFile(p, oneFrame); },
         QSize(3000, 3000)},
        // Sizes whose bytes go beyond what a qint64 holds.
        {"0x60000000.png", [&](const QString &p) { return testsupport::writeFile(p, solidOf(0x60000000)); },
         QSize(0x60000000, 0x60000000)},
        {"0x7fffffff.png", [&](const QString &p) { return testsupport::writeFile(p, solidOf(0x7fffffff)); },
         QSize(0x7fffffff, 0x7fffffff)},
        // Within the bound: shown.
        {"frame 2000.png", [](const QString &p) { return makeHugeFrameMng(p, QSize(100, 100), QSize(2000, 2000)); }, QSize()},
        {"sprite magnified.png", [&](const QString &p) { return testsupport::writeFile(p, sprite); }, QSize()},
        {"cut 'x'.jpg.thumb.jpg", [](const QString &p) { return makeHugeFrameMng(p, QSize(100, 100), QSize(44000, 44000)); },
         QSize(44000, 44000), cut, App::ltPictureUnreadable()},
        {"raw.cr2.thumb.jpg", [](const QString &p) { return makeHugeFrameMng(p, QSize(100, 100), QSize(30000, 30000)); },
         QSize(30000, 30000), raw, App::ltRawNoThumbnail()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = files.file(QString::fromLatin1(c.name));
        ASSERT_TRUE(c.make(path));
        tools.rawTool = c.beside.isEmpty() ? QString() : QStandardPaths::findExecutable(QStringLiteral("simple_dcraw"));
        const Thumbnail thumbnail = still(c.beside.isEmpty() ? path : c.beside);
        if (!c.beside.isEmpty()) {
            EXPECT_TRUE(thumbnail.picture.isNull());
            EXPECT_EQ(thumbnail.noticeText.toStdString(),
                      App::ltPictureSideThumbnailTooLarge()
                          .arg(c.own, QString::fromLatin1(c.name), QString::number(c.part.width()),
                               QString::number(c.part.height()))
                          .toStdString());
        } else if (c.part.isValid()) {
            EXPECT_TRUE(thumbnail.picture.isNull());
            EXPECT_EQ(thumbnail.noticeText, App::ltPictureTooLarge().arg(c.part.width()).arg(c.part.height()));
        } else {
            EXPECT_EQ(thumbnail.picture.size(), QSize(100, 100));
            EXPECT_EQ(thumbnail.notice, ToolNotice::None);
        }
        QFile::remove(path);
    }
}

// A read that is told to stop ends with its decoder, without a picture, and the notice
// says why.
TEST_F(HugePicture, StoppedReadEndsWithoutAPictureAndSaysWhy)
{
    const QString path = files.file(QStringLiteral("plan.png"));
    ASSERT_TRUE(makeHugePng(path, QSize(30000, 30000), Qt::gray, false));
    QWidget window;
    window.show();
    const InteractiveRuns runs({&window});
    QTimer::singleShot(50, &window, &QWidget::close);
    const PreviewPicture picture = decodePictureAside(path, runs, 600000);
    EXPECT_TRUE(picture.image.isNull());
    EXPECT_TRUE(picture.stopped);
    EXPECT_TRUE(picture.tooLargeFormat.isEmpty()) << "no tool is asked after a stop";
    EXPECT_TRUE(QDir(temp.path()).isEmpty()) << "nothing is left in the private folder";

    Thumbnail result;
    setStillNotice(result, picture, tools, previewedFileOf(path));
    EXPECT_EQ(result.notice, ToolNotice::Picture);
    EXPECT_EQ(result.noticeText, App::ltPictureReadTooLong());
}

// Which notice a still picture without a picture gets: the cause that stopped it, and a
// missing tool only for a file that needs it.
TEST(StillNotice, SaysWhyThePictureIsNotShown)
{
    testsupport::resetApplication();
    PreviewPicture tooLarge;
    tooLarge.tooLargeFormat = "tiff";
    tooLarge.size = QSize(20000, 30000);
    PreviewPicture ffmpegReducesIt = tooLarge; // 240 megapixels
    ffmpegReducesIt.size = QSize(15000, 16000);
    PreviewPicture stopped;
    stopped.stopped = true;
    const PreviewPicture unread;
    PreviewPicture damaged;
    damaged.unreadable = true;
    PreviewPicture ffmpegOnly;
    ffmpegOnly.needsFfmpeg = true;
    PreviewPicture notRaw;
    notRaw.rawToolRefused = true;
    const QString denied = QStringLiteral("Permission denied");
    const PreviewedFile picture{false, {}, NamedKind::Picture}, raw{false, {}, NamedKind::Raw},
        other{false, {}, NamedKind::Other}, empty{true, {}, NamedKind::Picture},
        deniedPicture{false, denied, NamedKind::Picture}, deniedRaw{false, denied, NamedKind::Raw};
    const QString large = App::ltPictureTooLarge().arg(20000).arg(30000);
    const QString largeNoFfmpeg = App::ltPictureTooLargeNoFfmpeg().arg(15000).arg(16000);
    const QString cannotBeRead = App::ltFileCannotBeRead().arg(denied);
    const struct { const char *name; PreviewPicture picture; PreviewedFile file; bool ffmpeg, rawTool; ToolNotice notice; QString text; } cases[] = {
        {"too large, ffmpeg could not reduce it", tooLarge, picture, true, true, ToolNotice::Picture, large},
        {"too large, no ffmpeg", ffmpegReducesIt, picture, false, false, ToolNotice::Picture, largeNoFfmpeg},
        {"beyond what ffmpeg reads, no ffmpeg", tooLarge, picture, false, false, ToolNotice::Picture, large},
        {"stopped", stopped, empty, true, false, ToolNotice::Picture, App::ltPictureReadTooLong()},
        {"empty, no tools", unread, empty, false, false, ToolNotice::Picture, App::ltPictureEmpty()},
        {"empty raw photo, no raw tool", unread, {true, {}, NamedKind::Raw}, true, false, ToolNotice::Picture, App::ltPictureEmpty()},
        {"empty and may not be read", unread, {true, denied, NamedKind::Picture}, true, false, ToolNotice::Picture, App::ltPictureEmpty()},
        {"may not be read, taken for another kind", unread, deniedPicture, true, false, ToolNotice::Picture, cannotBeRead},
        {"may not be read, only ffmpeg reads it", ffmpegOnly, deniedPicture, false, false, ToolNotice::Picture, cannotBeRead},
        {"raw photo that may not be read, no raw tool", unread, deniedRaw, true, false, ToolNotice::Picture, cannotBeRead},
        {"raw photo that may not be read, refused by the raw tool", notRaw, deniedRaw, true, true, ToolNotice::Picture, cannotBeRead},
        {"not of its kind, no raw tool", unread, picture, true, false, ToolNotice::Picture, App::ltPictureNotOfItsKind()},
        {"damaged, no raw tool", damaged, picture, true, false, ToolNotice::Picture, App::ltPictureUnreadable()},
        {"damaged with a raw tool", damaged, picture, true, true, ToolNotice::Picture, App::ltPictureUnreadable()},
        {"only ffmpeg reads it, none", ffmpegOnly, picture, false, false, ToolNotice::Picture, App::ltPictureNeedsFfmpeg()},
        {"raw photo, no raw tool", damaged, raw, true, false, ToolNotice::NoRawTool, {}},
        {"raw photo the raw tool took no thumbnail from", unread, raw, true, true, ToolNotice::Picture, App::ltRawNoThumbnail()},
        {"no raw photo the raw tool reads", notRaw, raw, true, true, ToolNotice::Picture, App::ltRawNotRead()},
        {"a kind not pictured here", unread, other, true, false, ToolNotice::Picture, App::ltPictureKindNotShown()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ThumbnailTools tools;
        tools.ffmpeg = c.ffmpeg ? QStringLiteral("/usr/bin/ffmpeg") : QString();
        tools.rawTool = c.rawTool ? QStringLiteral("/usr/bin/dcraw") : QString();
        Thumbnail result;
        setStillNotice(result, c.picture, tools, c.file);
        EXPECT_EQ(result.notice, c.notice);
        EXPECT_EQ(result.noticeText, c.text);
    }
    EXPECT_TRUE(large.contains(QStringLiteral("20000 x 30000"))) << large.toStdString();
    EXPECT_EQ(cannotBeRead, QStringLiteral("This file cannot be read: Permission denied."));
}

// Which notice a video without a frame gets, from what ffmpeg said: a file that holds
// nothing or may not be read is judged before ffmpeg is asked.
TEST(VideoNotice, SaysWhyNoFrameIsShown)
{
    testsupport::resetApplication();
    const QString longLine = QStringLiteral("x").repeated(400);
    const struct { const char *name; QString said, text; } cases[] = {
        {"invalid data", "clip.mp4: Invalid data found when processing input\n", App::ltVideoUnreadable()},
        {"a broken header",
         "[mov,mp4,m4a,3gp,3g2,mj2 @ 0x1] stream 0, missing mandatory atoms, broken header\n"
         "Cannot determine format of input stream 0:0 after EOF\nError marking filters as finished\n",
         App::ltVideoUnreadable()},
        {"sound only", "Output file #0 does not contain any stream\n", App::ltVideoNoPicture()},
        {"another failure, in ffmpeg's words", "Decoder (codec av1) not found for input stream #0:0\nConversion failed!\n",
         App::ltVideoNoFrameSaid().arg("Conversion failed!")},
        {"a long last line, cut", "first\n" + longLine, App::ltVideoNoFrameSaid().arg(longLine.left(300) + QChar(0x2026))},
        {"nothing said", "  \n", App::ltVideoNoFrame()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Thumbnail result;
        setVideoNotice(result, c.said);
        EXPECT_EQ(result.notice, ToolNotice::Picture);
        EXPECT_EQ(result.noticeText, c.text);
    }

    Thumbnail result;
    EXPECT_FALSE(setFileNotice(result, {false, {}, NamedKind::Other}));
    EXPECT_EQ(result.notice, ToolNotice::None);
    EXPECT_TRUE(setFileNotice(result, {true, {}, NamedKind::Other}));
    EXPECT_EQ(result.noticeText, App::ltPictureEmpty());
    EXPECT_TRUE(setFileNotice(result, {false, QStringLiteral("Permission denied"), NamedKind::Other}));
    EXPECT_EQ(result.noticeText, App::ltFileCannotBeRead().arg(QStringLiteral("Permission denied")));
}

} // namespace
