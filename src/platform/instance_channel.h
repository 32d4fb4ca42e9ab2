#pragma once
// One running Tarvelin per user: a later start hands the paths named on its command line
// to the running instance over a local socket that only this user can reach, and ends.

#include <QObject>
#include <QStringList>
#include <cstdio> // P_tmpdir
#include <functional>

class QLocalServer;

namespace instancechannel {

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

// Sends `paths` to a running instance listening at `socketPath`; false when none answers.
bool forwardToRunningInstance(const QString &socketPath, const QStringList &paths, int timeoutMs = 1000);

// Listens at `socketPath` (replacing a socket left by an instance that ended) and calls
// `received` with each list of paths another start sends. The server lives as long as
// `parent`. Returns nullptr when listening failed.
QLocalServer *listen(const QString &socketPath, QObject *parent,
                     std::function<void(const QStringList &)> received);

// The wire format: a JSON array of strings (any file name survives it).
QByteArray encodePaths(const QStringList &paths);
std::optional<QStringList> decodePaths(const QByteArray &bytes);

} // namespace instancechannel
