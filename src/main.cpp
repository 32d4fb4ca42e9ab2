#include "app/app.h"
#include "app/handed_paths.h"
#include "app/startup_steps.h"
#include "platform/instance_channel.h"
#include "platform/name_text.h"
#include "platform/path_judging.h"

#include <QApplication>

#include <cstdio>

namespace {

// Paths named on the command line, made absolute here: a running instance that receives
// them has its own current folder. They are read as the bytes given, so that a name that is
// not valid UTF-8 can still be shown as it is.
QStringList commandLinePaths(int argc, char *argv[])
{
    QStringList paths;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '\0')
            paths << systemPath(nameKeepingBytes(QByteArray(argv[i])));
    return paths;
}

} // namespace

int main(int argc, char *argv[])
{
    prepareProcess();
    QApplication application(argc, argv);
    nameApplication();

    // Qt has taken its own options out of argv.
    const QStringList paths = commandLinePaths(argc, argv);
    // This start becomes the window, or hands the paths to the one running, says where it was
    // started from which of them were not taken, and fails unless every path was taken.
    const instancechannel::Start start =
        instancechannel::becomeWindowOrHandOver(instanceSocketPath(), paths, &application, takeHandedPaths);
    if (start.handedOver) {
        if (const QString report = handoverReport(*start.handedOver); !report.isEmpty())
            std::fprintf(stderr, "%s\n", report.toLocal8Bit().constData());
        return handoverExitStatus(*start.handedOver);
    }

    App::bindMenuHandlers();
    quitOnTermination();
    try {
        if (!app().Event_Opening())
            return 1;
        if (!paths.isEmpty())
            app().Event_OpenDocuments(paths);
        noticeLeftAtStart();
    } catch (const std::exception &e) {
        qCritical("Tarvelin could not start: %s", e.what());
        return 1;
    }
    return application.exec();
}
