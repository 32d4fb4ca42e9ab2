#include "mainwindow/free_tag_names.h"

#include "app/tag_names.h"

bool isRefusedFreeTag(const QString &name)
{
    QString tag = name.trimmed().section(QLatin1Char(':'), -1);
    if (tag.endsWith(QLatin1Char('#')))
        tag.chop(1);
    static const QStringList refused = {
        QStringLiteral("directory"), QStringLiteral("filename"), QStringLiteral("testname"),
        QStringLiteral("hardlink"),  QStringLiteral("symlink"),  QStringLiteral("geotag"),
        QStringLiteral("geosync"),   QStringLiteral("geotime")};
    return refused.contains(tag, Qt::CaseInsensitive);
}

FreeTagNameCheck checkFreeTagName(const QString &text, const QStringList &writable, const QStringList &groups)
{
    QString unmarked = text;
    unmarked.remove(QStringLiteral("? "));
    const QString name = unmarked.trimmed();
    if (name.isEmpty() || (isWritableTagName(name, writable, groups) && !isRefusedFreeTag(name)))
        return {text, false};
    return {QStringLiteral("? ") + unmarked, true};
}
