// Opening a file's preview window from the file list.
#include "mainwindow/window1.h"

#include "app/app.h"
#include "preview/win_drawer.h"

#include <QApplication>

void Window1::showPreview(int row)
{
    const QStringList &files = app().theFiles;
    if (row < 0 || row >= files.size() || files.at(row).isEmpty())
        return;
    const QString &path = files.at(row);
    // One preview per file, found by its full path (file names are case-sensitive here).
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *drawer = qobject_cast<winDrawer *>(window);
        if (drawer && drawer->filePath() == path) {
            drawer->show();
            drawer->raise();
            drawer->activateWindow();
            return;
        }
    }
    auto *drawer = new winDrawer(path);
    drawer->show();
}
