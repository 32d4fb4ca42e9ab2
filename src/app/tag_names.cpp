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

QString bareTag(const QString &name)
{
    QString tag = name.section(QLatin1Char(':'), -1);
    if (tag.endsWith(QLatin1Char('#')))
        tag.chop(1);
    return tag;
}

bool isWritableTagName(const QString &name, const QStringList &writableTags, const QStringList &groups)
{
    if (!isValidTagName(name) || !writableTags.contains(bareTag(name), Qt::CaseInsensitive))
        return false;
    const QStringList parts = name.split(QLatin1Char(':'));
    for (const QString &group : parts.first(parts.size() - 1))
        if (!groups.contains(group, Qt::CaseInsensitive))
            return false;
    return true;
}

bool isRefusedFreeTag(const QString &name)
{
    static const QStringList refused = {
        QStringLiteral("directory"), QStringLiteral("filename"), QStringLiteral("testname"),
        QStringLiteral("hardlink"),  QStringLiteral("symlink"),  QStringLiteral("geotag"),
        QStringLiteral("geosync"),   QStringLiteral("geotime")};
    return refused.contains(bareTag(name.trimmed()), Qt::CaseInsensitive);
}
