#include "mainwindow/lens_number_rules.h"

#include <QRegularExpression>
#include <Qt>

namespace {

bool isModifierOnly(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}

bool isEditingOrMovingKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Backspace:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Delete:
        return true;
    default:
        return false;
    }
}

} // namespace

LensKeyDecision lensNumberKey(const QString &text, const QString &keyText, int qtKey)
{
    LensKeyDecision d;
    // A modifier pressed on its own is no key for the field yet.
    if (isModifierOnly(qtKey)) {
        d.text = text;
        return d;
    }
    d.text = text.trimmed();
    const bool digit = keyText.size() == 1 && keyText.at(0) >= QLatin1Char('0')
        && keyText.at(0) <= QLatin1Char('9');
    const bool point = (keyText == QLatin1String(".") || keyText == QLatin1String(","))
        && !d.text.contains(QLatin1Char('.'));
    if (digit || point) {
        d.accepted = true;
        if (d.text.size() > 4)
            d.text.truncate(4);
        d.text.replace(QLatin1Char(','), QLatin1Char('.'));
        return d;
    }
    if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter)
        return d;
    d.leavesPreset = true;
    d.drop = !isEditingOrMovingKey(qtKey);
    return d;
}

QString numericText(const QString &text)
{
    // Everything but digits and dots goes, and every dot that is not followed by non-dots
    // up to the end: all dots but the last, and the last too when it ends the text.
    // A comma is a decimal comma, as the batch reads it ("24,5" is 24.5, not 245).
    static const QRegularExpression strip(QStringLiteral("\\.(?![^.]+$)|[^0-9.]"));
    QString cleaned = text;
    cleaned.replace(QLatin1Char(','), QLatin1Char('.'));
    return cleaned.replace(strip, QString());
}
