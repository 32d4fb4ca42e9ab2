#include "platform/instance_channel.h"

#include "platform/private_temp.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <memory>

#include <sys/un.h>

namespace instancechannel {
namespace {
constexpr qint64 kMaxMessageBytes = 16 * 1024 * 1024;
// An answer names each refused path with its reason: at most about twice what was sent.
constexpr qint64 kMaxAnswerBytes = 2 * kMaxMessageBytes + 64 * 1024;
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

QByteArray encodeRefusals(const QList<RefusedPath> &refused)
{
    QJsonArray pairs;
    for (const RefusedPath &r : refused)
        pairs.append(QJsonArray{r.path, r.reason});
    return QJsonDocument(pairs).toJson(QJsonDocument::Compact);
}

std::optional<QList<RefusedPath>> decodeRefusals(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<RefusedPath> refused;
    for (const QJsonValue &v : doc.array()) {
        const QJsonArray pair = v.toArray();
        if (!v.isArray() || pair.size() != 2 || !pair.at(0).isString() || !pair.at(1).isString())
            return std::nullopt;
        refused.append({pair.at(0).toString(), pair.at(1).toString()});
    }
    return refused;
}

Forwarding forwardToRunningInstance(const QString &socketPath, const QStringList &paths, int connectTimeoutMs,
                                    int answerTimeoutMs)
{
    Forwarding result;
    if (socketPath.isEmpty())
        return result;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(connectTimeoutMs))
        return result;
    // The running instance reads between its other work: writing and answering share one
    // deadline, and a start never waits longer than that.
    const QDeadlineTimer deadline(answerTimeoutMs);
    socket.write(encodePaths(paths) + '\n');
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return result;
    result.reached = true;

    QByteArray answer;
    while (!answer.contains('\n') && answer.size() <= kMaxAnswerBytes) {
        const bool more = socket.waitForReadyRead(int(deadline.remainingTime()));
        answer.append(socket.readAll());
        if (!more)
            break;
    }
    const qsizetype end = answer.indexOf('\n');
    if (end < 0)
        return result;
    if (std::optional<QList<RefusedPath>> refused = decodeRefusals(answer.left(end))) {
        result.answered = true;
        result.refused = std::move(*refused);
    }
    return result;
}

QLocalServer *listen(const QString &socketPath, QObject *parent,
                     std::function<QList<RefusedPath>(const QStringList &)> received)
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
            QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            auto buffer = std::make_shared<QByteArray>();
            auto done = std::make_shared<bool>(false);
            QObject::connect(client, &QLocalSocket::readyRead, client, [client, buffer, done, received] {
                if (*done) {
                    client->readAll();
                    return;
                }
                buffer->append(client->readAll());
                const qsizetype end = buffer->indexOf('\n');
                if (end < 0) {
                    if (buffer->size() > kMaxMessageBytes)
                        client->abort();
                    return;
                }
                *done = true;
                const std::optional<QStringList> paths = decodePaths(buffer->left(end));
                buffer->clear();
                if (!paths) {
                    client->abort();
                    return;
                }
                // Taking the paths may give the event loop turns, in which the start that
                // sent them may give up and the connection go.
                const QPointer<QLocalSocket> alive(client);
                const QList<RefusedPath> refused = received(*paths);
                if (!alive)
                    return;
                client->write(encodeRefusals(refused) + '\n');
                client->disconnectFromServer(); // once the answer is out
            });
        }
    });
    return server;
}

} // namespace instancechannel
