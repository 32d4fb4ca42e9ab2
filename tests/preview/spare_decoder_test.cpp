// The decoder started ahead of need: a preview takes it, a new one waits for the next, one
// that died is replaced, and none is left once its preview closes or the program quits.
#include "huge_pictures.h"
#include "platform/process_stop.h"
#include "platform/test_seams.h"
#include "preview/picture_decoder.h"
#include "preview/picture_report.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Waits until the spare decoder has loaded what it loads and sleeps, blocked on its input:
// a spare that spun would never get there.
bool spareWaitsAsleep(qint64 pid)
{
    const QDeadlineTimer bound(30000);
    while (!bound.hasExpired()) {
        QFile wchan(QStringLiteral("/proc/%1/wchan").arg(pid));
        const QByteArray waitsIn = wchan.open(QIODevice::ReadOnly) ? wchan.readAll() : QByteArray();
        if (testsupport::processState(pid) == 'S' && waitsIn.contains("pipe_read"))
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return false;
}

// Whether the standard output of process `pid` is a file in memory: what the decoder writes
// there is never held up by a busy disk, and no folder ever names it.
bool writesToMemory(qint64 pid)
{
    const QString output = QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/1").arg(pid));
    return output.startsWith(QLatin1String("/memfd:"));
}

// Waits until every process of `group` has ended.
bool groupEnds(qint64 group)
{
    const QDeadlineTimer bound(30000);
    while (processGroupAlive(group)) {
        if (bound.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class SpareDecoder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(testsupport::makeJpeg(photo, 64, 48)); }
    void TearDown() override { endSpareDecoder(); }

    testsupport::TempDir files;
    // Every character a name may hold that a line of text could take for something else.
    const QString photo = files.file(QStringLiteral("photo $(x) `y` 'q' \"é\"\nline two.jpg"));
};

// The waiting spare decodes the next picture, and the next spare is waiting already.
TEST_F(SpareDecoder, ServesTheNextPictureAndANewOneWaits)
{
    prepareSpareDecoder();
    const qint64 first = spareDecoderProcessId();
    ASSERT_GT(first, 0);
    ASSERT_TRUE(spareWaitsAsleep(first));

    for (int preview = 0; preview < 2; ++preview) {
        SCOPED_TRACE(preview);
        const qint64 taken = spareDecoderProcessId();
        ASSERT_GT(taken, 0);
        const PreviewPicture picture = decodePictureAside(photo, InteractiveRuns(), 30000);
        EXPECT_EQ(picture.size, QSize(64, 48));
        EXPECT_EQ(picture.image.size(), QSize(64, 48));
        EXPECT_TRUE(groupEnds(taken)) << "one picture per process";
        const qint64 next = spareDecoderProcessId();
        ASSERT_GT(next, 0);
        EXPECT_NE(next, taken);
        EXPECT_TRUE(spareWaitsAsleep(next));
    }
    // The waiting spare's report goes to memory, never to a disk.
    EXPECT_TRUE(writesToMemory(spareDecoderProcessId()));
}

// A decoder started for its picture (no spare fits, as with a stand-in) writes its report to
// memory too, and the picture comes of it.
TEST_F(SpareDecoder, ADecoderStartedForItsPictureWritesToMemoryToo)
{
    testsupport::TempDir bin;
    const QString output = bin.file(QStringLiteral("output"));
    const QString standIn = bin.file(QStringLiteral("decoder"));
    ASSERT_TRUE(testsupport::writeShellScript(
        standIn, QStringLiteral("said=$(readlink /proc/$$/fd/1)\necho \"$said\" > '%1'\nexec '%2' \"$1\"\n").arg(output, pictureDecoderProgram())));
    setPictureDecoderForTesting(standIn);
    const PreviewPicture picture = decodePictureAside(photo, InteractiveRuns(), 30000);
    setPictureDecoderForTesting({});
    EXPECT_EQ(picture.image.size(), QSize(64, 48));
    QFile said(output);
    ASSERT_TRUE(said.open(QIODevice::ReadOnly));
    const QByteArray target = said.readAll();
    EXPECT_TRUE(target.startsWith("/memfd:")) << target.toStdString();
}

// A spare that cannot take its picture is replaced, and the picture still comes from a
// decoder started for it: one killed while it waited is not handed the picture, and one held
// stopped (SIGSTOP), which never says it took it, is given up within a few seconds and
// stopped as a group, well before the run's time limit. A spare reaped before it is given
// up is never signalled by its id, which may be someone else's by then.
TEST_F(SpareDecoder, ASpareThatCannotTakeThePictureIsReplacedAndThePictureStillComes)
{
    for (const int signal : {SIGKILL, SIGSTOP}) {
        SCOPED_TRACE(signal == SIGKILL ? "killed while it waited" : "held stopped");
        prepareSpareDecoder();
        const qint64 lost = spareDecoderProcessId();
        ASSERT_GT(lost, 0);
        ASSERT_TRUE(spareWaitsAsleep(lost));
        ASSERT_EQ(::kill(pid_t(lost), signal), 0);
        if (signal == SIGKILL) {
            ASSERT_TRUE(groupEnds(lost));
        }
        seams::setRecordSignals(true);
        const PreviewPicture picture = decodePictureAside(photo, InteractiveRuns(), 30000);
        const QList<seams::SentSignal> sent = seams::signalsSent();
        seams::resetAll();
        EXPECT_EQ(picture.image.size(), QSize(64, 48));
        EXPECT_TRUE(groupEnds(lost));
        for (const seams::SentSignal &s : sent) {
            EXPECT_FALSE(s.group == lost && signal == SIGKILL && s.route == seams::SignalRoute::GroupId)
                << "signal " << s.signal << " by the id of a spare reaped before";
        }
        const qint64 next = spareDecoderProcessId();
        ASSERT_GT(next, 0);
        EXPECT_NE(next, lost);
        EXPECT_TRUE(spareWaitsAsleep(next));
        endSpareDecoder();
    }
}

// Closing the preview stops the taken decoder at its work; quitting ends the spare as a group.
TEST_F(SpareDecoder, NoneOutlivesItsPreviewOrTheProgram)
{
    const QString plan = files.file(QStringLiteral("plan.png"));
    ASSERT_TRUE(makeHugePng(plan, QSize(30000, 30000), Qt::gray, false));
    prepareSpareDecoder();
    const qint64 taken = spareDecoderProcessId();
    ASSERT_GT(taken, 0);
    ASSERT_TRUE(spareWaitsAsleep(taken));

    QWidget preview;
    preview.show();
    const InteractiveRuns runs({&preview});
    // Closed once the spare has its picture and is at work on it.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (testsupport::processState(taken) == 'R' || spareDecoderProcessId() != taken)
            preview.close();
    });
    closer.start(5);
    const PreviewPicture picture = decodePictureAside(plan, runs, 600000);
    closer.stop();
    EXPECT_TRUE(picture.stopped);
    EXPECT_FALSE(processGroupAlive(taken)) << "the taken decoder ended with its preview";

    const qint64 spare = spareDecoderProcessId();
    ASSERT_GT(spare, 0);
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    EXPECT_FALSE(processGroupAlive(spare)) << "Quit ends the spare";
    EXPECT_EQ(spareDecoderProcessId(), 0);
}

// The request line takes any path whole, and nothing that is not one line.
TEST(DecoderRequest, CarriesAnyPathOnOneLine)
{
    for (const QString &path : {QStringLiteral("/a b/$(x) `y` 'q'\n\"é\".jpg"), QStringLiteral("/%41%\r.png")}) {
        const QByteArray line = encodedDecoderRequest(path);
        EXPECT_EQ(line.count('\n'), 1);
        EXPECT_TRUE(line.endsWith('\n'));
        EXPECT_EQ(decodedDecoderRequest(line), path);
    }
    EXPECT_TRUE(decodedDecoderRequest("\n").isEmpty());
    EXPECT_TRUE(decodedDecoderRequest("/a\n/b\n").isEmpty());
}

} // namespace
