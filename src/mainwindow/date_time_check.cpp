#include "mainwindow/date_time_check.h"

#include "app/app_texts.h"

DateTimeCheck checkDateTime(const QStringList &setToFields, qint64 useDate, bool darkAppearance)
{
    DateTimeCheck result;
    bool empty = true;
    for (const QString &field : setToFields) {
        if (!field.trimmed().isEmpty()) {
            empty = false;
            break;
        }
    }
    if (empty) {
        result.isStatic = 1;
        result.labelText = AppTexts::ltTab1TimeFix();
        // A fixed shift with dates set nowhere else is marked, so it is not applied unnoticed.
        if (useDate == 0)
            result.labelColour = darkAppearance ? QColor(0xFF, 0x80, 0x00) : QColor(0xFF, 0x00, 0x00);
    } else {
        result.isStatic = 0;
        result.labelText = AppTexts::ltTab1TimeInterval();
    }
    return result;
}
