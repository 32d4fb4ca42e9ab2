#include "batch/coordinate_text.h"

#include "batch/number_text.h"

#include <cmath>

CoordinateReading readCoordinate(Axis axis, const QString &field)
{
    QString text = field.trimmed();
    if (text.isEmpty())
        return {};
    // A decimal comma; a second separator is left in place and ends the number.
    if (const qsizetype comma = text.indexOf(QLatin1Char(',')); comma >= 0)
        text[comma] = QLatin1Char('.');
    const LeadingNumber leading = leadingNumberOf(text);
    if (leading.length != text.size() || !leading.converted || !std::isfinite(leading.value))
        return {CoordinateReading::NotANumber, leading.value};
    const double limit = axis == Axis::Latitude ? 90 : axis == Axis::Longitude ? 180 : kMaxElevationMetres;
    if (std::fabs(leading.value) > limit)
        return {CoordinateReading::OutOfRange, leading.value};
    return {CoordinateReading::Number, leading.value};
}
