#include "platform/instance_channel.h"

#include "platform/private_temp.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <optional>

namespace instancechannel {
namespace {
constexpr qint64 kMaxMessageBytes = 16 * 1024 * 1024;
}

QString socketPath(const QString &privateFolder, const QString &session)
{
    // Whoever can enter the folder can take the socket's name first and receive what a
    // later start hands over: the runtime folder counts only when it is this user's alone.
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    const QString folder = isPrivateFolder(runtime) ? runtime : privateFolder;
    if (!isPrivateFolder(folder))
        return {};
    const QByteArray key = QCryptographicHash::hash(session.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QDir(folder).filePath(QStringLiteral("tarvelin-%1.socket").arg(QString::fromLatin1(key)));
}

QByteArray encodePaths(const QStringList &paths)
{
    return QJsonDocument(QJsonArray::fromStringList(paths)).toJson(QJsonDocument::Compact);
}

std::optional<QStringList> decodePaths(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QStringList paths;
    for (const QJsonValue &v : doc.array()) {
        if (!v.isString())
            return std::nullopt;
        paths << v.toString();
    }
    return paths;
}

bool forwardToRunningInstance(const QString &socketPath, const QStringList &paths, int timeoutMs)
{
    if (socketPath.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(encodePaths(paths));
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

QLocalServer *listen(const QString &socketPath, QObject *parent,
                     std::function<void(const QStringList &)> received)
{
    if (socketPath.isEmpty())
        return nullptr;
    auto *server = new QLocalServer(parent);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath)) {
        // A socket file left by an instance that ended: nobody answers on it.
        QLocalSocket probe;
        probe.connectToServer(socketPath);
        if (probe.waitForConnected(200) || !QLocalServer::removeServer(socketPath) || !server->listen(socketPath)) {
            delete server;
            return nullptr;
        }
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server, received] {
        while (QLocalSocket *client = server->nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(client, &QLocalSocket::readyRead, client, [client, buffer] {
                buffer->append(client->readAll());
                if (buffer->size() > kMaxMessageBytes)
                    client->abort();
            });
            QObject::connect(client, &QLocalSocket::disconnected, client, [client, buffer, received] {
                buffer->append(client->readAll());
                client->deleteLater();
                if (buffer->size() > kMaxMessageBytes)
                    return;
                if (const std::optional<QStringList> paths = decodePaths(*buffer))
                    received(*paths);
            });
        }
    });
    return server;
}

} // namespace instancechannel
