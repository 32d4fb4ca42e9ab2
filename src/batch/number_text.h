#pragma once
// Reading numbers the way the form's fields are read: the number a trimmed text begins
// with (an optional sign, digits and a decimal fraction), 0 when it begins with none.

#include <QString>

// The number at the start of `text` as it stands (nothing trimmed): an optional sign, ASCII
// digits and at most one decimal point, with at least one digit.
struct LeadingNumber {
    qsizetype length = 0;  // characters taken; 0 when the text begins with no number
    bool converted = false;  // false also when the digits are beyond the double range
    double value = 0;      // 0 unless converted
};
LeadingNumber leadingNumberOf(const QString &text);

double leadingNumber(const QString &text);
// The leading number truncated toward zero, clamped to the 64-bit range.
qint64 leadingInteger(const QString &text);
// A coordinate in the "-#.000000" form: six decimals, a point in every locale, no digit
// before the point when the magnitude is below 1, a minus sign only for negatives.
QString coordinateText(double number);
// Zero-padded decimal text of at least `width` digits (a minus sign before negatives).
QString padded(qint64 value, int width);
