#include "platform/file_dates.h"
#include "platform/instance_channel.h"
#include "platform/private_temp.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                             | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

TEST(PrivateTemp, MadeForThisUserOnlyAndNeverThroughALink)
{
    testsupport::TempDir base;
    const QString folder = makePrivateTempFolder(base.path());
    EXPECT_EQ(folder, base.path() + QStringLiteral("/tarvelin-%1/").arg(::getuid()));
    EXPECT_EQ(QFileInfo(folder).permissions() & kOthers, 0);
    EXPECT_EQ(makePrivateTempFolder(base.path()), folder); // the same folder next time

    // A link in place of the folder is not followed: a fresh folder is made instead.
    testsupport::TempDir other;
    testsupport::TempDir target;
    ASSERT_TRUE(QFile::link(target.path(), other.file(QStringLiteral("tarvelin-%1").arg(::getuid()))));
    const QString fresh = makePrivateTempFolder(other.path());
    ASSERT_FALSE(fresh.isEmpty());
    EXPECT_FALSE(fresh.startsWith(target.path()));
    EXPECT_FALSE(QFileInfo(fresh.chopped(1)).isSymLink());
    EXPECT_EQ(QFileInfo(fresh).permissions() & kOthers, 0);
}

TEST(FileDates, ModificationTimeIsSetAndBirthTimeRead)
{
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("Ærø $(x).jpg"));
    ASSERT_TRUE(testsupport::makeJpeg(path));
    const QByteArray before = testsupport::contentOf(path);
    const QDateTime when(QDate(2019, 3, 4), QTime(5, 6, 7));
    ASSERT_TRUE(setModificationTime(path, when));
    EXPECT_EQ(modificationTime(path), when);
    EXPECT_EQ(testsupport::contentOf(path), before); // the content is untouched
    EXPECT_FALSE(setModificationTime(dir.file(QStringLiteral("missing")), when));
    EXPECT_FALSE(modificationTime(dir.file(QStringLiteral("missing"))).isValid());
    EXPECT_FALSE(birthTime(dir.file(QStringLiteral("missing"))).isValid());
}

TEST(InstanceChannel, PathsReachTheRunningInstanceIntact)
{
    testsupport::TempDir dir;
    const QString socket = dir.file(QStringLiteral("tarvelin.socket"));
    EXPECT_FALSE(instancechannel::forwardToRunningInstance(socket, {QStringLiteral("/x")}, 200)); // none runs

    QObject owner;
    QList<QStringList> received;
    ASSERT_NE(instancechannel::listen(socket, &owner, [&](const QStringList &p) { received << p; }), nullptr);
    const QStringList paths{QStringLiteral("/tmp/with blank \"q\" 'x'.jpg"), QStringLiteral("/tmp/$(x) `y`\nline.jpg"),
                            QStringLiteral("/tmp/Bücher.jpg")};
    ASSERT_TRUE(instancechannel::forwardToRunningInstance(socket, paths));
    QElapsedTimer t;
    t.start();
    while (received.isEmpty() && t.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first(), paths);

    // A socket left behind by an instance that ended is replaced.
    testsupport::TempDir other;
    const QString stale = other.file(QStringLiteral("tarvelin.socket"));
    {
        QLocalServer gone;
        gone.setSocketOptions(QLocalServer::UserAccessOption);
        ASSERT_TRUE(gone.listen(stale));
    }
    QFile(stale).open(QIODevice::WriteOnly); // a plain leftover file where the socket was
    EXPECT_NE(instancechannel::listen(stale, &owner, [](const QStringList &) {}), nullptr);
}

TEST(InstanceChannel, SessionsAndMalformedMessages)
{
    // One socket per session: another display or configuration folder is another instance.
    testsupport::TempDir base;
    const QString folder = makePrivateTempFolder(base.path());
    EXPECT_EQ(instancechannel::socketPath(folder, QStringLiteral("a")),
              instancechannel::socketPath(folder, QStringLiteral("a")));
    EXPECT_NE(instancechannel::socketPath(folder, QStringLiteral("a")),
              instancechannel::socketPath(folder, QStringLiteral("b")));

    EXPECT_EQ(instancechannel::decodePaths(instancechannel::encodePaths({QStringLiteral("a"), QString()})),
              (QStringList{QStringLiteral("a"), QString()}));
    for (const char *bad : {"", "{}", "[1,2]", "[\"a\",", "not json"})
        EXPECT_FALSE(instancechannel::decodePaths(QByteArray(bad)).has_value()) << bad;
}

} // namespace
