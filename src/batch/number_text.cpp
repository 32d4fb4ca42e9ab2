#include "batch/number_text.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

LeadingNumber leadingNumberOf(const QString &text)
{
    // [0-9], not \d: digits of other scripts would not convert.
    static const QRegularExpression number(QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch())
        return {};
    bool ok = false;
    const double value = m.captured(0).toDouble(&ok);
    return {m.capturedLength(0), ok, ok ? value : 0};
}

double leadingNumber(const QString &text)
{
    return leadingNumberOf(text.trimmed()).value;
}

DecimalField readDecimalField(const QString &field)
{
    QString text = field.trimmed();
    if (text.isEmpty())
        return {};
    // A decimal comma; a second separator is left in place and ends the number.
    if (const qsizetype comma = text.indexOf(QLatin1Char(',')); comma >= 0)
        text[comma] = QLatin1Char('.');
    const LeadingNumber leading = leadingNumberOf(text);
    const bool plain = leading.length == text.size() && leading.converted && std::isfinite(leading.value);
    return {plain ? DecimalField::Number : DecimalField::NotANumber, text, leading.value};
}

qint64 leadingInteger(const QString &text)
{
    const double value = std::trunc(leadingNumber(text));
    // Beyond the 64-bit range the field is read as the nearest value that fits.
    if (value >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (value <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

QString coordinateText(double number)
{
    QString magnitude = QString::number(std::fabs(number), 'f', 6);
    if (magnitude.startsWith(QLatin1String("0.")))
        magnitude.remove(0, 1);
    return number < 0 ? QLatin1Char('-') + magnitude : magnitude;
}

QString padded(qint64 value, int width)
{
    const QString digits = QString::number(value < 0 ? -value : value).rightJustified(width, QLatin1Char('0'));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}
