#pragma once
// One running Tarvelin per user: a later start hands the paths named on its command line
// to the running instance over a local socket that only this user can reach, hears back
// which of them the instance did not take and why, and ends.

#include "platform/left_out_path.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdio> // P_tmpdir
#include <functional>
#include <optional>

class QLocalServer;

namespace instancechannel {

// What became of paths handed to a running instance.
struct Forwarding {
    bool reached = false;  // an instance listened and took the paths in
    bool answered = false; // it said in time which of them it did not take
    QList<LeftOutPath> refused;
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
// `answerTimeoutMs`, for its answer. Not `reached` when none could be reached within
// `connectTimeoutMs` (a window that holds its lock and does not listen yet is tried again
// until then). The running instance answers from its event loop, so this must not be called
// from the thread that runs the listening instance's loop.
Forwarding forwardToRunningInstance(const QString &socketPath, const QStringList &paths, int connectTimeoutMs = 1000,
                                    int answerTimeoutMs = 20000);

// Listens at `socketPath` as the window of its session, once it holds the window's lock (see
// becomeWindowOrHandOver), and calls `received` with each list of paths another start sends
// while that start still waits; what it returns, the paths it did not take, goes back as the
// answer. Holding the lock, it replaces a socket left by a window that ended. The server, and
// with it the lock, lives as long as `parent`. Returns nullptr when another process holds the
// lock, when the lock cannot be had safely, or when listening failed.
//
// What other starts send is bounded: at most a few connections at once (a new one ends the
// oldest that has not sent its whole message), a size for each message and for all of them
// together (past it, the connection holding the most is ended), and a few seconds for each
// connection, so that a start that sends half a message and stays holds nothing for long.
QLocalServer *listen(const QString &socketPath, QObject *parent,
                     std::function<QList<LeftOutPath>(const QStringList &)> received);

// What a start found when it looked for the window of its session.
struct Start {
    QLocalServer *server = nullptr;       // this start is the window: it holds the lock and listens
    std::optional<Forwarding> handedOver; // another process is the window: what became of the paths
};

// Which process is the window is decided by a lock on a file beside the socket (its name and
// ".lock", in the same checked folder), which the window holds for its life and the system
// lets go when the process ends, however it ends: a frozen window still holds it. A start that
// takes the lock listens (listen); one that finds it held hands `paths` over and never
// listens, even when the window does not answer. Neither (no `server`, no `handedOver`) when
// `socketPath` is empty or the lock cannot be had safely (said on the error output): this
// start then runs on its own.
Start becomeWindowOrHandOver(const QString &socketPath, const QStringList &paths, QObject *parent,
                             std::function<QList<LeftOutPath>(const QStringList &)> received);

// The wire format: one line each way, a JSON array (any file name survives it; JSON keeps
// line feeds inside names escaped, so the line ends only where the message does). A refused
// path goes back with its reason as a kind and the system's error number, never in words:
// the start that shows it words it in its own language.
QByteArray encodePaths(const QStringList &paths);
std::optional<QStringList> decodePaths(const QByteArray &bytes);
QByteArray encodeRefusals(const QList<LeftOutPath> &refused);
std::optional<QList<LeftOutPath>> decodeRefusals(const QByteArray &bytes);

} // namespace instancechannel
