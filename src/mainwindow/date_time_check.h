#pragma once
// Whether the shift row of the Dates and Times page is a fixed shift of each file's own
// dates (the set-to row is empty) or the interval between successive files (a date is set),
// and how the label in front of the shift row shows it.

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>

struct DateTimeCheck {
    int isStatic = 1;                 // 1 fixed shift, 0 interval
    QString labelText;                // the shift row's label
    std::optional<QColor> labelColour;  // none: the system's text colour
};

// `setToFields`: the texts of the seven set-to fields (year to sub-second).
DateTimeCheck checkDateTime(const QStringList &setToFields, qint64 useDate, bool darkAppearance);
