/*
 * Splits a tag argument like "-XMP-dc:Title+=Sun" into name "XMP-dc:Title", operator "+=" and
 * value "Sun".
 */
#include "batch/tag_argument.h"

std::optional<TagArgument> parseTagArgument(const QString &argument)
{
    if (!argument.startsWith(QLatin1Char('-')))
        return std::nullopt;
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    // Below 2 the name is empty: "-=x" has its "=" at 1.
    if (equals < 2)
        return std::nullopt;
    qsizetype nameEnd = equals;
    const QChar before = argument.at(equals - 1);
    if (before == QLatin1Char('+') || before == QLatin1Char('-'))
        --nameEnd;
    return TagArgument{argument.mid(1, nameEnd - 1), argument.mid(nameEnd, equals + 1 - nameEnd),
                       argument.mid(equals + 1)};
}
