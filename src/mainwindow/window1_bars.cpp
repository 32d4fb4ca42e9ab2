// The application's menu bar and toolbar in the main window.
#include "mainwindow/window1.h"

#include "app/menu_bar.h"
#include "app/toolbar.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

void Window1::installMenuBar()
{
    setMenuBar(MenuBar1::build(this));
}

void Window1::installToolbar()
{
    m_Toolbar11 = new Toolbar1(this);
    m_Toolbar11->setObjectName(QStringLiteral("Toolbar11"));
    addToolBar(Qt::TopToolBarArea, m_Toolbar11);
    // Appending keeps the toolbar in the creation-order list that controls() returns.
    m_controls.append(m_Toolbar11);
    connect(m_Toolbar11, &Toolbar1::Pressed, this,
            [this](QAction *item) {
                // The toolbar's handler runs under guarded, so any exception it throws becomes a
                // message instead of reaching the event loop.
                guarded([&] { Toolbar11_Pressed(m_Toolbar11, item); return true; });
            });
}

QAction *Window1::menuItem(const QString &name) const
{
    // Answers nullptr when this window's menu bar has no item or menu of that name.
    return MenuBar1::itemIn(menuBar(), name);
}
