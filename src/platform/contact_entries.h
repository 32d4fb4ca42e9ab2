#pragma once
// The rows of the contacts menu: one text per contact with a name and a street in its first
// postal address, "last, first -- street, city country". The text after " -- " is the
// address the map page looks up.

#include "platform/vcard_reader.h"

#include <QStringList>
#include <optional>

// The entry of one contact, or nothing when it has no name, no postal address, or no
// street in its first postal address.
std::optional<QString> contactEntry(const VCardContact &contact);

// The entries of the contacts in their order, an entry equal to the one just before it
// (ignoring letter case) gathered once.
QStringList gatherContactEntries(const QList<VCardContact> &contacts);

// The menu's list: sorted ignoring letter case, each distinct entry once.
QStringList menuContactEntries(const QStringList &gathered);

// The address part of an entry: the text after its first " -- " (up to a further one).
QString contactAddress(const QString &entry);
