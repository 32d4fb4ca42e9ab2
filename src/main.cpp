#include "app/app.h"
#include "app/file_intake.h"
#include "app/handed_paths.h"
#include "app/startup_steps.h"
#include "platform/instance_channel.h"

#include <QApplication>

#include <cstdio>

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

} // namespace

int main(int argc, char *argv[])
{
    prepareProcess();
    QApplication application(argc, argv);
    nameApplication();

    const QStringList paths = commandLinePaths();
    const QString socket = instanceSocketPath();
    // A running instance takes the paths, or says which it refused: this start says so
    // where it was started from, and fails when not every path was taken.
    const instancechannel::Forwarding handover = instancechannel::forwardToRunningInstance(socket, paths);
    if (handover.reached) {
        if (const QString report = handoverReport(handover); !report.isEmpty())
            std::fprintf(stderr, "%s\n", report.toLocal8Bit().constData());
        return handoverExitStatus(handover);
    }
    instancechannel::listen(socket, &application, takeHandedPaths);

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
