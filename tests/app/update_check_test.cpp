#include "app/app.h"
#include "app/product_page.h"
#include "app/update_check.h"
#include "platform/test_seams.h"
#include "platform/url_opener.h"
#include "test_support.h"

#include <QEventLoop>
#include <QHash>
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

// A small HTTP server on 127.0.0.1 that answers every request by its path.
class LocalServer {
public:
    explicit LocalServer(QHash<QString, QByteArray> files) : m_files(std::move(files))
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray request = s->readAll();
                    const QByteArray path = request.split(' ').value(1);
                    m_requests << QString::fromLatin1(request.split(' ').value(0) + ' ' + path);
                    const QByteArray body = m_files.value(QString::fromLatin1(path));
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/javascript\r\nConnection: close\r\n"
                             "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    s->disconnectFromHost();
                });
            }
        });
    }
    QUrl page() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/products/tarvelin/").arg(m_server.serverPort())); }
    QStringList m_requests;

private:
    QTcpServer m_server;
    QHash<QString, QByteArray> m_files;
};

bool runCheck()
{
    QEventLoop loop;
    bool finished = false;
    startUpdateCheck([&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(8000, &loop, &QEventLoop::quit);
    if (!finished)
        loop.exec();
    return finished;
}

class UpdateCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::resetApplication();
        urlsOpened().clear();
    }
    void TearDown() override
    {
        setProductPageForTesting(QUrl());
        testsupport::resetApplication();
    }
};

TEST_F(UpdateCheck, NewerVersionAsksAndOpensThePageOnYes)
{
    LocalServer server({{"/products/tarvelin/files/trv-message.js", "document.write(\"<b>News</b> here\");"},
                        {"/products/tarvelin/files/trv-version.js", "document.write('v11.3');"}});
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
    LocalServer server({{"/products/tarvelin/files/trv-version.js", "document.write('v11.2');"}});
    setProductPageForTesting(server.page());
    ASSERT_TRUE(runCheck());
    setProductPageForTesting(QUrl(QStringLiteral("http://127.0.0.1:9/products/tarvelin/")));
    ASSERT_TRUE(runCheck());
    EXPECT_TRUE(seams::messagesShown().isEmpty());
    EXPECT_TRUE(urlsOpened().isEmpty());
}

} // namespace
