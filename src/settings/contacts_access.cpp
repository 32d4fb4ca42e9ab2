#include "settings/contacts_access.h"

#include "app/app.h"
#include "mainwindow/window1.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

QString contactsFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("contacts"));
}

bool anyContactReadable()
{
    const QDir dir(contactsFolder());
    const QStringList files =
        dir.entryList({QStringLiteral("*.vcf"), QStringLiteral("*.VCF")}, QDir::Files | QDir::Readable);
    for (const QString &name : files) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // A vCard announces itself at its start; no need to read a large file whole.
        if (file.read(64 * 1024).toUpper().contains("BEGIN:VCARD"))
            return true;
    }
    return false;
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
