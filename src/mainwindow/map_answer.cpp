/*
 * Splits the map page's answer on "~~~" and ":" into its coordinate and address parts. For
 * example, "p:1.5,2.5,30~~~a:Some Street" gives latitude "1.5", longitude "2.5", elevation "30"
 * and address "Some Street".
 */
#include "mainwindow/map_answer.h"

#include <QStringList>

std::optional<MapAnswer> parseMapAnswer(const QString &answer)
{
    if (answer.isEmpty())
        return std::nullopt;
    const QStringList parts = answer.split(QStringLiteral("~~~"));
    const QStringList coordinate = parts.at(0).split(QLatin1Char(':'));
    if (coordinate.size() < 2)
        return std::nullopt;
    // Only the text between the first and second colon counts.
    const QStringList numbers = coordinate.at(1).split(QLatin1Char(','));
    if (numbers.size() < 2)
        return std::nullopt;

    MapAnswer result;
    result.latitude = numbers.at(0);
    result.longitude = numbers.at(1);
    if (numbers.size() > 2)
        result.elevation = numbers.at(2);
    if (parts.size() > 1) {
        // Only the text after the first colon and before any second one is taken, so an address
        // that holds a colon is cut there.
        const QStringList address = parts.at(1).split(QLatin1Char(':'));
        if (address.size() > 1)
            result.address = address.at(1);
    }
    return result;
}
