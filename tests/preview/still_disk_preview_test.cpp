// A preview while the disk that holds the private folder writes nothing at all (see
// frozen_disk.h): a photo's preview shows its picture while the disk stands still, and what a
// preview's tool left there is removed once it moves again, without the window waiting for it.
#include "../platform/frozen_disk.h"
#include "child_preview.h"
#include "platform/background_removal.h"
#include "preview/win_drawer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <gtest/gtest.h>


namespace {
constexpr char kImageVariable[] = "TRV_STILL_DISK_IMAGE";
}

TEST(StillDiskPreview, TheWindowNeverWaitsForTheDisk)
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
    const QString photo = files.file(QStringLiteral("harbour.jpg"));
    ASSERT_TRUE(testsupport::makeJpeg(photo, 64, 48));

    // The private folder on the disk (only its owner may enter it, or the program takes
    // another), and the program's own folder in it, made by a first preview as the program
    // starts; its decoder then waits.
    const QString privateFolder = disk + QStringLiteral("/private");
    ASSERT_TRUE(QDir().mkpath(privateFolder));
    ASSERT_TRUE(QFile::setPermissions(privateFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    startForPreviews(privateFolder);
    winDrawer *first = previewListedFile(photo);
    ASSERT_NE(first, nullptr);
    first->close();
    ASSERT_FALSE(QDir(privateFolder).entryList({QStringLiteral("trv-work-*")}, QDir::Dirs).isEmpty());
    const QString left = privateFolder + QStringLiteral("/trv-left by a tool.jpg");
    ASSERT_TRUE(testsupport::writeFile(left, "frame"));

    {
        SCOPED_TRACE("a photo's preview");
        testsupport::FrozenDisk frozen(disk);
        ASSERT_TRUE(frozen.frozen()) << qt_error_string(errno).toStdString();
        winDrawer *d = previewListedFile(photo);
        const QByteArray waitedIn = frozen.windowWaitedIn();
        EXPECT_TRUE(waitedIn.isEmpty()) << "the window waited for the disk in " << waitedIn.toStdString();
        ASSERT_NE(d, nullptr);
        EXPECT_FALSE(d->ImageWell1()->pixmap().isNull()) << "the picture is shown";
        d->close();
    }
    {
        SCOPED_TRACE("removing what a tool left");
        testsupport::FrozenDisk frozen(disk);
        ASSERT_TRUE(frozen.frozen());
        removeInBackground(left);
        QApplication::processEvents();
        const QByteArray waitedIn = frozen.windowWaitedIn();
        EXPECT_TRUE(waitedIn.isEmpty()) << "the window waited for the disk in " << waitedIn.toStdString();
        finishBackgroundRemovals();
        EXPECT_FALSE(QFile::exists(left));
    }
    testsupport::resetApplication();
}
