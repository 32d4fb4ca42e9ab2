/*
 * Builds the map page's query from the first source that is set: the chosen contact, the typed
 * coordinates, the default coordinates, then a fixed position.
 */
#include "mainwindow/map_request.h"

#include "platform/contact_entries.h"
#include "mainwindow/map_scheme.h"

#include <QUrl>

QString mapPageQuery(const MapRequestSources &s)
{
    // Contact entries start at menu row 2, so row 2 gives entry 0; rows 0, 1 and -1 give a
    // negative entry and fall through.
    const int entry = s.contactRow - 2;
    if (entry >= 0 && entry < s.adrBook.size())
        return QStringLiteral("adr=")
               + QString::fromLatin1(QUrl::toPercentEncoding(contactAddress(s.adrBook.at(entry))));
    // Each source counts only with both of its values; a text of blanks counts as set.
    if (!s.latitude.isEmpty() && !s.longitude.isEmpty())
        return QStringLiteral("lat=") + s.latitude + QStringLiteral("&lon=") + s.longitude;
    // value() gives an empty text for a missing entry, so a list of fewer than two entries falls
    // through.
    if (!s.setCoords.value(0).isEmpty() && !s.setCoords.value(1).isEmpty())
        return QStringLiteral("lat=") + s.setCoords.at(0) + QStringLiteral("&lon=") + s.setCoords.at(1);
    // The fixed position, used when no source is set.
    return QStringLiteral("lat=52.139614&lon=6.2078");
}

QString mapPageAddress(const MapRequestSources &sources)
{
    return mapPageBase() + mapPageQuery(sources);
}
