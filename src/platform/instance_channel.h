#pragma once
// One running Tarvelin per user: a later start hands the paths named on its command line
// to the running instance over a local socket that only this user can reach, hears back
// which of them the instance did not take and why, and ends.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdio> // P_tmpdir
#include <functional>
#include <optional>

class QLocalServer;

namespace instancechannel {

// A path the running instance did not take, and why, in the words of its user's language.
struct RefusedPath {
    QString path;
    QString reason;
    bool operator==(const RefusedPath &) const = default;
};

// What became of paths handed to a running instance.
struct Forwarding {
    bool reached = false;  // an instance listened and took the paths in
    bool answered = false; // it said in time which of them it did not take
    QList<RefusedPath> refused;
};

// The socket's full path: in the user's runtime folder ($XDG_RUNTIME_DIR) when that is a
// real folder of this user's with mode 0700, else in `privateFolder` (the private folder
// under the system temp folder, which every start of the user finds at the same place).
// A socket's path holds at most 107 bytes: when both folders lie deeper, the private folder
// under `shortBase` (the system's own temp folder) takes the socket. Its name follows
// `session` (display and configuration folder), so an instance on another display or with
// other settings is a separate one. Empty when neither folder is private, and, said once on
// the error output, when no private folder is short enough: then no socket is used.
QString socketPath(const QString &privateFolder, const QString &session,
                   const QString &shortBase = QStringLiteral(P_tmpdir));

// Sends `paths` to a running instance listening at `socketPath` and waits, at most
// `answerTimeoutMs`, for its answer. Not `reached` when none listens there. The running
// instance answers from its event loop, so this must not be called from the thread that
// runs the listening instance's loop.
Forwarding forwardToRunningInstance(const QString &socketPath, const QStringList &paths, int connectTimeoutMs = 1000,
                                    int answerTimeoutMs = 20000);

// Listens at `socketPath` (replacing a socket left by an instance that ended) and calls
// `received` with each list of paths another start sends; what it returns, the paths it
// did not take, goes back as the answer. The server lives as long as `parent`. Returns
// nullptr when listening failed.
QLocalServer *listen(const QString &socketPath, QObject *parent,
                     std::function<QList<RefusedPath>(const QStringList &)> received);

// The wire format: one line each way, a JSON array (any file name survives it; JSON keeps
// line feeds inside names escaped, so the line ends only where the message does).
QByteArray encodePaths(const QStringList &paths);
std::optional<QStringList> decodePaths(const QByteArray &bytes);
QByteArray encodeRefusals(const QList<RefusedPath> &refused);
std::optional<QList<RefusedPath>> decodeRefusals(const QByteArray &bytes);

} // namespace instancechannel
