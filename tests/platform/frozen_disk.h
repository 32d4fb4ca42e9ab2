#pragma once
// A disk that writes nothing at all, for tests of what the window's thread waits for: an ext4
// image of the test's own, mounted in a mount namespace of the child's own (so root only), and
// frozen, as a disk that another program keeps busy holds each write for a while, only without
// end. While it is frozen, a watcher looks at the window's thread: the moment that thread waits
// for the disk, it is noted and the disk thaws, so that nothing waits without end.

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <linux/fs.h>
#include <optional>
#include <sys/mount.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

// An ext4 image of 64 MiB at `image`; false when there is no mke2fs to make one.
inline bool makeExt4Image(const QString &image)
{
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(64 << 20))
        return false;
    file.close();
    QProcess format;
    format.start(QStringLiteral("mke2fs"), {"-q", "-F", "-t", "ext4", image});
    return format.waitForFinished(60000) && format.exitStatus() == QProcess::NormalExit && format.exitCode() == 0;
}

// The test run again in a mount namespace of its own, with the path of an ext4 image made for
// it in the environment variable `variable`; `skipped` says why it could not be (not root, no
// mke2fs, no such namespace or no loop device), and is empty when `child` ran.
struct DiskImageRun {
    std::string skipped;
    TestAgainRun child;
};
inline DiskImageRun runAgainWithDiskImage(const char *variable)
{
    if (::geteuid() != 0)
        return {"mounting a disk image needs root", {}};
    const TempDir dir;
    const QString image = dir.file(QStringLiteral("disk.img"));
    if (!makeExt4Image(image))
        return {"no mke2fs to make an ext4 image", {}};
    TestAgainRun child = runTestAgain({.variable = variable, .value = image, .as = TestAgain::As::OwnMountNamespace});
    if (!child.output.contains(QLatin1String("[ RUN      ]")) || child.output.contains(QLatin1String("no loop device")))
        return {"no mount namespace or loop device of our own: " + child.output.toStdString(), child};
    return {{}, child};
}

// In the test run again: the image that `variable` names mounted at the folder `disk` (made
// here) through a loop device; empty when done, otherwise what the system said, which holds
// "no loop device".
inline QString mountImageAt(const char *variable, const QString &disk)
{
    if (!QDir().mkpath(disk))
        return QStringLiteral("no folder to mount at: ") + disk;
    QProcess mount;
    mount.start(QStringLiteral("mount"), {"-o", "loop", qEnvironmentVariable(variable), disk});
    if (!mount.waitForFinished(60000) || mount.exitCode() != 0)
        return QStringLiteral("no loop device: ") + QString::fromLocal8Bit(mount.readAllStandardError());
    return {};
}

// A still-disk test's start. In the test's first run, the test run again on a disk image of
// its own (see runAgainWithDiskImage), whose outcome `runAgain()` gives; in that run, the image
// mounted at the folder `disk` until the object ends. `skipped()` says why neither can be.
class DiskImage {
public:
    DiskImage(const char *variable, const QString &disk) : m_disk(disk)
    {
        if (!qEnvironmentVariableIsSet(variable)) {
            DiskImageRun run = runAgainWithDiskImage(variable);
            m_skipped = run.skipped;
            if (m_skipped.empty())
                m_runAgain = run.child;
            return;
        }
        const QString notMounted = mountImageAt(variable, disk);
        m_skipped = notMounted.toStdString();
        m_mounted = notMounted.isEmpty();
    }
    ~DiskImage()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_disk).constData(), MNT_DETACH);
    }
    DiskImage(const DiskImage &) = delete;
    DiskImage &operator=(const DiskImage &) = delete;

    const std::string &skipped() const { return m_skipped; }
    const std::optional<TestAgainRun> &runAgain() const { return m_runAgain; }

private:
    QString m_disk;
    std::string m_skipped;
    std::optional<TestAgainRun> m_runAgain;
    bool m_mounted = false;
};

// The disk that holds `folder`, frozen until the object ends or windowWaitedIn() is asked.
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
    FrozenDisk(const FrozenDisk &) = delete;
    FrozenDisk &operator=(const FrozenDisk &) = delete;

    bool frozen() const { return m_frozen; }
    // Thaws the disk; what the window's thread waited in, empty when it never waited for it.
    QByteArray windowWaitedIn()
    {
        thaw();
        return m_waitedIn;
    }

private:
    // What the window's thread waits in when the kernel holds it for a frozen file system;
    // empty while it does not.
    QByteArray windowWaitsNow() const
    {
        QFile wchan(QStringLiteral("/proc/self/task/%1/wchan").arg(m_window));
        const QByteArray in = wchan.open(QIODevice::ReadOnly) ? wchan.readAll() : QByteArray();
        return in.contains("percpu_rwsem") ? in : QByteArray();
    }
    void watch()
    {
        while (!m_done) {
            const QByteArray waits = windowWaitsNow();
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

} // namespace testsupport
