#include "app/handed_paths.h"

#include "app/app.h"
#include "app/file_intake.h"
#include "app/startup_wait.h"
#include "mainwindow/window1.h"
#include "platform/modal.h"
#include "platform/private_temp.h"

#include <QApplication>
#include <QStandardPaths>

#include <algorithm>
#include <utility>

using instancechannel::Forwarding;
using instancechannel::RefusedPath;

namespace {

// Refused paths not yet named in the window, gathered over the whole batch (or start-up), so
// that several later starts meanwhile make one message.
QList<RefusedPath> &notYetNamed()
{
    static QList<RefusedPath> refused;
    return refused;
}

bool windowBusy()
{
    return app().isProcessing || StartupHold::active();
}

void nameWhenFree(const QList<RefusedPath> &refused)
{
    const bool scheduled = !notYetNamed().isEmpty();
    notYetNamed() << refused;
    if (scheduled)
        return;
    whenNoModalWindow(
        qApp,
        [] {
            const QList<RefusedPath> named = std::exchange(notYetNamed(), {});
            if (!named.isEmpty())
                app().showMessage(refusalMessage(named, App::ltMsgNotAddedLater()), QString());
        },
        windowBusy);
}

} // namespace

QString instanceSocketPath()
{
    const QString session = QGuiApplication::platformName() + QLatin1Char('|')
                            + QString::fromLocal8Bit(qgetenv("WAYLAND_DISPLAY")) + QLatin1Char('|')
                            + QString::fromLocal8Bit(qgetenv("DISPLAY")) + QLatin1Char('|')
                            + QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return instancechannel::socketPath(privateTempFolderNow(), session);
}

QString handedPathsRefusal(bool batchRuns, bool starting)
{
    if (batchRuns)
        return App::ltMsgNotAddedBatch();
    if (starting)
        return App::ltMsgNotAddedStarting();
    return {};
}

QString refusalMessage(const QList<RefusedPath> &refused, const QString &busyHead)
{
    QList<LeftOutPath> named;
    for (const RefusedPath &path : refused)
        named.append({path.path, path.reason});
    const bool busyOnly = std::all_of(refused.cbegin(), refused.cend(), [](const RefusedPath &path) {
        return path.reason == App::ltMsgNotAddedBatch() || path.reason == App::ltMsgNotAddedStarting();
    });
    return (busyOnly ? busyHead : App::ltMsgLeftOut()).arg(refused.size()).arg(pathsWithReasons(named));
}

QString handoverReport(const Forwarding &forwarding)
{
    if (!forwarding.answered)
        return App::ltMsgNotAddedNoAnswer();
    if (forwarding.refused.isEmpty())
        return {};
    return refusalMessage(forwarding.refused, App::ltMsgNotAddedNow());
}

int handoverExitStatus(const Forwarding &forwarding)
{
    return forwarding.answered && forwarding.refused.isEmpty() ? 0 : 1;
}

QList<RefusedPath> takeHandedPaths(const QStringList &paths)
{
    const QString reason = handedPathsRefusal(app().isProcessing, StartupHold::active());
    if (!reason.isEmpty()) {
        // A path that could not be added once the window is free is refused for that reason:
        // adding it again later would not help.
        QList<RefusedPath> refused;
        for (const QString &path : paths) {
            const QString problem = namedPathProblem(path);
            refused.append({path, problem.isEmpty() ? reason : problem});
        }
        if (!refused.isEmpty())
            nameWhenFree(refused);
        return refused;
    }
    // A failure is told in the window, like any other of its handlers.
    QList<LeftOutPath> leftOut;
    Window1::guarded([&] { return app().Event_OpenDocuments(paths, &leftOut); });
    if (Window1::exists()) {
        Window1::instance()->raise();
        Window1::instance()->activateWindow();
    }
    QList<RefusedPath> refused;
    for (const LeftOutPath &path : leftOut)
        refused.append({path.path, path.reason});
    return refused;
}
