#include "preview/win_drawer.h"

#include "app/app.h"

winDrawer::winDrawer(const QString &filePath, QWidget *parent)
    : QWidget(parent, Qt::Window), m_filePath(filePath)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(App::ltPreviewWin());
}
