// The contacts menu on the Keywords and Geotags page.
#include "mainwindow/window1.h"

#include "app/app.h"
#include "mainwindow/popup_rows.h"
#include "settings/contacts_access.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

// Rows below index 2 are the prompt and the separator that buildPopAdrBook puts first, so choosing
// them changes nothing.
void Window1::PopupMenuAdrBook_SelectionChanged(QComboBox *menu)
{
    if (menu->currentIndex() < 2)
        return;
    // A contact's address replaces a geotag: the geotag menu is left with no selection (-1) and
    // the coordinate fields are emptied.
    m_CheckBoxAddress->setChecked(true);
    popup::select(m_PopupMenuGeotag, -1);
    for (QLineEdit *field : {m_GeoLatitude, m_GeoLongitude, m_GeoElevation})
        field->clear();
}

void Window1::buildPopAdrBook()
{
    if (!app().alwAdrbook)
        return;
    popup::clearRows(m_PopupMenuAdrBook);
    if (!anyContactReadable()) {
        popup::addRow(m_PopupMenuAdrBook, App::ltErrNoAccess1());
        m_PopupMenuAdrBook->setEnabled(false);
        // With the flag off, later rebuilds return at once, leaving the error row and the disabled
        // menu in place.
        app().alwAdrbook = false;
        return;
    }
    // Rebuilt after access was granted again, the menu is usable again.
    m_PopupMenuAdrBook->setEnabled(true);
    popup::addRow(m_PopupMenuAdrBook, App::ltSelContact());
    popup::addSeparator(m_PopupMenuAdrBook);
    for (const QString &address : app().adrBook)
        popup::addRow(m_PopupMenuAdrBook, address);
}

