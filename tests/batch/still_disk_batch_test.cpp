// What a batch removes while the disk that holds the private folder writes nothing at all (see
// frozen_disk.h): a safety copy done with, with its note, and the trial copies of a file. The
// window's thread never waits for that disk, and all of it is gone once the disk moves again.
#include "../platform/frozen_disk.h"
#include "batch/iptc_trial.h"
#include "batch/jpeg_run_trial.h"
#include "formats/jpeg_metadata_segments.h"
#include "platform/background_removal.h"
#include "platform/file_snapshot.h"
#include "platform/format_files.h"
#include "platform/private_temp.h"
#include "platform/process_runner.h"
#include "test_support.h"

#include <QStandardPaths>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {
constexpr char kImageVariable[] = "TRV_STILL_DISK_BATCH_IMAGE";
}

TEST(StillDiskBatch, TheWindowNeverWaitsForTheDiskToRemoveWhatTheBatchIsDoneWith)
{
    testsupport::TempDir dir, files;
    const QString disk = dir.file(QStringLiteral("disk"));
    const testsupport::DiskImage image(kImageVariable, disk);
    if (!image.skipped().empty())
        GTEST_SKIP() << image.skipped();
    if (const auto &run = image.runAgain()) {
        EXPECT_TRUE(run->passed()) << run->output.toStdString();
        return;
    }
    // The private folder on the disk; the photos on another, which goes on writing.
    const testsupport::EnvironmentScope tmpdir("TMPDIR", QFile::encodeName(disk));
    const QString privateFolder = privateTempFolderNow();
    ASSERT_TRUE(privateFolder.startsWith(disk)) << privateFolder.toStdString();
    const QString photo = files.file(QStringLiteral("harbour.jpg"));
    ASSERT_TRUE(testsupport::makeJpeg(photo));
    const QByteArray earlier = testsupport::contentOf(photo);

    {
        SCOPED_TRACE("a safety copy done with, put back");
        SnapshotFailure whyNot;
        std::unique_ptr<FileSnapshot> snapshot = FileSnapshot::take(photo, &whyNot);
        ASSERT_TRUE(snapshot) << whyNot.reason.toStdString();
        ASSERT_TRUE(testsupport::writeFile(photo, "converted"));
        snapshot->followChainTo(fileIdentityOf(photo));
        ASSERT_EQ(snapshot->restore().result, FileSnapshot::Restore::Done);
        testsupport::FrozenDisk frozen(disk);
        ASSERT_TRUE(frozen.frozen()) << qt_error_string(errno).toStdString();
        snapshot.reset();
        const QByteArray waitedIn = frozen.windowWaitedIn();
        EXPECT_TRUE(waitedIn.isEmpty()) << "the window waited for the disk in " << waitedIn.toStdString();
        finishBackgroundRemovals();
        EXPECT_TRUE(testsupport::filesUnder(privateFolder).isEmpty())
            << testsupport::filesUnder(privateFolder).join(' ').toStdString();
        EXPECT_EQ(testsupport::contentOf(photo), earlier);
    }
    // Each trial, the disk stopped once ExifTool has written the last copy, or read it back.
    const std::optional<JpegSegments> segments = readJpegSegments(photo);
    ASSERT_TRUE(segments);
    const QList<QStringList> runs = {{QStringLiteral("-keywords+=harbour"), QStringLiteral("--"), photo}};
    const struct {
        const char *name;
        std::function<void(const CopyWriter &)> trial;
    } trials[] = {
        {"the trial copies that measure a JPEG's segments",
         [&](const CopyWriter &write) { runsOnCopiesKeepBlocksWhole(photo, *segments, runs, write); }},
        {"the trial copies of IPTC that is not followed",
         [&](const CopyWriter &write) { iptcTrialProblem(photo, runs, {}, {}, write); }},
    };
    for (const auto &t : trials) {
        SCOPED_TRACE(t.name);
        std::optional<testsupport::FrozenDisk> frozen;
        QByteArray waitedIn;
        t.trial([&](const QStringList &arguments) {
            if (frozen)
                waitedIn += frozen->windowWaitedIn();
            frozen.reset();
            const ProcessResult result = runProgram(QStandardPaths::findExecutable(QStringLiteral("exiftool")), arguments);
            frozen.emplace(disk);
            return result;
        });
        ASSERT_TRUE(frozen && frozen->frozen());
        waitedIn += frozen->windowWaitedIn();
        EXPECT_TRUE(waitedIn.isEmpty()) << "the window waited for the disk in " << waitedIn.toStdString();
        finishBackgroundRemovals();
        EXPECT_TRUE(testsupport::filesUnder(privateFolder).isEmpty())
            << testsupport::filesUnder(privateFolder).join(' ').toStdString();
    }
}
