#include "app/app.h"
#include "app/file_intake.h"
#include "mainwindow/map_scheme.h"
#include "mainwindow/window1.h"
#include "platform/file_size_signal.h"
#include "platform/instance_channel.h"
#include "platform/private_temp.h"

#include <QApplication>
#include <QStandardPaths>

namespace {

// Paths named on the command line, made absolute here: a running instance that receives
// them has its own current folder.
QStringList commandLinePaths()
{
    QStringList paths;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    for (const QString &argument : arguments)
        if (!argument.isEmpty())
            paths << systemPath(argument);
    return paths;
}

void takeForwardedPaths(const QStringList &paths)
{
    // Runs from the event loop: nothing may escape it.
    try {
        app().Event_OpenDocuments(paths);
        if (Window1::exists()) {
            Window1::instance()->raise();
            Window1::instance()->activateWindow();
        }
    } catch (...) {
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // Before anything is written (the preference file is created at first start).
    ignoreFileSizeSignal();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    registerMapScheme();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvelin"));
    QApplication::setApplicationVersion(App::Version());

    const QStringList paths = commandLinePaths();
    const QString session = QGuiApplication::platformName() + QLatin1Char('|')
                            + QString::fromLocal8Bit(qgetenv("WAYLAND_DISPLAY")) + QLatin1Char('|')
                            + QString::fromLocal8Bit(qgetenv("DISPLAY")) + QLatin1Char('|')
                            + QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    const QString socket = instancechannel::socketPath(privateTempFolderNow(), session);
    if (instancechannel::forwardToRunningInstance(socket, paths))
        return 0;
    instancechannel::listen(socket, &application, takeForwardedPaths);

    App::bindMenuHandlers();
    try {
        if (!app().Event_Opening())
            return 1;
        if (!paths.isEmpty())
            app().Event_OpenDocuments(paths);
    } catch (const std::exception &e) {
        qCritical("Tarvelin could not start: %s", e.what());
        return 1;
    }
    return application.exec();
}
