/*
 * Switches off the batch-starting commands and makes the window the messages' owner while a
 * BatchHold lives; its destructor restores the previous owner and re-enables only the commands it
 * switched off.
 */
#include "mainwindow/batch_hold.h"

#include "app/menu_bar.h"
#include "app/message_dialog.h"
#include "app/toolbar.h"
#include "mainwindow/window1.h"

#include <QAction>

BatchHold::BatchHold(Window1 *window) : m_noticeOwner(Message::owner())
{
    QList<QAction *> commands;
    for (const char *name : {"FileOpenFile", "FileOpenFolder", "Preferences"})
        commands << MenuBar1::item(QLatin1String(name));
    if (const Toolbar1 *toolbar = window ? window->Toolbar11() : nullptr)
        commands << toolbar->tbProcess << toolbar->tbStartOver;
    // Only enabled commands are recorded, so ending the hold never switches on a command that was
    // already off.
    for (QAction *command : commands)
        if (command && command->isEnabled()) {
            command->setEnabled(false);
            m_switchedOff << command;
        }
    if (window)
        Message::setOwner(window);
}

BatchHold::~BatchHold()
{
    Message::setOwner(m_noticeOwner);
    // A command deleted meanwhile reads as null here and is skipped.
    for (const QPointer<QAction> &command : m_switchedOff)
        if (command)
            command->setEnabled(true);
}
