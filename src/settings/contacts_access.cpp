#include "settings/contacts_access.h"

#include "app/app.h"
#include "platform/contact_entries.h"
#include "mainwindow/window1.h"

#include <QDir>
#include <QStandardPaths>

QString contactsFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("contacts"));
}

bool anyContactReadable()
{
    // Readable means: at least one contact that the contacts menu would list.
    return !gatherContactEntries(readVCardFolder(contactsFolder())).isEmpty();
}

void rebuildContactsMenu()
{
    if (Window1::exists()) {
        Window1::instance()->buildPopAdrBook();
        return;
    }
    // No main window to show the menu: only the permission is settled, from what can be read.
    App &a = app();
    if (a.alwAdrbook)
        a.alwAdrbook = anyContactReadable();
}
