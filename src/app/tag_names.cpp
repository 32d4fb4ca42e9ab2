/*
 * Checks user-given tag names before they reach ExifTool. A regular expression checks the form.
 * For writing, each group prefix is checked against the known groups, and the bare tag or its base
 * without a language code against the writable tags and shortcuts. bareTag and tagWithoutLanguage
 * supply that tag and base to both isWritableTagName and isRefusedFreeTag.
 */
#include "app/tag_names.h"

#include <QRegularExpression>

bool isValidTagName(const QString &name)
{
    // A prefix ends in ':' and may contain '-', but the tag itself may not start with '-': '-json'
    // fails, 'XMP-dc:Title#' passes.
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
    // section(-1) keeps what follows the last ':', so 'XMP:Title#' gives 'Title'; a name without
    // ':' is kept whole.
    QString tag = name.section(QLatin1Char(':'), -1);
    if (tag.endsWith(QLatin1Char('#')))
        tag.chop(1);
    return tag;
}

QString tagWithoutLanguage(const QString &tag)
{
    // ExifTool's two forms: "-xx_YY", and the RFC 3066 form "-xx", "-xxx", "-x" or "-i" with
    // further parts of up to 8 letters or digits.
    static const QRegularExpression language(
        QStringLiteral("^([A-Za-z0-9_]+)-(?:[a-z]{2}_[a-z]{2}|(?:[a-z]{2,3}|[xi])(?:-[a-z0-9]{2,8}(?:-[a-z0-9]{1,8})*)?)$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = language.match(tag);
    return m.hasMatch() ? m.captured(1) : QString();
}

namespace {

bool isWritableGroup(const QString &prefix, const QStringList &groups)
{
    // A family number before the group: ExifTool writes by families 0, 1 and 2 only.
    static const QRegularExpression family(QStringLiteral("^([0-9]+)(.+)$"));
    QString group = prefix;
    // '1IPTC' gives family 1 and group 'IPTC'; a prefix without leading digits is compared whole.
    if (const QRegularExpressionMatch m = family.match(prefix); m.hasMatch()) {
        if (m.captured(1).toInt() > 2)
            return false;
        group = m.captured(2);
    }
    return group.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0 || groups.contains(group, Qt::CaseInsensitive);
}

} // namespace

bool isWritableTagName(const QString &name, const QStringList &writableTags, const QStringList &groups,
                       const QStringList &shortcuts)
{
    if (!isValidTagName(name))
        return false;
    const QStringList parts = name.split(QLatin1Char(':'));
    // Every part but the last is a group prefix; isValidTagName has already made sure the last
    // part is the tag.
    for (const QString &group : parts.first(parts.size() - 1))
        if (!isWritableGroup(group, groups))
            return false;
    const QString tag = bareTag(name);
    if (writableTags.contains(tag, Qt::CaseInsensitive) || shortcuts.contains(tag, Qt::CaseInsensitive))
        return true;
    // Tried only when the whole tag is neither writable nor a shortcut: 'Title-de' falls back to
    // 'Title'.
    const QString base = tagWithoutLanguage(tag);
    return !base.isEmpty() && writableTags.contains(base, Qt::CaseInsensitive);
}

bool isRefusedFreeTag(const QString &name)
{
    static const QStringList refused = {
        QStringLiteral("directory"), QStringLiteral("filename"), QStringLiteral("testname"),
        QStringLiteral("hardlink"),  QStringLiteral("symlink"),  QStringLiteral("geotag"),
        QStringLiteral("geosync"),   QStringLiteral("geotime"),  QStringLiteral("common"),
        QStringLiteral("canon"),     QStringLiteral("ls-l")};
    const QString tag = bareTag(name.trimmed());
    const QString base = tagWithoutLanguage(tag);
    return refused.contains(tag, Qt::CaseInsensitive) || (!base.isEmpty() && refused.contains(base, Qt::CaseInsensitive));
}
