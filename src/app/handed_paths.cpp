#include "app/handed_paths.h"

#include "app/app.h"
#include "app/file_intake.h"
#include "app/startup_wait.h"
#include "batch/file_outcomes.h"
#include "mainwindow/window1.h"
#include "platform/modal.h"
#include "platform/private_temp.h"

#include <QApplication>
#include <QStandardPaths>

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
                app().showMessage(App::ltMsgNotAddedLater().arg(named.size()).arg(refusedLines(named)), QString());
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

QString refusedLines(const QList<RefusedPath> &refused)
{
    QList<FileProblem> problems;
    for (qsizetype i = 0; i < refused.size(); ++i)
        problems.append({i, displayedName(refused.at(i).path), BatchWork::Tags, refused.at(i).reason});
    // The list a batch shows at its end, without its head line.
    QStringList lines = fileProblemReport(problems).mid(1);
    if (!lines.isEmpty() && lines.constFirst().isEmpty())
        lines.removeFirst();
    return lines.join(QLatin1Char('\n'));
}

QString handoverReport(const Forwarding &forwarding)
{
    if (!forwarding.answered)
        return App::ltMsgNotAddedNoAnswer();
    if (forwarding.refused.isEmpty())
        return {};
    return App::ltMsgNotAddedNow().arg(forwarding.refused.size()).arg(refusedLines(forwarding.refused));
}

int handoverExitStatus(const Forwarding &forwarding)
{
    return forwarding.answered && forwarding.refused.isEmpty() ? 0 : 1;
}

QList<RefusedPath> takeHandedPaths(const QStringList &paths)
{
    const QString reason = handedPathsRefusal(app().isProcessing, StartupHold::active());
    if (!reason.isEmpty()) {
        QList<RefusedPath> refused;
        for (const QString &path : paths)
            refused.append({path, reason});
        if (!refused.isEmpty())
            nameWhenFree(refused);
        return refused;
    }
    // A failure is told in the window, like any other of its handlers.
    Window1::guarded([&] { return app().Event_OpenDocuments(paths); });
    if (Window1::exists()) {
        Window1::instance()->raise();
        Window1::instance()->activateWindow();
    }
    return {};
}
