#include "app/startup_steps.h"

#include "app/app.h"
#include "app/file_intake.h"
#include "app/menu_bar.h"
#include "mainwindow/map_scheme.h"
#include "platform/file_size_signal.h"
#include "platform/modal.h"
#include "platform/termination_signal.h"
#include "platform/tool_orphans.h"
#include "platform/tool_watch.h"

#include <QAction>
#include <QApplication>

void prepareProcess()
{
    ignoreFileSizeSignal();
    // Forked while no thread runs yet, and small: it stops the tools should the program die.
    startToolWatch();
    // What a tool leaves running stays this program's to stop, on every system.
    adoptOrphans();
    if (QCoreApplication::instance())
        return;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    registerMapScheme();
}

void nameApplication()
{
    QApplication::setApplicationName(QStringLiteral("Tarvelin"));
    QApplication::setApplicationVersion(App::Version());
}

void quitOnTermination()
{
    catchTermination([] {
        // Nobody answers a window at the session's end: a message waiting for a click would hold
        // the batch, and with it the program, for ever.
        answerModalWindowsForEnding();
        if (QAction *quit = MenuBar1::item(QStringLiteral("FileQuit")))
            quit->trigger();
    });
}

void noticeLeftAtStart() { app().noticeLeftOut(Intake{}); }
