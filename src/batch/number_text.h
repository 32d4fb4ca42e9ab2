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

// A number field of the form as typed: blanks around it, an optional sign, ASCII digits with
// at most one decimal point or comma. This is the one reading of every field whose text is
// written as a number (the position, the lens numbers), so that "24,5" is 24.5 everywhere
// and no field reads a text that another refuses.
struct DecimalField {
    enum Verdict {
        Empty,       // nothing typed
        Number,      // a plain decimal number
        NotANumber,  // anything else ("24.5mm", "24,5,1", letters): refused, not guessed at
    } verdict = Empty;
    // The text with its decimal comma as a point ("24,5" gives "24.5"), otherwise as typed,
    // trimmed; for a refused field the number is still what the text begins with (0 when it
    // begins with none).
    QString text;
    double number = 0;
};
DecimalField readDecimalField(const QString &field);
// The leading number truncated toward zero, clamped to the 64-bit range.
qint64 leadingInteger(const QString &text);
// A coordinate in the "-#.000000" form: six decimals, a point in every locale, no digit
// before the point when the magnitude is below 1, a minus sign only for negatives.
QString coordinateText(double number);
// Zero-padded decimal text of at least `width` digits (a minus sign before negatives).
QString padded(qint64 value, int width);
