#include "app/app.h"

#include "app/resources_init.h"
#include "preview/win_drawer.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

std::unique_ptr<App> App::s_instance;

App &App::instance()
{
    ensureResources();
    if (!s_instance)
        s_instance.reset(new App());
    return *s_instance;
}

void App::reset()
{
    s_instance.reset(new App());
}

void App::initSidebar()
{
    // Collect first: closing a window may change the top-level list while we walk it.
    QList<QPointer<QWidget>> previews;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<winDrawer *>(w))
            previews.append(w);
    for (const QPointer<QWidget> &w : previews)
        if (w)
            w->close();
}
