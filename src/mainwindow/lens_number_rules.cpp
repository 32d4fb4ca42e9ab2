#include "mainwindow/lens_number_rules.h"

#include <Qt>

LensKeyDecision lensNumberKey(const QString &text, const QString &keyText, int qtKey)
{
    LensKeyDecision d;
    if (keyText.size() == 1 && keyText.at(0).isDigit() && keyText.at(0).unicode() < 128)
        return d;
    if ((keyText == QLatin1String(".") || keyText == QLatin1String(",")) && !text.contains(QLatin1Char('.'))) {
        if (keyText == QLatin1String(",")) {
            // Written as the decimal point it stands for.
            d.refuse = true;
            d.replacement = (text + QLatin1Char('.')).left(4);
        }
        return d;
    }
    if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter)
        return d;
    d.leavesPreset = true;
    // Editing and moving keys still work: backspace, tab, the arrows and delete.
    switch (qtKey) {
    case Qt::Key_Backspace:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Delete:
        return d;
    default:
        d.refuse = true;
        return d;
    }
}
