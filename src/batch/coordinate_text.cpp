/*
 * Sorts a typed coordinate into empty, a number, not a number or out of range. The limit depends
 * on the axis: 90 for latitude, 180 for longitude, and kMaxElevationMetres otherwise.
 */
#include "batch/coordinate_text.h"

#include "batch/number_text.h"

#include <cmath>

CoordinateReading readCoordinate(Axis axis, const QString &field)
{
    const DecimalField typed = readDecimalField(field);
    if (typed.verdict == DecimalField::Empty)
        return {};
    if (typed.verdict == DecimalField::NotANumber)
        return {CoordinateReading::NotANumber, typed.number};
    const double limit = axis == Axis::Latitude ? 90 : axis == Axis::Longitude ? 180 : kMaxElevationMetres;
    // Both signs are judged alike: -91 as a latitude is out of range.
    if (std::fabs(typed.number) > limit)
        return {CoordinateReading::OutOfRange, typed.number};
    return {CoordinateReading::Number, typed.number};
}
