// Picture reads that do not end by themselves, and the decoder's report as the program takes
// it: a decoder past its time limit is stopped whole and the preview says why; a report that
// is not whole is no picture.
#include "app/app.h"
#include "platform/process_stop.h"
#include "preview/picture_decoder.h"
#include "preview/picture_report.h"
#include "preview/thumbnail_sources.h"
#include "test_support.h"

#include <QBuffer>
#include <QDir>
#include <QTest>
#include <gtest/gtest.h>


namespace {

class PictureReadLimits : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::resetApplication();
        ASSERT_TRUE(testsupport::makeJpeg(picture, 64, 48));
    }
    void TearDown() override { setPictureDecoderForTesting({}); }

    testsupport::TempDir files;
    const QString picture = files.file(QStringLiteral("photo.jpg"));
};

// A decoder that never ends, and leaves a helper of its own spinning too: its time limit
// stops both, and the preview's notice says the read took too long.
TEST_F(PictureReadLimits, ReadPastItsTimeLimitIsStoppedWholeAndSaysWhy)
{
    testsupport::TempDir bin;
    const QString pids = bin.file(QStringLiteral("pids"));
    const QString decoder = bin.file(QStringLiteral("stuck decoder"));
    ASSERT_TRUE(testsupport::writeShellScript(
        decoder, QStringLiteral("(while :; do :; done) &\necho $$ $! > '%1'\nwhile :; do :; done\n").arg(pids)));
    setPictureDecoderForTesting(decoder);
    testsupport::TempDir temp;
    ThumbnailTools tools;
    tools.tempFolder = temp.path() + QLatin1Char('/');
    tools.pictureReadMs = 300;
    const Thumbnail thumbnail = stillThumbnail(picture, tools, [](const QString &) {});
    EXPECT_TRUE(thumbnail.picture.isNull());
    EXPECT_EQ(thumbnail.notice, ToolNotice::Picture);
    EXPECT_EQ(thumbnail.noticeText, App::ltPictureReadTooLong());
    // The script leads its group, and its helper is in it.
    const QStringList started = QString::fromLatin1(testsupport::contentOf(pids)).trimmed().split(QLatin1Char(' '));
    ASSERT_EQ(started.size(), 2);
    EXPECT_FALSE(processGroupAlive(started.at(0).toLongLong()));
    EXPECT_TRUE(QDir(temp.path()).isEmpty()) << "its report is removed";
}

// What the decoder reports comes back whole: the picture's pixels and resolution, its sizes,
// turn and findings. A report cut short, followed by anything, or claiming a picture larger
// than the decoder ever makes is no picture at all.
TEST(PictureReport, ComesBackWholeAndNothingElseIsTaken)
{
    PreviewPicture sent;
    sent.image = QImage(3, 2, QImage::Format_ARGB32);
    sent.image.fill(QColor(10, 20, 30, 128));
    sent.image.setPixelColor(2, 1, QColor(200, 100, 50));
    sent.image.setDotsPerMeterX(-5);
    sent.size = QSize(2, 3);
    sent.storedSize = QSize(30000, 20000);
    sent.tooLargeFormat = "tiff";
    sent.transformation = QImageIOHandler::TransformationRotate90;
    sent.unreadable = true;
    sent.kindNotShown = true;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(writeDecodedPicture(sent, buffer));
    const QByteArray report = buffer.data();

    auto read = [](QByteArray bytes) {
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        return readDecodedPicture(in);
    };
    const std::optional<PreviewPicture> got = read(report);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->image.size(), QSize(3, 2));
    EXPECT_EQ(got->image.pixelColor(2, 1), QColor(200, 100, 50));
    EXPECT_EQ(got->image.pixelColor(0, 0).alpha(), 128);
    EXPECT_EQ(got->image.dotsPerMeterX(), -5);
    EXPECT_EQ(got->size, sent.size);
    EXPECT_EQ(got->storedSize, sent.storedSize);
    EXPECT_EQ(got->tooLargeFormat, "tiff");
    EXPECT_EQ(got->transformation, sent.transformation);
    EXPECT_TRUE(got->unreadable);
    EXPECT_TRUE(got->kindNotShown);

    QByteArray huge = report;
    // The picture's width and height follow the header's fixed fields and the format name.
    const qsizetype at = report.indexOf("tiff") + 4;
    huge.replace(at, 8, QByteArray("\x00\x01\x00\x00\x00\x01\x00\x00", 8));
    const struct { const char *name; QByteArray bytes; } refused[] = {
        {"cut short", report.chopped(1)},
        {"followed by more", report + "x"},
        {"a picture larger than the decoder makes", huge},
        {"empty", {}},
    };
    for (const auto &c : refused)
        EXPECT_FALSE(read(c.bytes)) << c.name;
}

} // namespace
