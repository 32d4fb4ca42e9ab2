/*
 * Checks a free-tag name against ExifTool's writable names and the refused free tags, giving the
 * cell's text and its italics: an unknown "X" becomes "? X".
 */
#include "mainwindow/free_tag_names.h"

#include "app/tag_names.h"

FreeTagNameCheck checkFreeTagName(const QString &text, const QStringList &writable, const QStringList &groups,
                                  const QStringList &shortcuts)
{
    QString unmarked = text;
    unmarked.remove(QStringLiteral("? "));
    const QString name = unmarked.trimmed();
    if (name.isEmpty() || (isWritableTagName(name, writable, groups, shortcuts) && !isRefusedFreeTag(name)))
        return {text, false};
    return {QStringLiteral("? ") + unmarked, true};
}
