#include "app/tag_names.h"

#include <QRegularExpression>

bool isValidTagName(const QString &name)
{
    static const QRegularExpression form(
        QStringLiteral("^(?:[A-Za-z0-9_-]+:)*[A-Za-z0-9_][A-Za-z0-9_-]*#?$"));
    return form.match(name).hasMatch();
}

bool isValidTagOperator(const QString &op)
{
    return op == QLatin1String("=") || op == QLatin1String("+=") || op == QLatin1String("-=");
}
