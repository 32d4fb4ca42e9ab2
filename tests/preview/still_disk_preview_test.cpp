// A preview while the disk that holds the private folder writes nothing at all: the file
// system is frozen, as a disk that another program keeps busy holds each write for a while,
// only without end. The window's thread must never be the one that waits for it: a photo's
// preview shows its picture while the disk stands still, and what a preview's tool left there
// is removed once it moves again, without the window waiting for that. The disk is an ext4
// image of the test's own, mounted in a mount namespace of the child's own (so root only).
#include "child_preview.h"
#include "platform/background_removal.h"
#include "preview/win_drawer.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr char kImageVariable[] = "TRV_STILL_DISK_IMAGE";

// What the window's thread is waiting in when the kernel holds it for a frozen file system;
// empty while it is not.
QByteArray waitForFrozenDisk(pid_t thread)
{
    QFile wchan(QStringLiteral("/proc/self/task/%1/wchan").arg(thread));
    const QByteArray in = wchan.open(QIODevice::ReadOnly) ? wchan.readAll() : QByteArray();
    return in.contains("percpu_rwsem") ? in : QByteArray();
}

// The disk at `folder`, frozen until the object ends or thaw() is called. While it is frozen, a
// watcher looks at the window's thread: the moment that thread waits for the disk, it is noted
// and the disk thaws, so that nothing waits without end.
class FrozenDisk {
public:
    explicit FrozenDisk(const QString &folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
          m_window(::getpid())
    {
        m_frozen = m_fd >= 0 && ::ioctl(m_fd, FIFREEZE, 0) == 0;
        if (m_frozen)
            m_watcher = std::thread([this] { watch(); });
    }
    ~FrozenDisk()
    {
        thaw();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool frozen() const { return m_frozen; }
    // What the window's thread waited in; empty when it never waited for the disk.
    QByteArray windowWaitedIn()
    {
        thaw();
        return m_waitedIn;
    }

private:
    void watch()
    {
        while (!m_done) {
            const QByteArray waits = waitForFrozenDisk(m_window);
            if (!waits.isEmpty()) {
                m_waitedIn = waits;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::ioctl(m_fd, FITHAW, 0);
    }
    void thaw()
    {
        m_done = true;
        if (m_watcher.joinable())
            m_watcher.join();
    }

    int m_fd;
    pid_t m_window;
    bool m_frozen = false;
    std::atomic<bool> m_done = false;
    QByteArray m_waitedIn;
    std::thread m_watcher;
};

} // namespace

TEST(StillDiskPreview, TheWindowNeverWaitsForTheDisk)
{
    if (!qEnvironmentVariableIsSet(kImageVariable)) {
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a disk image needs root";
        testsupport::TempDir dir;
        const QString image = dir.file(QStringLiteral("disk.img"));
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(64 << 20));
        file.close();
        QProcess format;
        format.start(QStringLiteral("mke2fs"), {"-q", "-F", "-t", "ext4", image});
        if (!format.waitForFinished(60000) || format.exitCode() != 0)
            GTEST_SKIP() << "no mke2fs to make an ext4 image";
        const testsupport::TestAgainRun child = testsupport::runTestAgain(
            {.variable = kImageVariable, .value = image, .as = testsupport::TestAgain::As::OwnMountNamespace});
        if (!child.output.contains(QLatin1String("[ RUN      ]")) || child.output.contains(QLatin1String("no loop device")))
            GTEST_SKIP() << "no mount namespace or loop device of our own: " << child.output.toStdString();
        EXPECT_TRUE(child.passed()) << child.output.toStdString();
        return;
    }
    testsupport::TempDir dir, files;
    const QString disk = dir.file(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkpath(disk));
    QProcess mount;
    mount.start(QStringLiteral("mount"), {"-o", "loop", qEnvironmentVariable(kImageVariable), disk});
    if (!mount.waitForFinished(60000) || mount.exitCode() != 0)
        GTEST_SKIP() << "no loop device: " << mount.readAllStandardError().toStdString();
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH); });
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
        FrozenDisk frozen(disk);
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
        FrozenDisk frozen(disk);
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
