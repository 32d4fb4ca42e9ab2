#include "platform/instance_channel.h"

#include "platform/private_temp.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <list>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace instancechannel {
namespace {
// What the window holds of other starts' messages: each message, and all that the open
// connections have sent so far together; how many connections are open at once, and how long
// each may stay. A start sends its whole message at once and waits for the answer, so a
// connection that has not sent it within a few seconds of the window's own time is stuck or
// hostile.
constexpr qint64 kMaxMessageBytes = 16 * 1024 * 1024;
constexpr qint64 kMaxHeldBytes = 32 * 1024 * 1024;
constexpr qint64 kReadChunkBytes = 64 * 1024;
constexpr size_t kMaxConnections = 16;
constexpr int kConnectionLifeMs = 5000;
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

namespace {

// Each reason's name on the wire, which no wording or language changes.
constexpr std::pair<LeftOutReason, const char *> kReasonNames[] = {
    {LeftOutReason::BatchRuns, "batch-runs"},
    {LeftOutReason::Starting, "starting"},
    {LeftOutReason::NotUtf8, "not-utf8"},
    {LeftOutReason::Missing, "missing"},
    {LeftOutReason::Denied, "denied"},
    {LeftOutReason::NotFileOrFolder, "not-file-or-folder"},
    {LeftOutReason::SystemError, "system-error"},
};

QString reasonName(LeftOutReason reason)
{
    for (const auto &[known, name] : kReasonNames)
        if (known == reason)
            return QString::fromLatin1(name);
    return {};
}

std::optional<LeftOutReason> reasonNamed(const QString &name)
{
    for (const auto &[reason, known] : kReasonNames)
        if (name == QLatin1String(known))
            return reason;
    return std::nullopt;
}

} // namespace

QByteArray encodeRefusals(const QList<LeftOutPath> &refused)
{
    QJsonArray triples;
    for (const LeftOutPath &r : refused)
        triples.append(QJsonArray{r.path, reasonName(r.reason), r.error});
    return QJsonDocument(triples).toJson(QJsonDocument::Compact);
}

std::optional<QList<LeftOutPath>> decodeRefusals(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<LeftOutPath> refused;
    for (const QJsonValue &v : doc.array()) {
        const QJsonArray triple = v.toArray();
        if (!v.isArray() || triple.size() != 3 || !triple.at(0).isString() || !triple.at(1).isString()
            || !triple.at(2).isDouble())
            return std::nullopt;
        const std::optional<LeftOutReason> reason = reasonNamed(triple.at(1).toString());
        const double number = triple.at(2).toDouble();
        // An error number is a small whole number, 0 where the system gave none.
        if (!reason || number < 0 || number > 4095 || number != int(number))
            return std::nullopt;
        refused.append({triple.at(0).toString(), *reason, int(number)});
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
    const QDeadlineTimer connectDeadline(connectTimeoutMs);
    for (;;) {
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(int(connectDeadline.remainingTime())))
            break;
        // A window that has just taken its lock listens a moment later.
        const QLocalSocket::LocalSocketError error = socket.error();
        socket.abort();
        if (connectDeadline.hasExpired()
            || (error != QLocalSocket::ServerNotFoundError && error != QLocalSocket::ConnectionRefusedError))
            return result;
        QThread::msleep(10);
    }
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
    if (std::optional<QList<LeftOutPath>> refused = decodeRefusals(answer.left(end))) {
        result.answered = true;
        result.refused = std::move(*refused);
    }
    return result;
}

namespace {

enum class LockState { Taken, HeldElsewhere, Unusable };

// The window's lock, taken when no other process holds it.
struct WindowLock {
    LockState state = LockState::Unusable;
    int fd = -1;     // the lock file, held while open (closed on exec: no tool keeps it)
    int folder = -1; // the checked folder of the socket and the lock
    QString name;    // the lock file's name in it
    bool replaced = false; // removed by the window that ended while this start took it
    QString whyNot;  // for Unusable
};

WindowLock takeWindowLockOnce(const QString &socketPath)
{
    WindowLock lock;
    const QFileInfo socket(socketPath);
    const QString name = socket.fileName() + QStringLiteral(".lock");
    lock.folder = openPrivateFolder(socket.path());
    if (lock.folder >= 0)
        lock.fd = ::openat(lock.folder, QFile::encodeName(name).constData(),
                           O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    struct stat st {};
    if (lock.folder < 0) {
        lock.whyNot = QStringLiteral("its folder is not this user's alone");
    } else if (lock.fd < 0) {
        lock.whyNot = qt_error_string(errno);
    } else if (::fstat(lock.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()
               || (st.st_mode & 077) != 0) {
        lock.whyNot = QStringLiteral("not a file of this user's alone");
    } else if (::flock(lock.fd, LOCK_EX | LOCK_NB) == 0) {
        // The window that ends removes its lock file: one taken after that, from a file
        // opened before, is no longer the file by that name, and the lock counts only there.
        struct stat named {};
        if (::fstatat(lock.folder, QFile::encodeName(name).constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && named.st_dev == st.st_dev && named.st_ino == st.st_ino) {
            lock.state = LockState::Taken;
            lock.name = name;
            return lock;
        }
        lock.replaced = true;
        lock.whyNot = QStringLiteral("it was removed while it was taken");
    } else if (errno == EWOULDBLOCK) {
        lock.state = LockState::HeldElsewhere;
    } else {
        lock.whyNot = qt_error_string(errno);
    }
    if (lock.fd >= 0)
        ::close(lock.fd);
    lock.fd = -1;
    if (lock.state == LockState::Unusable)
        lock.whyNot.prepend(QDir(socket.path()).filePath(name) + QStringLiteral(": "));
    return lock;
}

void release(WindowLock &lock)
{
    for (int *fd : {&lock.fd, &lock.folder})
        if (*fd >= 0)
            ::close(std::exchange(*fd, -1));
}

WindowLock takeWindowLock(const QString &socketPath)
{
    constexpr int kAttempts = 8;
    for (int attempt = 1;; ++attempt) {
        WindowLock lock = takeWindowLockOnce(socketPath);
        if (!lock.replaced || attempt == kAttempts)
            return lock;
        release(lock);
    }
}

// Whether the start at the other end of `client` still waits for its answer: one that gave up
// (its deadline passed while the window was frozen or busy) has been told its paths may not
// have been added, and they are not taken behind its back.
bool senderWaits(const QLocalSocket *client)
{
    pollfd p{int(client->socketDescriptor()), POLLRDHUP, 0};
    return p.fd >= 0 && ::poll(&p, 1, 0) >= 0 && !(p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

// The window's side of the socket: what the connections of other starts hold, within bounds.
// A child of the server; it holds the window's lock and lets it go when the server ends.
class Inbox : public QObject {
public:
    Inbox(QLocalServer *server, WindowLock lock, std::function<QList<LeftOutPath>(const QStringList &)> received)
        : QObject(server), m_server(server), m_lock(std::move(lock)), m_received(std::move(received))
    {
        connect(server, &QLocalServer::newConnection, this, &Inbox::acceptPending);
    }
    // The server has removed its socket by now; the lock file goes before the lock is let go,
    // so a start never takes a lock on a file that is about to go.
    ~Inbox() override
    {
        ::unlinkat(m_lock.folder, QFile::encodeName(m_lock.name).constData(), 0);
        release(m_lock);
    }

private:
    struct Connection {
        QLocalSocket *client; // its entry goes as the socket ends
        QByteArray buffer;
        bool done = false; // its message was read
    };

    void acceptPending()
    {
        while (QLocalSocket *client = m_server->nextPendingConnection()) {
            while (m_connections.size() >= kMaxConnections)
                end(oldestWaiting());
            // Qt reads ahead of this code only so far: every byte taken is counted here.
            client->setReadBufferSize(kReadChunkBytes);
            m_connections.push_back({client, {}, false});
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QObject::destroyed, this, [this, client] { forget(client); });
            connect(client, &QLocalSocket::readyRead, this, [this, client] { read(client); });
            QTimer::singleShot(kConnectionLifeMs, client, [this, client] { expire(client); });
        }
    }

    bool stillSending(const QLocalSocket *client)
    {
        const auto c = find(client);
        return c != m_connections.end() && !c->done;
    }

    // Ends a connection that has not sent its whole message by its deadline. What it sent
    // before counts, also when the window was too busy to read it then.
    void expire(QLocalSocket *client)
    {
        const QPointer<QLocalSocket> alive(client);
        if (stillSending(client))
            client->waitForReadyRead(0);
        if (alive && stillSending(client))
            end(client);
    }

    std::list<Connection>::iterator find(const QLocalSocket *client)
    {
        return std::find_if(m_connections.begin(), m_connections.end(),
                            [client](const Connection &c) { return c.client == client; });
    }

    // The connection to end for a new one: the oldest still sending, else the oldest.
    QLocalSocket *oldestWaiting()
    {
        for (const Connection &c : m_connections)
            if (!c.done)
                return c.client;
        return m_connections.front().client;
    }

    void end(QLocalSocket *client)
    {
        forget(client);
        client->abort();
    }

    void forget(const QLocalSocket *client)
    {
        if (const auto c = find(client); c != m_connections.end()) {
            m_held -= c->buffer.size();
            m_connections.erase(c);
        }
    }

    // Makes room for `bytes` more within the bound on all connections together, by ending
    // the connections holding the most; whether `client` is still among them.
    bool makeRoom(const QLocalSocket *client, qint64 bytes)
    {
        while (m_held + bytes > kMaxHeldBytes) {
            const auto largest = std::max_element(m_connections.begin(), m_connections.end(),
                                                  [](const Connection &a, const Connection &b) {
                                                      return a.buffer.size() < b.buffer.size();
                                                  });
            if (largest == m_connections.end() || largest->buffer.isEmpty())
                break;
            const bool self = largest->client == client;
            end(largest->client);
            if (self)
                return false;
        }
        return true;
    }

    void read(QLocalSocket *client)
    {
        auto c = find(client);
        if (c == m_connections.end() || c->done) {
            client->readAll();
            return;
        }
        const QByteArray chunk = client->readAll();
        const qsizetype lineEnd = chunk.indexOf('\n');
        const QByteArray taken = lineEnd < 0 ? chunk : chunk.left(lineEnd);
        if (c->buffer.size() + taken.size() > kMaxMessageBytes) {
            end(client);
            return;
        }
        if (!makeRoom(client, taken.size()))
            return;
        c = find(client);
        c->buffer.append(taken);
        m_held += taken.size();
        if (lineEnd < 0)
            return;
        c->done = true;
        const QByteArray message = std::exchange(c->buffer, {});
        m_held -= message.size();
        const std::optional<QStringList> paths = decodePaths(message);
        if (!paths || !senderWaits(client)) {
            end(client);
            return;
        }
        // Taking the paths may give the event loop turns, in which the start that sent them
        // may give up and the connection go.
        const QPointer<QLocalSocket> alive(client);
        const QList<LeftOutPath> refused = m_received(*paths);
        if (!alive)
            return;
        client->write(encodeRefusals(refused) + '\n');
        client->disconnectFromServer(); // once the answer is out
        // A start that does not read its answer does not keep the connection either.
        QTimer::singleShot(kConnectionLifeMs, client, [client] { client->abort(); });
    }

    QLocalServer *m_server;
    WindowLock m_lock;
    std::function<QList<LeftOutPath>(const QStringList &)> m_received;
    std::list<Connection> m_connections; // in the order they came
    qint64 m_held = 0;                   // bytes of unfinished messages, all connections together
};

QLocalServer *listenHolding(WindowLock &lock, const QString &socketPath, QObject *parent,
                            std::function<QList<LeftOutPath>(const QStringList &)> received)
{
    // Holding the lock, this process is the only one that listens here: whatever is at the
    // socket's name was left by a window that ended.
    const QByteArray name = QFile::encodeName(QFileInfo(socketPath).fileName());
    if (::unlinkat(lock.folder, name.constData(), 0) != 0 && errno != ENOENT) {
        release(lock);
        return nullptr;
    }
    auto *server = new QLocalServer(parent);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath)) {
        delete server;
        release(lock);
        return nullptr;
    }
    new Inbox(server, std::exchange(lock, {}), std::move(received));
    return server;
}

} // namespace

QLocalServer *listen(const QString &socketPath, QObject *parent,
                     std::function<QList<LeftOutPath>(const QStringList &)> received)
{
    if (socketPath.isEmpty())
        return nullptr;
    WindowLock lock = takeWindowLock(socketPath);
    if (lock.state != LockState::Taken) {
        release(lock);
        return nullptr;
    }
    return listenHolding(lock, socketPath, parent, std::move(received));
}

Start becomeWindowOrHandOver(const QString &socketPath, const QStringList &paths, QObject *parent,
                             std::function<QList<LeftOutPath>(const QStringList &)> received)
{
    Start start;
    if (socketPath.isEmpty())
        return start;
    WindowLock lock = takeWindowLock(socketPath);
    switch (lock.state) {
    case LockState::Taken:
        start.server = listenHolding(lock, socketPath, parent, std::move(received));
        if (!start.server)
            qWarning("Tarvelin: cannot listen at %s: this window runs on its own, and files named at a later start "
                     "do not reach it.",
                     qUtf8Printable(socketPath));
        break;
    case LockState::HeldElsewhere:
        release(lock);
        start.handedOver = forwardToRunningInstance(socketPath, paths);
        break;
    case LockState::Unusable:
        release(lock);
        qWarning("Tarvelin: cannot use the lock that marks the running window (%s): this start runs on its own.",
                 qUtf8Printable(lock.whyNot));
        break;
    }
    return start;
}

} // namespace instancechannel
