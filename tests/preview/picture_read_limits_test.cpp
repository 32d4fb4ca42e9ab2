// Picture reads that do not end by themselves, and the decoder's report as the program takes
// it: a decoder past its time limit is stopped whole and the preview says why; a report that
// is not whole is no picture.
#include "app/app.h"
#include "platform/process_stop.h"
#include "platform/tool_memory.h"
#include "platform/background_removal.h"
#include "preview/picture_decoder.h"
#include "preview/picture_report.h"
#include "preview/thumbnail_sources.h"
#include "huge_pictures.h"
#include "test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/syscall.h>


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

// The memory of the process `pid` as /proc gives it under `field` (its data, "VmData:", or
// its address space, "VmSize:"), in KB; 0 when unknown.
qint64 statusKb(qint64 pid, const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// `text` with its %1 (and its %2 as anything, such as the system's own words), as `notice`?
bool saysWithAnyCause(const QString &notice, const QString &text, const QString &first)
{
    const QStringList parts = text.arg(first, QStringLiteral("\x01")).split(QChar(1));
    return parts.size() == 2 && notice.size() > parts[0].size() + parts[1].size() && notice.startsWith(parts[0])
           && notice.endsWith(parts[1]);
}

// Whether the process `pid` waits in a read of its standard input (a spare decoder that has
// loaded its readers and waits for its request).
bool readsItsInput(qint64 pid)
{
    QFile call(QStringLiteral("/proc/%1/syscall").arg(pid));
    if (!call.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> fields = call.readAll().split(' ');
    return fields.size() > 1 && fields.at(0) == QByteArray::number(SYS_read) && fields.at(1) == "0x0";
}

// A decoder that fails, whatever the file: the preview of a valid picture names the
// decoder's own failure and never blames the file. One that never ends (and leaves a
// helper of its own spinning too) is stopped whole at its time limit; one that cannot be
// started, is ended by a signal (a crash, the system's out-of-memory killer), ends without
// its report, or runs out of memory inside a picture library says so, naming the bound it
// ran under (a data or address-space limit lower than the decoder's own). A video's frame
// that ffmpeg made but the decoder did not read says so too, not that ffmpeg made none.
TEST_F(PictureReadLimits, AFailingDecoderSaysItsOwnCause)
{
    testsupport::TempDir bin;
    const QString pids = bin.file(QStringLiteral("pids"));
    // Decoded whole (no reduction, 50 MB, within what is decoded whole here), which a decoder
    // given 24 MB beyond its own start cannot allocate: the picture library's allocation
    // fails, and no C++ exception comes of it.
    const QString tall = files.file(QStringLiteral("tall.jpg"));
    ASSERT_TRUE(testsupport::makeJpeg(tall, 1680, 7400));
    // The real decoder's data and address space once it has started, for bounds below the
    // picture's needs.
    prepareSpareDecoder();
    ASSERT_GT(spareDecoderProcessId(), 0);
    ASSERT_TRUE(QTest::qWaitFor([] { return readsItsInput(spareDecoderProcessId()); }));
    const qint64 startedKb = statusKb(spareDecoderProcessId(), "VmData:"),
                 startedSpaceKb = statusKb(spareDecoderProcessId(), "VmSize:");
    ASSERT_GT(startedKb, 0);
    ASSERT_GT(startedSpaceKb, 0);
    endSpareDecoder();
    const QString realDecoder = pictureDecoderProgram();
    // An MNG of one small frame, which the preview takes for a video: ffmpeg makes its frame.
    const QString mng = files.file(QStringLiteral("moving.mng"));
    ASSERT_TRUE(makeHugeFrameMng(mng, QSize(64, 48), QSize(64, 48)));
    const qint64 lowerKb = startedKb + 24 * 1024, lowerSpaceKb = startedSpaceKb + 24 * 1024;

    const QString notStarted = App::ltPictureDecoderNotStarted();
    const struct {
        const char *name;
        QString script; // empty: no decoder at all
        bool executable;
        QString picture;
        QString notice;          // %1 and any %2 for `notStarted`
        bool video = false;      // `picture` is previewed as a video, its frame made by ffmpeg
    } cases[] = {
        {"never ends", QStringLiteral("(while :; do :; done) &\necho $$ $! > '%1'\nwhile :; do :; done\n").arg(pids),
         true, picture, App::ltPictureReadTooLong()},
        {"missing", {}, true, picture, notStarted},
        {"not executable", QStringLiteral("exit 0\n"), false, picture, notStarted},
        {"crashes", QStringLiteral("kill -SEGV $$\n"), true, picture,
         App::ltPictureDecoderCrashed().arg(SIGSEGV).arg(QString::fromLocal8Bit(::strsignal(SIGSEGV)))},
        {"killed by the system", QStringLiteral("kill -KILL $$\n"), true, picture,
         App::ltPictureDecoderCrashed().arg(SIGKILL).arg(QString::fromLocal8Bit(::strsignal(SIGKILL)))},
        {"ends without its report", QStringLiteral("exit 1\n"), true, picture, App::ltPictureDecoderFailed().arg(1)},
        {"out of memory in a picture library",
         QStringLiteral("ulimit -d %1\nexec '%2' \"$@\"\n").arg(lowerKb).arg(realDecoder), true, tall,
         App::ltPictureTooMuchMemory().arg(lowerKb >> 10)},
        {"out of memory under an address-space limit",
         QStringLiteral("ulimit -v %1\nexec '%2' \"$@\"\n").arg(lowerSpaceKb).arg(realDecoder), true, tall,
         App::ltPictureTooMuchMemory().arg(lowerSpaceKb >> 10)},
        {"missing, for a video's frame", {}, true, mng, notStarted, true},
        {"crashes, for a video's frame", QStringLiteral("kill -SEGV $$\n"), true, mng,
         App::ltPictureDecoderCrashed().arg(SIGSEGV).arg(QString::fromLocal8Bit(::strsignal(SIGSEGV))), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString decoder = bin.file(QStringLiteral("decoder ") + QLatin1String(c.name));
        if (!c.script.isEmpty()) {
            ASSERT_TRUE(testsupport::writeShellScript(decoder, c.script));
            if (!c.executable) {
                ASSERT_TRUE(QFile::setPermissions(decoder, QFile::ReadOwner | QFile::WriteOwner));
            }
        }
        setPictureDecoderForTesting(decoder);
        testsupport::TempDir temp;
        ThumbnailTools tools;
        tools.tempFolder = temp.path() + QLatin1Char('/');
        tools.pictureReadMs = c.notice == App::ltPictureReadTooLong() ? 300 : 60000;
        if (c.video)
            tools.ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        const Thumbnail thumbnail = c.video ? videoThumbnail(c.picture, tools)
                                            : stillThumbnail(c.picture, tools, [](const QString &) {});
        EXPECT_TRUE(thumbnail.picture.isNull());
        EXPECT_EQ(thumbnail.notice, ToolNotice::Picture);
        if (c.notice == notStarted) {
            EXPECT_TRUE(saysWithAnyCause(thumbnail.noticeText, notStarted, decoder)) << thumbnail.noticeText.toStdString();
        } else {
            EXPECT_EQ(thumbnail.noticeText.toStdString(), c.notice.toStdString());
        }
        if (c.video) {
            QFile::remove(thumbnail.madeFile); // the frame, which the preview removes once shown
        }
        finishBackgroundRemovals();
        EXPECT_TRUE(QDir(temp.path()).isEmpty()) << "nothing is left in the private folder";
    }
    // The stuck script led its group, and its helper, in it, was stopped with it.
    const QStringList started = QString::fromLatin1(testsupport::contentOf(pids)).trimmed().split(QLatin1Char(' '));
    ASSERT_EQ(started.size(), 2);
    EXPECT_FALSE(processGroupAlive(started.at(0).toLongLong()));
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
    // A whole report, every pixel there, of a picture just larger than the decoder ever makes:
    // taking it would have the program hold what no decoder run hands back.
    const QSize beyond(8000, int(2 * kPreviewDecodePixels / 8000) + 1);
    QByteArray whole = report.left(at + 8 + 9); // then the alpha flag and the resolution
    whole.replace(at, 4, QByteArray::fromHex(QByteArray::number(beyond.width(), 16).rightJustified(8, '0')));
    whole.replace(at + 4, 4, QByteArray::fromHex(QByteArray::number(beyond.height(), 16).rightJustified(8, '0')));
    whole += QByteArray(qint64(beyond.width()) * beyond.height() * 4, '\x40');
    const struct { const char *name; QByteArray bytes; } refused[] = {
        {"cut short", report.chopped(1)},
        {"followed by more", report + "x"},
        {"a picture larger than the decoder makes", huge},
        {"a whole report of a picture larger than the decoder makes", whole},
        {"empty", {}},
    };
    for (const auto &c : refused)
        EXPECT_FALSE(read(c.bytes)) << c.name;
}

} // namespace
