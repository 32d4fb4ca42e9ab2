#include "platform/file_dates.h"
#include "platform/instance_channel.h"
#include "platform/private_temp.h"
#include "later_start.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QScopeGuard>
#include <gtest/gtest.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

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
    testsupport::TempDir dir;
    const QString socket = dir.file(QStringLiteral("tarvelin.socket"));
    EXPECT_FALSE(instancechannel::forwardToRunningInstance(socket, {QStringLiteral("/x")}, 200).reached); // none runs

    QObject owner;
    QList<QStringList> received;
    const QStringList paths{QStringLiteral("/tmp/with blank \"q\" 'x'.jpg"), QStringLiteral("/tmp/$(x) `y`\nline.jpg"),
                            QStringLiteral("/tmp/Bücher.jpg")};
    // Every kind of reason comes back as itself, each with its error number: none is taken for
    // another on the way (a folder that may not be entered is not any error of the system's).
    const QList<LeftOutPath> refused{{paths.at(1), LeftOutReason::Denied, EACCES},
                                     {paths.at(2), LeftOutReason::SystemError, EIO},
                                     {paths.at(0), LeftOutReason::SystemError, EACCES},
                                     {paths.at(1), LeftOutReason::Missing, ENOENT},
                                     {paths.at(2), LeftOutReason::NotUtf8, 0},
                                     {paths.at(0), LeftOutReason::NotFileOrFolder, 0},
                                     {paths.at(1), LeftOutReason::BatchRuns, 0},
                                     {paths.at(2), LeftOutReason::Starting, 0}};
    ASSERT_NE(instancechannel::listen(socket, &owner,
                                      [&](const QStringList &p) {
                                          received << p;
                                          return refused;
                                      }),
              nullptr);
    const instancechannel::Forwarding handover = handOverFromLaterStart(socket, paths);
    EXPECT_TRUE(handover.reached);
    EXPECT_TRUE(handover.answered);
    EXPECT_EQ(handover.refused, refused);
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
    EXPECT_NE(instancechannel::listen(stale, &owner, [](const QStringList &) { return QList<LeftOutPath>(); }), nullptr);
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
                                          return QList<LeftOutPath>();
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
    EXPECT_FALSE(instancechannel::encodeRefusals({{QStringLiteral("a\nb"), LeftOutReason::NotUtf8}}).contains('\n'));
    for (const char *bad : {"", "{}", "[1,2]", "[\"a\",", "not json"})
        EXPECT_FALSE(instancechannel::decodePaths(QByteArray(bad)).has_value()) << bad;
    // A reason comes back as one of its kinds with a whole error number, never in words.
    for (const char *bad : {"", "{}", "[\"a\"]", "[[\"a\"]]", "[[\"a\",1]]", "[[\"a\",\"b\",\"c\"]]",
                            "[[\"a\",\"a batch was running\",0]]", "[[\"a\",\"missing\",-2]]",
                            "[[\"a\",\"missing\",2.5]]", "[[\"a\",\"missing\",2,0]]"})
        EXPECT_FALSE(instancechannel::decodeRefusals(QByteArray(bad)).has_value()) << bad;
}

// A connection to `socket` made as any program of the user's may make one, or -1.
int connectRaw(const QString &socket)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socket);
    std::memcpy(address.sun_path, path.constData(), std::min<size_t>(path.size(), sizeof address.sun_path - 1));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the other end has closed the connection `fd`.
bool endedByTheOtherSide(int fd)
{
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLRDHUP | POLLERR));
}

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    const QList<QByteArray> fields = statm.open(QIODevice::ReadOnly) ? statm.readAll().split(' ') : QList<QByteArray>();
    return fields.value(1).toLongLong() * ::sysconf(_SC_PAGESIZE);
}

// Runs `work` on a thread of its own while this thread runs the event loop the window listens
// in; its result.
template <typename Work>
auto whileTheWindowListens(Work work)
{
    auto pending = std::async(std::launch::async, work);
    while (pending.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return pending.get();
}

// Waits, running the event loop, until the window has ended every connection in `fds`.
bool windowEndsAll(const std::vector<int> &fds)
{
    const QDeadlineTimer bound(60000);
    while (!std::all_of(fds.begin(), fds.end(), endedByTheOtherSide) && !bound.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return std::all_of(fds.begin(), fds.end(), endedByTheOtherSide);
}

// What other processes of the user send the window is bounded: 40 connections of 15 MB each
// without a line end leave the window's memory as it was, 500 that send half a message and
// stay hold only a few descriptors, and each such connection is ended before long. A start
// that comes meanwhile is still answered.
TEST(InstanceChannel, WhatOtherStartsSendIsBoundedInSizeNumberAndTime)
{
    // Both ends of every connection are in this process.
    rlimit files{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
    const rlimit before = files;
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4096);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &files), 0);
    const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_NOFILE, &before); });

    testsupport::TempDir dir;
    const QString socket = dir.file(QStringLiteral("tarvelin.socket"));
    QObject owner;
    QList<QStringList> received;
    ASSERT_NE(instancechannel::listen(socket, &owner,
                                      [&](const QStringList &p) {
                                          received << p;
                                          return QList<LeftOutPath>();
                                      }),
              nullptr);
    const auto closeAll = [](const std::vector<int> &fds) {
        for (const int fd : fds)
            ::close(fd);
    };

    const QByteArray load(15 * 1024 * 1024, 'x'); // one buffer that every sender sends from
    const qint64 residentBefore = residentBytes();
    const std::vector<int> large = whileTheWindowListens([&] {
        std::vector<int> fds;
        for (int i = 0; i < 40; ++i)
            fds.push_back(connectRaw(socket));
        // Each sends until all of it is out or the window ends the connection.
        std::vector<qint64> sent(fds.size(), 0);
        for (bool sending = true; sending;) {
            sending = false;
            std::vector<pollfd> waiting;
            for (size_t i = 0; i < fds.size(); ++i)
                if (fds[i] >= 0 && sent[i] < load.size())
                    waiting.push_back({fds[i], POLLOUT, 0});
            if (waiting.empty() || ::poll(waiting.data(), waiting.size(), 60000) <= 0)
                break;
            for (const pollfd &p : waiting) {
                const size_t i = size_t(std::find(fds.begin(), fds.end(), p.fd) - fds.begin());
                const ssize_t n = ::send(p.fd, load.constData() + sent[i], size_t(load.size() - sent[i]),
                                         MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0)
                    sent[i] += n;
                else if (n < 0 && errno != EAGAIN)
                    sent[i] = load.size(); // ended by the window
                sending = true;
            }
        }
        return fds;
    });
    const auto closeLarge = qScopeGuard([&] { closeAll(large); });
    ASSERT_EQ(std::count(large.begin(), large.end(), -1), 0);
    EXPECT_LT(residentBytes() - residentBefore, 150 * 1024 * 1024)
        << (residentBytes() - residentBefore) / (1024 * 1024) << " MB more";
    EXPECT_TRUE(windowEndsAll(large));

    const std::vector<int> stuck = whileTheWindowListens([&] {
        std::vector<int> fds;
        for (int i = 0; i < 500; ++i)
            if (const int fd = connectRaw(socket); fd >= 0) {
                fds.push_back(fd);
                ::send(fd, "[\"/half", 7, MSG_NOSIGNAL);
            }
        return fds;
    });
    const auto closeStuck = qScopeGuard([&] { closeAll(stuck); });
    ASSERT_EQ(stuck.size(), 500u);
    // The window takes connections in the order they came: when it answers this start, it
    // has taken in every one before it.
    const instancechannel::Forwarding handover = handOverFromLaterStart(socket, {QStringLiteral("/photos/a b.jpg")});
    EXPECT_TRUE(handover.answered);
    EXPECT_EQ(received, QList<QStringList>{QStringList{QStringLiteral("/photos/a b.jpg")}});
    EXPECT_LE(std::count_if(stuck.begin(), stuck.end(), [](int fd) { return !endedByTheOtherSide(fd); }), 16);
    EXPECT_TRUE(windowEndsAll(stuck));
}

} // namespace
