#pragma once
// The address of the map page: where the map opens, from the first source that is set: the
// contact chosen in the contacts menu, the coordinates typed in the main window, the default
// coordinates, or a fixed position.

#include <QString>
#include <QStringList>

struct MapRequestSources {
    int contactRow = -1;     // selected row of the contacts menu (-1: none)
    QStringList adrBook;     // the contacts menu's entries (row r shows entry r - 2)
    QString latitude;        // the main window's fields, as typed
    QString longitude;
    QStringList setCoords;   // entries 0 and 1: the default coordinates
};

// The page's query: "adr=<encoded address>" or "lat=<latitude>&lon=<longitude>". The
// coordinates go in as typed; the address is percent-encoded as one value.
QString mapPageQuery(const MapRequestSources &sources);

// The page as the application serves it, followed by the query.
QString mapPageAddress(const MapRequestSources &sources);
