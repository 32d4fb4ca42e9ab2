#include "platform/file_dates.h"
#include "platform/instance_channel.h"
#include "platform/private_temp.h"
#include "later_start.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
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

TEST(InstanceChannel, PathsReachTheRunningInstanceIntactAndTheRefusedComeBack)
{
    using instancechannel::RefusedPath;
    testsupport::TempDir dir;
    const QString socket = dir.file(QStringLiteral("tarvelin.socket"));
    EXPECT_FALSE(instancechannel::forwardToRunningInstance(socket, {QStringLiteral("/x")}, 200).reached); // none runs

    QObject owner;
    QList<QStringList> received;
    const QString reason = QStringLiteral("a batch \"ran\"\nthen");
    ASSERT_NE(instancechannel::listen(socket, &owner,
                                      [&](const QStringList &p) {
                                          received << p;
                                          return QList<RefusedPath>{{p.value(1), reason}};
                                      }),
              nullptr);
    const QStringList paths{QStringLiteral("/tmp/with blank \"q\" 'x'.jpg"), QStringLiteral("/tmp/$(x) `y`\nline.jpg"),
                            QStringLiteral("/tmp/Bücher.jpg")};
    const instancechannel::Forwarding handover = handOverFromLaterStart(socket, paths);
    EXPECT_TRUE(handover.reached);
    EXPECT_TRUE(handover.answered);
    EXPECT_EQ(handover.refused, (QList<RefusedPath>{{paths.at(1), reason}}));
    EXPECT_EQ(received, QList<QStringList>{paths});

    // A socket left behind by an instance that ended is replaced.
    testsupport::TempDir other;
    const QString stale = other.file(QStringLiteral("tarvelin.socket"));
    {
        QLocalServer gone;
        gone.setSocketOptions(QLocalServer::UserAccessOption);
        ASSERT_TRUE(gone.listen(stale));
    }
    QFile(stale).open(QIODevice::WriteOnly); // a plain leftover file where the socket was
    EXPECT_NE(instancechannel::listen(stale, &owner, [](const QStringList &) { return QList<RefusedPath>(); }), nullptr);
}

TEST(InstanceChannel, ALaterStartWaitsABoundedTimeAndTakesNoAnswerForOne)
{
    testsupport::TempDir dir;
    // An instance that takes the connection and never answers, and one that hangs up.
    for (const bool hangsUp : {false, true}) {
        const QString socket = dir.file(hangsUp ? QStringLiteral("hangs-up") : QStringLiteral("silent"));
        QLocalServer server;
        ASSERT_TRUE(server.listen(socket));
        QObject::connect(&server, &QLocalServer::newConnection, [&] {
            QLocalSocket *client = server.nextPendingConnection();
            QObject::connect(client, &QLocalSocket::readyRead, client, [client, hangsUp] {
                client->readAll();
                if (hangsUp)
                    client->write("[[\"/x\",\"half an answer"), client->disconnectFromServer();
            });
        });
        const instancechannel::Forwarding handover = handOverFromLaterStart(socket, {QStringLiteral("/x")}, 300);
        EXPECT_TRUE(handover.reached) << hangsUp;
        EXPECT_FALSE(handover.answered) << hangsUp;
    }

    // The running instance drops a message it cannot read, and one past its size limit,
    // without taking anything from it.
    const QString socket = dir.file(QStringLiteral("tarvelin.socket"));
    QObject owner;
    int calls = 0;
    ASSERT_NE(instancechannel::listen(socket, &owner,
                                      [&](const QStringList &) {
                                          ++calls;
                                          return QList<instancechannel::RefusedPath>();
                                      }),
              nullptr);
    for (const QByteArray &message : {QByteArray("{\"not\":\"a list\"}\n"), QByteArray(17 * 1024 * 1024, '[')}) {
        auto sent = std::async(std::launch::async, [&] {
            QLocalSocket client;
            client.connectToServer(socket);
            if (!client.waitForConnected(1000))
                return false;
            client.write(message);
            while (client.state() == QLocalSocket::ConnectedState && client.bytesToWrite() > 0)
                client.waitForBytesWritten(1000);
            // The instance hangs up without an answer.
            while (client.state() == QLocalSocket::ConnectedState && client.waitForReadyRead(5000))
                if (!client.readAll().isEmpty())
                    return false;
            return client.state() != QLocalSocket::ConnectedState;
        });
        while (sent.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(sent.get()) << message.size();
    }
    EXPECT_EQ(calls, 0);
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
    // A message is one line: a line feed in a name stays inside the JSON text.
    EXPECT_FALSE(instancechannel::encodePaths({QStringLiteral("a\nb")}).contains('\n'));
    EXPECT_FALSE(instancechannel::encodeRefusals({{QStringLiteral("a\nb"), QStringLiteral("c\nd")}}).contains('\n'));
    for (const char *bad : {"", "{}", "[1,2]", "[\"a\",", "not json"})
        EXPECT_FALSE(instancechannel::decodePaths(QByteArray(bad)).has_value()) << bad;
    for (const char *bad : {"", "{}", "[\"a\"]", "[[\"a\"]]", "[[\"a\",1]]", "[[\"a\",\"b\",\"c\"]]"})
        EXPECT_FALSE(instancechannel::decodeRefusals(QByteArray(bad)).has_value()) << bad;
}

} // namespace
