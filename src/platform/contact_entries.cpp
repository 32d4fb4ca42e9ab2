/*
 * Builds the contacts-menu rows from vCard contacts. Neighbouring repeats are dropped while
 * entries are gathered; the menu list is then sorted and fully deduplicated, ignoring letter case.
 */
#include "platform/contact_entries.h"

#include <algorithm>

namespace {
const QString kNameAddressSeparator = QStringLiteral(" -- ");

bool sameEntry(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
} // namespace

std::optional<QString> contactEntry(const VCardContact &contact)
{
    if (contact.addresses.isEmpty())
        return std::nullopt;
    if (contact.firstName.isEmpty() && contact.lastName.isEmpty())
        return std::nullopt;
    const VCardAddress &first = contact.addresses.first();
    if (first.street.isEmpty())
        return std::nullopt;
    // Take last name L, first name F, and a first address with street S, city C and country K.
    // These give the entry "L, F -- S, C K".
    return contact.lastName + QStringLiteral(", ") + contact.firstName + kNameAddressSeparator
           + first.street + QStringLiteral(", ") + first.city + QLatin1Char(' ') + first.country;
}

QStringList gatherContactEntries(const QList<VCardContact> &contacts)
{
    QStringList gathered;
    for (const VCardContact &contact : contacts) {
        const std::optional<QString> entry = contactEntry(contact);
        if (entry && (gathered.isEmpty() || !sameEntry(gathered.last(), *entry)))
            gathered << *entry;
    }
    return gathered;
}

QStringList menuContactEntries(const QStringList &gathered)
{
    QStringList sorted = gathered;
    // The stable sort keeps entries that differ only in case in their gathered order, so the first
    // of them is the one kept.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    QStringList rows;
    QString lastAdded;
    for (const QString &entry : sorted) {
        if (sameEntry(entry, lastAdded))
            continue;
        rows << entry;
        lastAdded = entry;
    }
    return rows;
}

QString contactAddress(const QString &entry)
{
    // An entry without the separator gives an empty address, since value(1) of a one-part list is
    // empty.
    return entry.split(kNameAddressSeparator).value(1);
}
