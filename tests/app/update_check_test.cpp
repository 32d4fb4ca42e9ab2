#include "app/app.h"
#include "app/product_page.h"
#include "app/update_check.h"
#include "platform/test_seams.h"
#include "platform/url_opener.h"
#include "open_windows.h"
#include "test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QHash>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QString kNotice113 =
    QStringLiteral("A new version (v11.3) is available. Would like to go to the download page?");

TEST(UpdateNotice, ComparesTheAnnouncedVersion)
{
    const QString message = QStringLiteral("document.write(\"Big news today\");");
    const struct {
        const char *versionFile;
        const char *running;
        std::optional<QString> notice;
    } cases[] = {
        {"document.write('v11.3');", "11.2", kNotice113},
        {"document.write('v11.2');", "11.2", std::nullopt},
        {"document.write('v11.21');", "11.2",
         QStringLiteral("A new version (v11.21) is available. Would like to go to the download page?")},
        {"DOCUMENT.WRITE('V11.3');", "11.2", kNotice113},
        {"document.write('vbeta');", "11.2", std::nullopt},
        // A missing marker shows nothing.
        {"<html>Not found</html>", "11.2", std::nullopt},
        {"document.write('v11.3)", "11.2", std::nullopt},
        // Before 10.0 an announcement longer than five characters is added on a new line.
        // A long version text is cut short in the notice.
        {"document.write('v11.3xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx');", "11.2",
         QStringLiteral("A new version (v11.3xxxxxxxxxxxxxxxx\u2026) is available. Would like to go to the download page?")},
        {"document.write('v9.5');", "9.1",
         QStringLiteral("A new version (v9.5) is available. Would like to go to the download page?\rBig news today")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(updateNotice(message, QString::fromUtf8(c.versionFile), QString::fromUtf8(c.running)), c.notice)
            << c.versionFile;
    EXPECT_EQ(updateNotice(QStringLiteral("write(\"tiny\");"), QStringLiteral("write('v9.5');"), QStringLiteral("9.1")),
              QStringLiteral("A new version (v9.5) is available. Would like to go to the download page?"));
    EXPECT_EQ(versionTimesTen(QStringLiteral("11.2")), 112);
}

// How the local server answers one path.
struct Reply {
    QByteArray body;
    // Streamed: no length, closed at the end. Held: sent whole on release(), and the closing
    // is left to the client, which does so once it has read the reply.
    enum Kind { Whole, Streamed, Drip, Held } kind = Whole;
};

// A small HTTP server on 127.0.0.1 that answers every request by its path.
class LocalServer {
public:
    explicit LocalServer(QHash<QString, Reply> files) : m_files(std::move(files))
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray request = s->readAll();
                    const QByteArray path = request.split(' ').value(1);
                    m_requests << QString::fromLatin1(request.split(' ').value(0) + ' ' + path);
                    answer(s, m_files.value(QString::fromLatin1(path)));
                });
            }
        });
    }
    QUrl page() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/products/tarvelin/").arg(m_server.serverPort())); }
    // Sends the held replies.
    void release()
    {
        for (const auto &[socket, body] : std::as_const(m_held))
            if (socket) {
                QObject::connect(socket, &QTcpSocket::disconnected, [this] { ++m_heldRepliesRead; });
                socket->write(wholeReply(body));
            }
        m_held.clear();
    }
    QStringList m_requests;
    int m_heldRepliesRead = 0;  // released replies whose client closed the connection

private:
    static QByteArray wholeReply(const QByteArray &body)
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: text/javascript\r\nConnection: close\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }

    void answer(QTcpSocket *s, const Reply &reply)
    {
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/javascript\r\nConnection: close\r\n";
        switch (reply.kind) {
        case Reply::Whole:
            s->write(wholeReply(reply.body));
            s->disconnectFromHost();
            break;
        case Reply::Held:
            m_held.append({s, reply.body});
            break;
        case Reply::Streamed:
            s->write(head + "\r\n");
            for (qsizetype at = 0; at < reply.body.size(); at += 4096)
                s->write(reply.body.mid(at, 4096));
            s->disconnectFromHost();
            break;
        case Reply::Drip: { // one byte every 300 ms, never done: never idle, never finished
            s->write(head + "Content-Length: 60000\r\n\r\n");
            auto *timer = new QTimer(s);
            QObject::connect(timer, &QTimer::timeout, s, [s] { s->write("x"); });
            timer->start(300);
            break;
        }
        }
    }

    QTcpServer m_server;
    QHash<QString, Reply> m_files;
    QList<std::pair<QPointer<QTcpSocket>, QByteArray>> m_held;
};

const QString kMessagePath = QStringLiteral("/products/tarvelin/files/trv-message.js");
const QString kVersionPath = QStringLiteral("/products/tarvelin/files/trv-version.js");

// How long a wait for a state may last before the test counts it as never coming: far beyond
// what a machine under heavy load takes, yet it ends a test that hangs.
constexpr int kHangMs = 60000;

// Runs a whole check; false when it did not end.
bool runCheck()
{
    bool finished = false;
    startUpdateCheck([&] { finished = true; });
    return QTest::qWaitFor([&] { return finished; }, kHangMs);
}

class UpdateCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::resetApplication();
        urlsOpened().clear();
        // The local server answers at once; only a busy machine makes a reply late, and a late
        // reply must not count as none. The tests of the limit itself set their own.
        setUpdateRequestMsForTesting(kHangMs);
    }
    void TearDown() override
    {
        setUpdateRequestMsForTesting(0);
        setProductPageForTesting(QUrl());
        testsupport::resetApplication();
    }
};

TEST_F(UpdateCheck, NewerVersionAsksAndOpensThePageOnYes)
{
    LocalServer server({{kMessagePath, {"document.write(\"<b>News</b> here\");"}},
                        {kVersionPath, {"document.write('v11.3');"}}});
    setProductPageForTesting(server.page());

    seams::scriptMessageAnswers({1});
    ASSERT_TRUE(runCheck());
    EXPECT_EQ(server.m_requests, (QStringList{"POST /products/tarvelin/files/trv-message.js",
                                              "POST /products/tarvelin/files/trv-version.js"}));
    EXPECT_EQ(app().appVersion, 112);
    EXPECT_EQ(seams::messagesShown(), QStringList{kNotice113});
    EXPECT_EQ(urlsOpened(), QList<QUrl>{server.page()});

    seams::scriptMessageAnswers({0});
    ASSERT_TRUE(runCheck());
    EXPECT_EQ(seams::messagesShown().size(), 2);
    EXPECT_EQ(urlsOpened().size(), 1); // "no" opens nothing
}

TEST_F(UpdateCheck, OfflineOrSameVersionShowsNothing)
{
    LocalServer server({{kVersionPath, {"document.write('v11.2');"}}});
    setProductPageForTesting(server.page());
    ASSERT_TRUE(runCheck());
    setProductPageForTesting(QUrl(QStringLiteral("http://127.0.0.1:9/products/tarvelin/")));
    ASSERT_TRUE(runCheck());
    EXPECT_TRUE(seams::messagesShown().isEmpty());
    EXPECT_TRUE(urlsOpened().isEmpty());
}

TEST_F(UpdateCheck, EachRequestEndsInTimeAndLargeRepliesAreDropped)
{
    const QByteArray newer = "document.write('v11.3');";
    const QByteArray huge = newer + QByteArray(kUpdateReplyBytes, ' ');
    const struct {
        const char *what;
        Reply version;
    } cases[] = {
        {"a server that sends a byte now and then", {newer, Reply::Drip}},
        {"a reply over the bound with its length", {huge, Reply::Whole}},
        {"a reply over the bound without a length", {huge, Reply::Streamed}},
    };
    for (const auto &c : cases) {
        LocalServer server({{kMessagePath, {"document.write(\"x\");"}}, {kVersionPath, c.version}});
        setProductPageForTesting(server.page());
        seams::scriptMessageAnswers({1});
        // The trickle would last for hours: only the limit ends it (the size cases end by size).
        setUpdateRequestMsForTesting(c.version.kind == Reply::Drip ? 1000 : kHangMs);
        EXPECT_TRUE(runCheck()) << c.what;
        EXPECT_EQ(server.m_requests.size(), 2) << c.what;
        EXPECT_TRUE(seams::messagesShown().isEmpty()) << c.what;
    }
    setUpdateRequestMsForTesting(kHangMs);
    // Just within the bound the reply counts.
    LocalServer server({{kVersionPath, {newer + QByteArray(kUpdateReplyBytes - newer.size(), ' '), Reply::Streamed}}});
    setProductPageForTesting(server.page());
    seams::scriptMessageAnswers({0});
    EXPECT_TRUE(runCheck());
    EXPECT_EQ(seams::messagesShown(), QStringList{kNotice113});
}

TEST_F(UpdateCheck, TheNoticeWaitsUntilAnOpenQuestionIsAnswered)
{
    LocalServer server({{kMessagePath, {"document.write(\"x\");"}},
                        {kVersionPath, {"document.write('v11.3');", Reply::Held}}});
    setProductPageForTesting(server.page());
    bool finished = false;
    startUpdateCheck([&] { finished = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.m_requests.size() == 2; }, kHangMs));

    // The announcement comes while a question is open; once the check has read it, and a
    // while later, the question is still alone on screen.
    QElapsedTimer sinceRead;
    openwindows::onMessage(QStringLiteral("Are you sure"), [&](Message *question) {
        server.release();
        openwindows::once([&] {
            if (server.m_heldRepliesRead == 1 && !sinceRead.isValid())
                sinceRead.start();
            return sinceRead.isValid() && sinceRead.elapsed() > 500;
        }, [&, question] {
            EXPECT_EQ(openwindows::message(App::ltNewVersion().left(10)), nullptr);
            EXPECT_EQ(QApplication::activeModalWidget(), question);
            EXPECT_FALSE(finished);
            question->PushButton2()->click();
        }, 1500);
    });
    app().showMessage(App::ltMsg10images(), QStringLiteral("C"));
    EXPECT_EQ(app().msgOK, 0); // the question's own answer
    EXPECT_TRUE(urlsOpened().isEmpty());

    // Then the notice comes, in a window of its own, and its answer counts.
    openwindows::onMessage(App::ltNewVersion().left(10), [](Message *notice) { notice->PushButton1()->click(); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, kHangMs));
    EXPECT_EQ(urlsOpened(), QList<QUrl>{server.page()});
}

TEST_F(UpdateCheck, TheNoticeWaitsUntilNoBatchRuns)
{
    LocalServer server({{kMessagePath, {"document.write(\"x\");"}},
                        {kVersionPath, {"document.write('v11.3');", Reply::Held}}});
    setProductPageForTesting(server.page());
    seams::scriptMessageAnswers({1});
    bool finished = false;
    app().isProcessing = true;
    startUpdateCheck([&] { finished = true; });
    // The check has read the announcement, and a while later the batch still runs without
    // the question.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.m_requests.size() == 2; }, kHangMs));
    server.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.m_heldRepliesRead == 1; }, kHangMs));
    QTest::qWait(500);
    EXPECT_TRUE(seams::messagesShown().isEmpty());
    EXPECT_FALSE(finished);

    // Once the batch has ended the question comes, and its answer counts.
    app().isProcessing = false;
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, kHangMs));
    EXPECT_EQ(seams::messagesShown(), QStringList{kNotice113});
    EXPECT_EQ(urlsOpened(), QList<QUrl>{server.page()});
}

} // namespace
