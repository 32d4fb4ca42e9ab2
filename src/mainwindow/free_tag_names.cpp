#include "mainwindow/free_tag_names.h"

#include "app/tag_names.h"

FreeTagNameCheck checkFreeTagName(const QString &text, const QStringList &writable)
{
    QString unmarked = text;
    unmarked.remove(QStringLiteral("? "));
    const QString name = unmarked.trimmed();
    if (name.isEmpty())
        return {text, false};
    QString bare = name.section(QLatin1Char(':'), -1);
    if (bare.endsWith(QLatin1Char('#')))
        bare.chop(1);
    if (isValidTagName(name) && writable.contains(bare, Qt::CaseInsensitive))
        return {text, false};
    return {QStringLiteral("? ") + unmarked, true};
}
