#pragma once
// What a typed coordinate field says. Only a plain decimal number is taken: an optional
// sign, ASCII digits with at most one decimal point or comma, blanks around it. Anything
// else ("33.8568 S", degrees with minutes, letters) would be written as some other place,
// so it is refused rather than guessed at; south, west and below sea level take a minus.

#include "batch/tag_args.h"

#include <QString>

struct CoordinateReading {
    enum Verdict {
        Empty,        // nothing typed: the axis is not written
        Number,       // `number` is what the GPS arguments are made from
        NotANumber,   // not a plain decimal number
        OutOfRange,   // a latitude beyond ±90 or a longitude beyond ±180
    } verdict = Empty;
    double number = 0;
};

CoordinateReading readCoordinate(Axis axis, const QString &field);
