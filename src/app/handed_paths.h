#pragma once
// Paths that a later start of the program hands to the running one. The running window takes
// them, or, while a batch works through the list or start-up holds the window, refuses them
// all. A refusal is said twice: the later start prints it and ends with a failure status, and
// the window names the paths once it is free again (a message, never a question during the
// batch). What the window cannot take at all (a name that is not UTF-8, nothing there, a
// pipe) is refused with that reason, busy or not, and said twice alike. The window comes to
// the front only when it took the paths.

#include "platform/instance_channel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The socket through which the starts of this user's session find each other (see
// instancechannel::socketPath): one per display and configuration folder.
QString instanceSocketPath();

// Why the window takes no paths from outside now; nothing when it takes them.
std::optional<LeftOutReason> handedPathsRefusal(bool batchRuns, bool starting);

// The message naming `refused` (see pathsWithReasons) under `busyHead` when the window
// refused them all for being busy, to be added again once it is free; otherwise under the
// head of what was left out, since some cannot be added as they are.
QString refusalMessage(const QList<LeftOutPath> &refused, const QString &busyHead);

// What a later start prints on its error output about its handover (empty when every path
// was taken), and the status it ends with: a failure unless the running instance said it
// took every path.
QString handoverReport(const instancechannel::Forwarding &forwarding);
int handoverExitStatus(const instancechannel::Forwarding &forwarding);

// The running instance's side: takes `paths` into the file list and brings the window to
// the front, or refuses them all and names them later; returns the refused paths.
QList<LeftOutPath> takeHandedPaths(const QStringList &paths);
