// The private temporary folder and the instance socket's folder are checked before each use:
// another user may take their names first, or swap a folder for a link meanwhile.
#include "mainwindow/temp_cleanup.h"
#include "platform/instance_channel.h"
#include "platform/instance_temp.h"
#include "platform/private_temp.h"
#include "later_start.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QScopeGuard>
#include <gtest/gtest.h>
#include <cerrno>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::contentOf;

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool giveToAnotherUser(const QString &path)
{
    return ::geteuid() == 0 && ::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
}

QString ownName() { return QStringLiteral("tarvelin-%1").arg(::getuid()); }

// Sets XDG_RUNTIME_DIR for the life of the object.
struct RuntimeDir : testsupport::EnvironmentScope {
    explicit RuntimeDir(const QString &path) : EnvironmentScope("XDG_RUNTIME_DIR", path.toUtf8()) {}
};

} // namespace

TEST(PrivateTempFolder, CleanUpRemovesOnlyLeftoversInTheCheckedFolder)
{
    testsupport::TempDir base;
    const QString folder = makePrivateTempFolder(base.path());
    ASSERT_EQ(folder, base.file(ownName()) + QLatin1Char('/'));
    EXPECT_EQ(modeOf(folder.chopped(1)), 0700u);

    testsupport::TempDir elsewhere;
    const QString kept = elsewhere.file(QStringLiteral("trv-kept.txt"));
    ASSERT_TRUE(testsupport::writeFile(kept, "keep"));
    ASSERT_TRUE(testsupport::writeFile(folder + QStringLiteral("trv-1.jpg"), "x"));
    ASSERT_TRUE(testsupport::writeFile(folder + QStringLiteral("trv-2 $(x).tiff"), "x"));
    ASSERT_TRUE(testsupport::writeFile(folder + QStringLiteral("other.jpg"), "x"));
    ASSERT_TRUE(QFile::link(kept, folder + QStringLiteral("trv-link")));
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder + QStringLiteral("trv-folder link")));
    // Left by an instance that ended early: removed whole.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("trv-work-left")));
    ASSERT_TRUE(testsupport::writeFile(folder + QStringLiteral("trv-work-left/trv-trial-1.jpg"), "x"));
    // A link inside is never followed: the file goes, the link and so the folder stay.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("trv-folder")));
    ASSERT_TRUE(testsupport::writeFile(folder + QStringLiteral("trv-folder/a.jpg"), "x"));
    ASSERT_TRUE(QFile::link(kept, folder + QStringLiteral("trv-folder/b")));
    // Held by an instance that runs (this one: its own clean-up leaves it whole too).
    QString held;
    const int heldFd = makeHeldFolder(folder, &held);
    ASSERT_GE(heldFd, 0);
    const auto release = qScopeGuard([heldFd] { ::close(heldFd); });
    ASSERT_TRUE(held.startsWith(folder + QStringLiteral("trv-work-"))) << held.toStdString();
    EXPECT_EQ(modeOf(held.chopped(1)), 0700u);
    ASSERT_TRUE(testsupport::writeFile(held + QStringLiteral("trv-trial-2.jpg"), "x"));

    EXPECT_EQ(removeLeftoverTempFiles(folder), 4);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
              QStringList({"other.jpg", "trv-folder", "trv-folder link", "trv-link", QDir(held).dirName()}));
    EXPECT_EQ(QDir(folder + QStringLiteral("trv-folder")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"b"});
    EXPECT_TRUE(QFileInfo::exists(held + QStringLiteral("trv-trial-2.jpg")));
    EXPECT_EQ(contentOf(kept), "keep");
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files), QStringList{"trv-kept.txt"});
    EXPECT_EQ(removeLeftoverTempFiles(QString()), 0);
}

TEST(PrivateTempFolder, AFolderSwappedForALinkIsNeitherCleanedNorUsed)
{
    testsupport::TempDir base;
    const QString folder = makePrivateTempFolder(base.path());
    ASSERT_FALSE(folder.isEmpty());

    // Another user removes the folder and puts a link to a folder of the victim's in its place.
    testsupport::TempDir victim;
    const QString prefs = victim.file(QStringLiteral("trv-prefs.ini"));
    ASSERT_TRUE(testsupport::writeFile(prefs, "[artist]\nAnn\n"));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QFile::link(victim.path(), folder.chopped(1)));

    EXPECT_FALSE(isPrivateFolder(folder));
    EXPECT_EQ(removeLeftoverTempFiles(folder), 0);
    EXPECT_EQ(contentOf(prefs), "[artist]\nAnn\n");

    // The next use takes a folder of its own, the same one every time.
    const QString now = privateTempFolderForUse(folder, base.path());
    EXPECT_EQ(now, base.file(ownName() + QStringLiteral("-1/")));
    EXPECT_TRUE(isPrivateFolder(now));
    EXPECT_EQ(privateTempFolderForUse(now, base.path()), now);
    EXPECT_EQ(makePrivateTempFolder(base.path()), now);
    EXPECT_EQ(QDir(victim.path()).entryList(QDir::Files), QStringList{"trv-prefs.ini"});
}

TEST(PrivateTempFolder, MissingFolderIsMadeAgainAndAWrongModeIsNotTrusted)
{
    testsupport::TempDir base;
    const QString folder = makePrivateTempFolder(base.path());
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_EQ(privateTempFolderForUse(folder, base.path()), folder);
    EXPECT_EQ(modeOf(folder.chopped(1)), 0700u);

    // Opened up (only this user can have done it): no longer trusted as it is...
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    ASSERT_TRUE(testsupport::writeFile(folder + QStringLiteral("trv-1.jpg"), "x"));
    EXPECT_FALSE(isPrivateFolder(folder));
    EXPECT_EQ(removeLeftoverTempFiles(folder), 0);
    // ...until it is closed again before it is used.
    EXPECT_EQ(privateTempFolderForUse(folder, base.path()), folder);
    EXPECT_EQ(modeOf(folder.chopped(1)), 0700u);
}

TEST(PrivateTempFolder, NamesTakenByAnotherUserAreSkippedTheSameWayEveryTime)
{
    testsupport::TempDir base;
    ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 01777), 0);
    ASSERT_TRUE(QDir().mkdir(base.file(ownName())));
    if (!giveToAnotherUser(base.file(ownName())))
        GTEST_SKIP() << "giving a folder to another user needs root";
    // A plain file and a link under the next names.
    ASSERT_TRUE(testsupport::writeFile(base.file(ownName() + QStringLiteral("-1")), "x"));
    ASSERT_TRUE(QFile::link(base.path(), base.file(ownName() + QStringLiteral("-2"))));

    const QString folder = makePrivateTempFolder(base.path());
    EXPECT_EQ(folder, base.file(ownName() + QStringLiteral("-3/")));
    EXPECT_EQ(makePrivateTempFolder(base.path()), folder);
    EXPECT_EQ(QDir(base.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(), 4);
}

TEST(PrivateTempFolder, EveryNameTakenUnderTheSharedFolderLeadsToTheUsersOwnFolderNeverTheSharedOne)
{
    testsupport::TempDir base;
    for (int i = 0; i < 32; ++i) {
        const QString name = ownName() + (i == 0 ? QString() : QStringLiteral("-%1").arg(i));
        ASSERT_TRUE(testsupport::writeFile(base.file(name), "x"));
    }
    EXPECT_EQ(privateTempFolderForUse(QString(), base.path()), QString());

    testsupport::TempDir own;
    const QString cache = own.file(QStringLiteral("cache/Tarvelin"));
    const QString folder = privateTempFolderForUse(QString(), base.path(), cache);
    EXPECT_EQ(folder, cache + QLatin1Char('/') + ownName() + QLatin1Char('/'));
    EXPECT_TRUE(isPrivateFolder(folder));
    EXPECT_EQ(privateTempFolderForUse(folder, base.path(), cache), folder);
    EXPECT_EQ(QDir(base.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(), 32);
}

// Room is taken for a moment where the file system reserves it at once; where it cannot, the
// room it reports is compared, and one that reports no size at all (ramfs, held in memory,
// without a limit) is written to: it has room, as taking it shows.
TEST(PrivateTempFolder, RoomIsJudgedAlsoWhereTheFileSystemReportsNoSize)
{
    static const char *const kChild = "TARVELIN_TEST_RAMFS";
    if (!qEnvironmentVariableIsSet(kChild)) {
        const testsupport::TestAgainRun child
            = testsupport::runTestAgain({.variable = kChild, .as = testsupport::TestAgain::As::OwnUserNamespace});
        if (!child.output.contains(QLatin1String("[ RUN      ]")))
            GTEST_SKIP() << "no mount namespace of our own: " << child.output.toStdString();
        EXPECT_TRUE(child.passed()) << child.output.toStdString();
        return;
    }
    testsupport::TempDir dir;
    const QByteArray folder = QFile::encodeName(dir.file(QStringLiteral("memory")));
    ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(folder)));
    ASSERT_EQ(::mount("tarvelin-test", folder.constData(), "ramfs", MS_NOSUID | MS_NODEV, nullptr), 0)
        << qt_error_string(errno).toStdString();
    const auto unmount = qScopeGuard([&] { ::umount2(folder.constData(), MNT_DETACH); });

    EXPECT_EQ(lackOfRoom(QString::fromUtf8(folder), 1 << 20), QString());
    EXPECT_TRUE(QDir(QString::fromUtf8(folder)).entryList(QDir::Files).isEmpty());
}

// The write calls this program has made so far.
qint64 writeCalls()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("syscw:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// On a disk that cannot reserve room at once (ext2) the room it reports is compared, without a
// write: the C library's stand-in for reserving room writes into each block in turn.
TEST(PrivateTempFolder, RoomOnADiskThatCannotReserveItIsJudgedWithoutWriting)
{
    static const char *const kChild = "TARVELIN_TEST_EXT2_IMAGE";
    if (!qEnvironmentVariableIsSet(kChild)) {
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a disk image needs root";
        testsupport::TempDir dir;
        const QString image = dir.file(QStringLiteral("disk.img"));
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(16 << 20));
        file.close();
        QProcess format;
        format.start(QStringLiteral("mke2fs"), {"-q", "-F", "-t", "ext2", image});
        if (!format.waitForFinished(60000) || format.exitCode() != 0)
            GTEST_SKIP() << "no mke2fs to make an ext2 image";
        const testsupport::TestAgainRun child = testsupport::runTestAgain(
            {.variable = kChild, .value = image, .as = testsupport::TestAgain::As::OwnMountNamespace});
        if (!child.output.contains(QLatin1String("[ RUN      ]")) || child.output.contains(QLatin1String("no loop device")))
            GTEST_SKIP() << "no mount namespace or loop device of our own: " << child.output.toStdString();
        EXPECT_TRUE(child.passed()) << child.output.toStdString();
        return;
    }
    testsupport::TempDir dir;
    const QString folder = dir.file(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QProcess mount;
    mount.start(QStringLiteral("mount"), {"-o", "loop", qEnvironmentVariable(kChild), folder});
    if (!mount.waitForFinished(60000) || mount.exitCode() != 0)
        GTEST_SKIP() << "no loop device: " << mount.readAllStandardError().toStdString();
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH); });
    ASSERT_GE(writeCalls(), 0);

    const qint64 before = writeCalls();
    EXPECT_EQ(lackOfRoom(folder, 8 << 20), QString());
    EXPECT_EQ(lackOfRoom(folder, 64 << 20), qt_error_string(ENOSPC));
    EXPECT_LT(writeCalls() - before, 100);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

TEST(InstanceSocket, RuntimeFolderIsUsedOnlyWhenItIsPrivate)
{
    testsupport::TempDir base;
    const QString fallback = makePrivateTempFolder(base.path());
    testsupport::TempDir runtime;
    const QByteArray runtimePath = QFile::encodeName(runtime.path());

    ASSERT_EQ(::chmod(runtimePath.constData(), 0700), 0);
    {
        RuntimeDir env(runtime.path());
        EXPECT_TRUE(instancechannel::socketPath(fallback, QStringLiteral("s")).startsWith(runtime.path() + QLatin1Char('/')));
    }
    // Shared (1777), open to others, or a link to a private folder: the fallback is used.
    testsupport::TempDir links;
    const QString link = links.file(QStringLiteral("runtime"));
    ASSERT_TRUE(QFile::link(runtime.path(), link));
    for (const auto &[mode, path] : {std::pair{01777, runtime.path()}, std::pair{0755, runtime.path()},
                                     std::pair{0700, link}}) {
        SCOPED_TRACE(path.toStdString() + " " + std::to_string(mode));
        ASSERT_EQ(::chmod(runtimePath.constData(), mode), 0);
        RuntimeDir env(path);
        EXPECT_TRUE(instancechannel::socketPath(fallback, QStringLiteral("s")).startsWith(fallback));
    }
    // Another user's folder.
    ASSERT_EQ(::chmod(runtimePath.constData(), 0700), 0);
    if (giveToAnotherUser(runtime.path())) {
        RuntimeDir env(runtime.path());
        EXPECT_TRUE(instancechannel::socketPath(fallback, QStringLiteral("s")).startsWith(fallback));
    }
    // No private folder at all: no socket.
    RuntimeDir env(QString{});
    EXPECT_TRUE(instancechannel::socketPath(base.file(QStringLiteral("nothing")), QStringLiteral("s")).isEmpty());
    EXPECT_FALSE(instancechannel::forwardToRunningInstance(QString(), {QStringLiteral("/x")}, 100).reached);
    QObject owner;
    EXPECT_EQ(instancechannel::listen(QString(), &owner, [](const QStringList &) { return QList<LeftOutPath>(); }), nullptr);
}

TEST(InstanceSocket, SecondStartFindsTheFirstWhenTheUsualFolderIsTaken)
{
    // A shared runtime folder where another user could bind the name first.
    testsupport::TempDir shared;
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
    RuntimeDir env(shared.path());
    testsupport::TempDir base;
    ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 01777), 0);
    ASSERT_TRUE(QDir().mkdir(base.file(ownName())));
    const bool taken = giveToAnotherUser(base.file(ownName()));

    // Each start works its socket out by itself.
    const auto startSocket = [&] {
        return instancechannel::socketPath(makePrivateTempFolder(base.path()), QStringLiteral("session"));
    };
    const QString first = startSocket();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_FALSE(first.startsWith(shared.path()));
    if (taken) {
        EXPECT_TRUE(first.startsWith(base.file(ownName() + QStringLiteral("-1/"))));
    }
    QList<QStringList> received;
    {
        QObject running;
        ASSERT_NE(instancechannel::listen(first, &running, [&](const QStringList &p) { received << p; return QList<LeftOutPath>(); }), nullptr);
        const QString second = startSocket();
        EXPECT_EQ(second, first);
        EXPECT_TRUE(handOverFromLaterStart(second, {QStringLiteral("/photos/a b.jpg")}).answered);
    }
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first(), QStringList{QStringLiteral("/photos/a b.jpg")});
    // The first instance has ended: its socket is gone, and no start left a folder of its own.
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_TRUE(QDir(shared.path()).isEmpty(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot));
    EXPECT_EQ(QDir(base.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(), taken ? 2 : 1);
}

namespace {

// A folder of this user's alone whose path leaves no room for a socket's name: a socket's
// path holds at most 107 bytes.
QString tooDeepForASocket(const testsupport::TempDir &base, const QString &name)
{
    const QString folder = base.file(QString(100, QLatin1Char('d')) + QLatin1Char('/') + name);
    return QDir().mkpath(folder) && ::chmod(QFile::encodeName(folder).constData(), 0700) == 0 ? folder : QString();
}

QStringList warningsSeen;
void keepWarning(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg)
        warningsSeen << text;
}

} // namespace

TEST(InstanceSocket, FoldersTooDeepForASocketGiveWayToAShortPrivateOne)
{
    testsupport::TempDir base;
    const QString runtime = tooDeepForASocket(base, QStringLiteral("runtime"));
    const QString tmp = tooDeepForASocket(base, QStringLiteral("tmp"));
    ASSERT_FALSE(runtime.isEmpty());
    ASSERT_FALSE(tmp.isEmpty());
    RuntimeDir env(runtime);
    // Where the name does not fit, no socket can be listened on.
    QObject owner;
    EXPECT_EQ(instancechannel::listen(runtime + QStringLiteral("/tarvelin.socket"), &owner, [](const QStringList &) { return QList<LeftOutPath>(); }),
              nullptr);

    // Only the runtime folder lies too deep: the private temp folder takes the socket.
    testsupport::TempDir shallow;
    const QString shallowFolder = makePrivateTempFolder(shallow.path());
    EXPECT_TRUE(instancechannel::socketPath(shallowFolder, QStringLiteral("s")).startsWith(shallowFolder));

    // The temp folder too: the private folder under the system's own temp folder, and a later
    // start, working its socket out the same way, reaches the first.
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", tmp.toUtf8());
    const auto restore = qScopeGuard([&] { oldTmp.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", oldTmp); });
    const auto startSocket = [] { return instancechannel::socketPath(privateTempFolderNow(), QStringLiteral("s")); };
    ASSERT_TRUE(privateTempFolderNow().startsWith(tmp));
    const QString first = startSocket();
    EXPECT_TRUE(first.startsWith(QStringLiteral(P_tmpdir "/tarvelin-%1").arg(::getuid()))) << first.toStdString();
    EXPECT_LE(QFile::encodeName(first).size(), 107);
    QList<QStringList> received;
    {
        QObject running;
        ASSERT_NE(instancechannel::listen(first, &running, [&](const QStringList &p) { received << p; return QList<LeftOutPath>(); }), nullptr);
        EXPECT_TRUE(handOverFromLaterStart(startSocket(), {QStringLiteral("/photos/a b.jpg")}).answered);
    }
    EXPECT_EQ(received, QList<QStringList>{QStringList{QStringLiteral("/photos/a b.jpg")}});
}

TEST(InstanceSocket, NoPrivateFolderShortEnoughIsSaidOnceAndNoSocketIsUsed)
{
    testsupport::TempDir base;
    const QString runtime = tooDeepForASocket(base, QStringLiteral("runtime"));
    const QString tmp = tooDeepForASocket(base, QStringLiteral("tmp"));
    const QString system = tooDeepForASocket(base, QStringLiteral("system"));
    RuntimeDir env(runtime);
    warningsSeen.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    const QString socket = instancechannel::socketPath(makePrivateTempFolder(tmp), QStringLiteral("s"), system);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(socket.isEmpty());
    ASSERT_EQ(warningsSeen.size(), 1);
    EXPECT_TRUE(warningsSeen.constFirst().contains(QStringLiteral("107 bytes"))) << warningsSeen.constFirst().toStdString();
}

// The window's lock is a file beside the socket that only this user can have made: a link in
// its place, a file others may write, another user's file, or a folder others may enter is not
// used, and nothing listens. Held, it keeps every other start from listening, in this process
// too; no program the window starts holds it; and once the window ends, its lock file gone, the
// next start listens.
TEST(InstanceSocket, TheWindowLockIsAFileOfThisUsersAloneThatOnlyTheWindowHolds)
{
    testsupport::TempDir dir;
    const QString socket = dir.file(QStringLiteral("tarvelin-x.socket"));
    const QString lock = socket + QStringLiteral(".lock");
    const auto noRefusals = [](const QStringList &) { return QList<LeftOutPath>(); };
    testsupport::TempDir elsewhere;
    const QString target = elsewhere.file(QStringLiteral("target"));
    ASSERT_TRUE(testsupport::writeFile(target, "keep"));
    const QByteArray folder = QFile::encodeName(dir.path());

    const struct {
        const char *name;
        std::function<bool()> make;
    } cases[] = {
        {"a link in its place", [&] { return QFile::link(target, lock); }},
        {"open to others",
         [&] { return testsupport::writeFile(lock, "") && ::chmod(QFile::encodeName(lock).constData(), 0644) == 0; }},
        {"another user's", [&] { return testsupport::writeFile(lock, "") && giveToAnotherUser(lock); }},
        {"in a folder others may enter", [&] { return ::chmod(folder.constData(), 0755) == 0; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.make()) { // another user's file needs root
            QFile::remove(lock);
            continue;
        }
        QObject owner;
        EXPECT_EQ(instancechannel::listen(socket, &owner, noRefusals), nullptr);
        EXPECT_FALSE(QFileInfo::exists(socket));
        QFile::remove(lock);
        ASSERT_EQ(::chmod(folder.constData(), 0700), 0);
    }
    EXPECT_EQ(contentOf(target), "keep");

    {
        QObject window;
        ASSERT_NE(instancechannel::listen(socket, &window, noRefusals), nullptr);
        QObject other;
        EXPECT_EQ(instancechannel::listen(socket, &other, noRefusals), nullptr);
        EXPECT_TRUE(handOverFromLaterStart(socket, {QStringLiteral("/photos/a b.jpg")}).answered);
        QProcess tool;
        tool.start(QStringLiteral("ls"), {QStringLiteral("-l"), QStringLiteral("/proc/self/fd/")});
        ASSERT_TRUE(tool.waitForFinished(60000));
        EXPECT_FALSE(tool.readAllStandardOutput().contains(".lock"));
    }
    EXPECT_FALSE(QFileInfo::exists(lock)); // the window that ended took its lock file along
    QObject next;
    EXPECT_NE(instancechannel::listen(socket, &next, noRefusals), nullptr);
}
