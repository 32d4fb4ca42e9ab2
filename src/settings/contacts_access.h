#pragma once
// Whether any contact can be read. Contacts are the vCard files that desktop address books
// keep and export in $XDG_DATA_HOME/contacts/ (~/.local/share/contacts/).

#include <QString>

QString contactsFolder();
// True when some *.vcf file there holds a contact that the contacts menu lists.
bool anyContactReadable();

// Rebuilds the main window's contacts menu after the contacts permission changed; leaves
// `App.alwAdrbook` telling whether any contact could be listed.
void rebuildContactsMenu();
