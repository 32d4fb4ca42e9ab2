#pragma once
// What a typed coordinate field says. Only a plain decimal number is taken (readDecimalField:
// an optional sign, ASCII digits with at most one decimal point or comma). Anything
// else ("33.8568 S", degrees with minutes, letters) would be written as some other place,
// so it is refused rather than guessed at; south, west and below sea level take a minus.
// This is the one reading of the three fields: the check judges it and the GPS arguments
// write its number.

#include "batch/tag_args.h"

#include <QString>

// The largest elevation in metres, above or below sea level, that every GPS tag holds.
// ExifTool writes the XMP altitude as a fraction of signed 32-bit numbers and puts its top
// value, 2147483647, in place of anything larger (the EXIF fraction, unsigned, holds twice
// as much); up to here the fractions it writes are true to a hundred-millionth of the value.
constexpr double kMaxElevationMetres = 2147483647;

struct CoordinateReading {
    enum Verdict {
        Empty,        // nothing typed: the axis is not written
        Number,       // a position on its axis
        NotANumber,   // not a plain decimal number
        OutOfRange,   // a latitude beyond ±90, a longitude beyond ±180, an elevation beyond
                      // ±kMaxElevationMetres
    } verdict = Empty;
    // What the GPS arguments are made from: the number the text begins with (its first
    // comma read as a point), 0 when it begins with none. A refused field stops the batch
    // before any file, so only the number of a `Number` verdict is ever written.
    double number = 0;
};

CoordinateReading readCoordinate(Axis axis, const QString &field);
