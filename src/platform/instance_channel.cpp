#include "platform/instance_channel.h"

#include "platform/private_temp.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <optional>

#include <sys/un.h>

namespace instancechannel {
namespace {
constexpr qint64 kMaxMessageBytes = 16 * 1024 * 1024;
// A local socket's path must fit its address with the closing NUL; a longer one cannot be
// listened on or reached.
constexpr int kMaxSocketPathBytes = static_cast<int>(sizeof(sockaddr_un::sun_path)) - 1;
} // namespace

QString socketPath(const QString &privateFolder, const QString &session, const QString &shortBase)
{
    const QByteArray key = QCryptographicHash::hash(session.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    const QString name = QStringLiteral("tarvelin-%1.socket").arg(QString::fromLatin1(key));
    const auto fits = [](const QString &path) { return QFile::encodeName(path).size() <= kMaxSocketPathBytes; };
    // Whoever can enter the folder can take the socket's name first and receive what a
    // later start hands over: the runtime folder counts only when it is this user's alone.
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    bool anyPrivate = false;
    for (const QString &folder : {runtime, privateFolder}) {
        if (!isPrivateFolder(folder))
            continue;
        anyPrivate = true;
        const QString path = QDir(folder).filePath(name);
        if (fits(path))
            return path;
    }
    if (!anyPrivate)
        return {};
    // Both lie too deep for a socket's name: the private folder under the system's own
    // temp folder, which every start of this user finds at the same short place.
    const QString fallback = makePrivateTempFolder(shortBase);
    if (!fallback.isEmpty() && fits(fallback + name))
        return fallback + name;
    qWarning("Tarvelin: no private folder has a path short enough for the instance socket (at most %d bytes): "
             "every start runs on its own, and files named at a later start do not reach a running Tarvelin.",
             kMaxSocketPathBytes);
    return {};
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
