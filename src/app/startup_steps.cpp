#include "app/startup_steps.h"

#include "app/app.h"
#include "mainwindow/map_scheme.h"
#include "platform/file_size_signal.h"

#include <QApplication>

void prepareProcess()
{
    ignoreFileSizeSignal();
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
