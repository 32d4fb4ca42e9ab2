// Start-up's opening event and files handed in from outside. (Minimal until the
// application core is complete.)
#include "app/app.h"
#include "mainwindow/window1.h"

#include <QStandardPaths>

bool App::Event_Opening()
{
    Preferences(QStringLiteral("R"));
    Window1::instance()->show();
    theFiles.clear();
    pathToExiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    return !pathToExiftool.isEmpty();
}

bool App::Event_OpenDocuments(const QStringList &paths)
{
    if (isProcessing)
        return false;
    theFiles << paths;
    Window1::instance()->showFileList();
    return true;
}
