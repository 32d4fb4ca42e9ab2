#include "app/app.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvelin"));
    QApplication::setQuitOnLastWindowClosed(true);
    if (!app().Event_Opening())
        return 1;
    return application.exec();
}
