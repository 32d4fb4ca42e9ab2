// Picture reads that do not end by themselves: one past its time limit is stopped and the
// preview says why; one stuck on its disk is let go, and the decoders' bound stays until
// it has ended.
#include "app/app.h"
#include "preview/picture_read_aside.h"
#include "preview/thumbnail_sources.h"
#include "test_support.h"

#include <QImageReader>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

// Waits on the worker until `until` holds.
void waitOnWorker(const std::function<bool()> &until)
{
    while (!until())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class PictureReadLimits : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::resetApplication();
        ASSERT_TRUE(testsupport::makeJpeg(picture, 64, 48));
    }
    void TearDown() override { setPictureReadHookForTesting({}); }

    testsupport::TempDir files;
    const QString picture = files.file(QStringLiteral("photo.jpg"));
};

// A read that goes on until it is stopped: the time limit stops it, and the preview's
// notice says the read took too long.
TEST_F(PictureReadLimits, ReadPastItsTimeLimitIsStoppedAndSaysWhy)
{
    setPictureReadHookForTesting([](const QString &, const std::atomic<bool> &stop) {
        waitOnWorker([&stop] { return stop.load(); });
    });
    testsupport::TempDir temp;
    ThumbnailTools tools;
    tools.tempFolder = temp.path() + QLatin1Char('/');
    tools.pictureReadMs = 1;
    const Thumbnail thumbnail = stillThumbnail(picture, tools, [](const QString &) {});
    EXPECT_TRUE(thumbnail.picture.isNull());
    EXPECT_EQ(thumbnail.notice, ToolNotice::Picture);
    EXPECT_EQ(thumbnail.noticeText, App::ltPictureReadTooLong());
}

// A read stuck past its stop is let go; the bound holds while it may still decode, also
// through a read made meanwhile, and the usual one is back once it ends.
TEST_F(PictureReadLimits, ReadLetGoKeepsTheBoundUntilItEnds)
{
    const int usual = QImageReader::allocationLimit();
    ASSERT_NE(usual, kPreviewAllocationLimitMiB);
    const QString stuck = files.file(QStringLiteral("on a hung disk.jpg"));
    ASSERT_TRUE(testsupport::makeJpeg(stuck));
    const auto release = std::make_shared<std::atomic<bool>>(false);
    const auto letOut = qScopeGuard([release] { *release = true; });
    setPictureReadHookForTesting([release, stuck](const QString &path, const std::atomic<bool> &) {
        if (path == stuck)
            waitOnWorker([&] { return release->load(); });
    });

    const PreviewPicture stopped = readPreviewPictureAside(stuck, 600000, 5, [] { return false; });
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(QImageReader::allocationLimit(), kPreviewAllocationLimitMiB);

    const PreviewPicture meanwhile = readPreviewPictureAside(picture, 600000, 5, [] { return true; });
    EXPECT_EQ(meanwhile.image.size(), QSize(64, 48));
    EXPECT_EQ(QImageReader::allocationLimit(), kPreviewAllocationLimitMiB) << "the read let go still runs";

    *release = true;
    EXPECT_TRUE(QTest::qWaitFor([usual] { return QImageReader::allocationLimit() == usual; }, 120000));
}

} // namespace
