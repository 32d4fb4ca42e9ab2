#include "app/handed_paths.h"

#include "app/app.h"
#include "app/left_out_message.h"
#include "app/startup_wait.h"
#include "mainwindow/window1.h"
#include "platform/modal.h"
#include "platform/path_judging.h"
#include "platform/private_temp.h"

#include <QApplication>
#include <QStandardPaths>

#include <algorithm>
#include <utility>

using instancechannel::Forwarding;

namespace {

// Refused paths not yet named in the window, gathered over the whole batch (or start-up), so
// that several later starts meanwhile make one message.
QList<LeftOutPath> &notYetNamed()
{
    static QList<LeftOutPath> refused;
    return refused;
}

bool windowBusy()
{
    return app().isProcessing || StartupHold::active();
}

void nameWhenFree(const QList<LeftOutPath> &refused)
{
    const bool scheduled = !notYetNamed().isEmpty();
    notYetNamed() << refused;
    if (scheduled)
        return;
    whenNoModalWindow(
        qApp,
        [] {
            // Several later starts may have named one path.
            const QList<LeftOutPath> named = eachPathOnce(std::exchange(notYetNamed(), {}));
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

std::optional<LeftOutReason> handedPathsRefusal(bool batchRuns, bool starting)
{
    if (batchRuns)
        return LeftOutReason::BatchRuns;
    if (starting)
        return LeftOutReason::Starting;
    return std::nullopt;
}

QString refusalMessage(const QList<LeftOutPath> &refused, const QString &busyHead)
{
    const bool busyOnly = std::all_of(refused.cbegin(), refused.cend(),
                                      [](const LeftOutPath &path) { return refusedForBeingBusy(path.reason); });
    return (busyOnly ? busyHead : App::ltMsgLeftOut()).arg(refused.size()).arg(pathsWithReasons(refused));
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

QList<LeftOutPath> takeHandedPaths(const QStringList &paths)
{
    if (const std::optional<LeftOutReason> busy = handedPathsRefusal(app().isProcessing, StartupHold::active())) {
        // A path that could not be added once the window is free is refused for that reason:
        // adding it again later would not help.
        QList<LeftOutPath> refused;
        for (const QString &path : paths)
            refused.append(namedPathProblem(path).value_or(LeftOutPath{path, *busy}));
        refused = eachPathOnce(refused);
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
    return leftOut;
}
