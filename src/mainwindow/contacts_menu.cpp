// The contacts menu on the keywords and geotags page: the postal addresses of the user's
// contacts, so that the map can open at one of them.
#include "mainwindow/window1.h"

#include "app/app.h"
#include "platform/contact_entries.h"
#include "app/popup_rows.h"
#include "settings/contacts_access.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

void Window1::buildPopAdrBook()
{
    App &a = app();
    popup::clearRows(m_PopupMenuAdrBook);
    a.adrBook.clear();

    // Switched off, the contacts are not even read.
    const QStringList rows =
        a.alwAdrbook ? menuContactEntries(gatherContactEntries(readVCardFolder(contactsFolder())))
                     : QStringList();

    if (rows.isEmpty()) {
        popup::addRow(m_PopupMenuAdrBook, App::ltErrNoAccess1());
        m_PopupMenuAdrBook->setEnabled(false);
        a.alwAdrbook = false;
    } else {
        popup::addRow(m_PopupMenuAdrBook, App::ltSelContact());
        popup::addSeparator(m_PopupMenuAdrBook);
        for (const QString &entry : rows)
            popup::addRow(m_PopupMenuAdrBook, entry);
        a.adrBook = rows;
        m_PopupMenuAdrBook->setEnabled(true);
        a.alwAdrbook = true;
    }
    popup::select(m_PopupMenuAdrBook, 0);
}

void Window1::PopupMenuAdrBook_SelectionChanged(QComboBox *menu)
{
    // The prompt, the separator and no selection change nothing; the map window reads the
    // chosen entry itself when it opens.
    if (menu->currentIndex() < 2)
        return;
    m_CheckBoxAddress->setChecked(true);
    popup::select(m_PopupMenuGeotag, -1);
    for (QLineEdit *field : {m_GeoLatitude, m_GeoLongitude, m_GeoElevation})
        field->clear();
}
