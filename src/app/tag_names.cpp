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

bool isWritableTagName(const QString &name, const QStringList &writableTags, const QStringList &groups)
{
    if (!isValidTagName(name))
        return false;
    QStringList parts = name.split(QLatin1Char(':'));
    QString tag = parts.takeLast();
    if (tag.endsWith(QLatin1Char('#')))
        tag.chop(1);
    if (!writableTags.contains(tag, Qt::CaseInsensitive))
        return false;
    for (const QString &group : parts)
        if (!groups.contains(group, Qt::CaseInsensitive))
            return false;
    return true;
}
