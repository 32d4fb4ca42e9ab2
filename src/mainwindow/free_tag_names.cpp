#include "mainwindow/free_tag_names.h"

#include <algorithm>

QString markedTagName(const QString &name, const QStringList &writable)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('?')) || writable.isEmpty())
        return name;
    QString bare = trimmed.section(QLatin1Char(':'), -1).toLower();
    if (bare.endsWith(QLatin1Char('#')))
        bare.chop(1);
    if (std::binary_search(writable.cbegin(), writable.cend(), bare))
        return name;
    return QStringLiteral("? ") + trimmed;
}
