#include "batch/coordinate_text.h"

#include <QRegularExpression>
#include <cmath>

CoordinateReading readCoordinate(Axis axis, const QString &field)
{
    // [0-9], not \d: digits of other scripts would not convert.
    static const QRegularExpression plain(QStringLiteral("^[+-]?(?:[0-9]+(?:[.,][0-9]*)?|[.,][0-9]+)$"));
    QString text = field.trimmed();
    if (text.isEmpty())
        return {};
    if (!plain.match(text).hasMatch())
        return {CoordinateReading::NotANumber};
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return {CoordinateReading::NotANumber};
    const double limit = axis == Axis::Latitude ? 90 : axis == Axis::Longitude ? 180 : INFINITY;
    if (std::fabs(number) > limit)
        return {CoordinateReading::OutOfRange, number};
    return {CoordinateReading::Number, number};
}
