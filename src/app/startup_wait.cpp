#include "app/startup_wait.h"

#include "app/app.h"
#include "app/menu_bar.h"
#include "app/message_dialog.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

namespace {

// The menu bars share their actions, so those of one bar are every window's.
QList<QAction *> menuCommands(QWidget *window)
{
    QList<QAction *> commands;
    if (const QMenuBar *bar = window ? window->findChild<QMenuBar *>() : nullptr)
        for (const QAction *menuAction : bar->actions())
            if (const QMenu *menu = menuAction->menu())
                commands += menu->actions();
    return commands;
}

int &holdsAlive()
{
    static int count = 0;
    return count;
}

} // namespace

bool StartupHold::active()
{
    return holdsAlive() > 0;
}

StartupHold::StartupHold(QWidget *mainWindow) : m_window(mainWindow)
{
    ++holdsAlive();
    const QAction *quit = MenuBar1::item(QStringLiteral("FileQuit"));
    for (QAction *command : menuCommands(mainWindow))
        if (command != quit && !command->isSeparator() && command->isEnabled()) {
            command->setEnabled(false);
            m_switchedOff << command;
        }
    if (m_window) {
        m_focus = m_window->focusWidget();
        m_window->setEnabled(false);
    }
    Message::setOwner(mainWindow);
}

StartupHold::~StartupHold()
{
    --holdsAlive();
    Message::setOwner(nullptr);
    if (m_window) {
        m_window->setEnabled(true);
        // Greying the window took the keyboard from its control (the file list, where the
        // keyboard starts); without it back, Qt would give the keyboard to the first control
        // that takes Tab.
        if (m_focus && m_window->isAncestorOf(m_focus))
            m_focus->setFocus(Qt::OtherFocusReason);
    }
    for (const QPointer<QAction> &command : m_switchedOff)
        if (command)
            command->setEnabled(true);
}

StartupWait::StartupWait()
{
    // A notice of its own: the main window's status line would be greyed with the window.
    Message::hideFirstButton();
    app().showMessage(App::ltMsgExiftoolWait(), QStringLiteral("P"));
    // After the notice, which puts the arrow back for the messages that wait for an answer.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

StartupWait::~StartupWait()
{
    QApplication::restoreOverrideCursor();
    Message::closeIfOpen();
}
