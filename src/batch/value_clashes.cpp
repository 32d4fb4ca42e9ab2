#include "batch/value_clashes.h"

#include "app/app.h"
#include "batch/silent_failure.h"
#include "batch/tag_argument.h"

#include <QHash>

namespace {

// What one value does to one tag, where it matters here.
enum class Act { Assigns, Shifts, Other };

Act actOf(const TagArgument &argument, const NamedTag &named)
{
    if (named.verb == QLatin1String("Shifting"))
        return Act::Shifts;
    if (named.verb == QLatin1String("Writing") && argument.op == QLatin1String("=") && !argument.value.isEmpty())
        return Act::Assigns;
    return Act::Other;
}

struct Clash {
    qsizetype first, second;  // target indexes, first < second
    QStringList tagNames;     // without their groups, each once
    QStringList firstValues, secondValues;  // as shownValue() names them
};

// The one name of a tag that ExifTool names in more than one way: an XMP text of several
// languages is written in its default language with no language given, and ExifTool names
// that entry "Tag" or "Tag-x-default" as it was asked. (Elsewhere, as in a PNG, "x-default" is
// a language of its own.)
QString sameTag(const QString &tag)
{
    static const QLatin1StringView defaultLanguage("-x-default");
    if (tag.startsWith(QLatin1String("XMP")) && tag.endsWith(defaultLanguage))
        return tag.chopped(defaultLanguage.size());
    return tag;
}

QString tagName(const QString &tag)
{
    return tag.mid(tag.lastIndexOf(QLatin1Char(':')) + 1);
}

void addOnce(QStringList &list, const QString &item)
{
    if (!list.contains(item))
        list << item;
}

// A value as the line names it: as the user typed it; nothing for a value that differs from
// file to file, which its place alone names (its stand-in is no file's value).
QString shownValue(const ValueTarget &target)
{
    if (target.perFile)
        return {};
    return target.shown.isEmpty() ? carriedValues({target.argument}).value(0) : target.shown;
}

QString side(const ValueTargets &targets, qsizetype index, const QStringList &values)
{
    const QString &source = targets.at(index).source;
    return values.isEmpty() ? source : source + QStringLiteral(" (") + values.join(QStringLiteral("; ")) + QLatin1Char(')');
}

// Whether two assignments give a tag different values. A value that differs from file to file
// is no file's value known before the batch: it differs from every other.
bool differ(const ValueTarget &a, const ValueTarget &b, const TagArgument &argumentB)
{
    return a.perFile || b.perFile || parseTagArgument(a.argument)->value != argumentB.value;
}

} // namespace

QStringList valueClashes(const ValueTargets &targets, const QList<NamedTags> &named, const QSet<QString> &listTags)
{
    // Each tag with the first value assigned to it and the first shift, so that every other
    // value is held against one of each: a cost in proportion to the tags named. A value that
    // differs from file to file is judged by its stand-in, which names the same tags.
    // The first assignment is kept for the values of every place alike, and for each place of
    // the places a file gets one or the other of (`eitherOr`), which are not held against each
    // other: each of those is held against every later value too.
    const auto group = [&targets](qsizetype index) {
        return targets.at(index).eitherOr.isEmpty() ? QString() : targets.at(index).source;
    };
    struct Firsts {
        QList<qsizetype> assigned;
        qsizetype shifted = -1;
    };
    QHash<QString, Firsts> firsts;
    QList<Clash> clashes;
    QHash<QString, qsizetype> clashAt;  // "first second" of the sources -> index in clashes
    QSet<QString> lists;
    for (const QString &tag : listTags)
        lists.insert(sameTag(tag));
    const auto note = [&](qsizetype a, qsizetype b, const QString &tag) {
        const ValueTarget &targetA = targets.at(a), &targetB = targets.at(b);
        const QString &sourceA = targetA.source, &sourceB = targetB.source;
        // Values of one place (the seven caption tags, a date and its video dates) are one
        // value; a place the check could not name is left alone; two places a file gets one or
        // the other of never meet.
        if (sourceA.isEmpty() || sourceB.isEmpty() || sourceA == sourceB
            || (!targetA.eitherOr.isEmpty() && targetA.eitherOr == targetB.eitherOr))
            return;
        if (a > b)
            std::swap(a, b);
        const QString key = targets.at(a).source + QChar(0) + targets.at(b).source;
        auto found = clashAt.constFind(key);
        if (found == clashAt.constEnd()) {
            found = clashAt.insert(key, clashes.size());
            clashes << Clash{a, b, {}, {}, {}};
        }
        Clash &clash = clashes[*found];
        addOnce(clash.tagNames, tagName(tag));
        for (const auto &[index, values] : {std::pair{a, &clash.firstValues}, std::pair{b, &clash.secondValues}})
            if (const QString shown = shownValue(targets.at(index)); !shown.isEmpty())
                addOnce(*values, shown);
    };
    for (qsizetype i = 0; i < targets.size() && i < named.size(); ++i) {
        const std::optional<TagArgument> argument = parseTagArgument(targets.at(i).argument);
        if (!argument)
            continue;
        for (const NamedTag &tag : named.at(i)) {
            const Act act = actOf(*argument, tag);
            if (act == Act::Other)
                continue;
            const QString same = sameTag(tag.tag);
            Firsts &first = firsts[same];
            if (act == Act::Assigns) {
                if (first.shifted >= 0)
                    note(first.shifted, i, same);
                bool groupHeld = false;
                for (const qsizetype earlier : std::as_const(first.assigned)) {
                    groupHeld = groupHeld || group(earlier) == group(i);
                    if (!lists.contains(same) && differ(targets.at(earlier), targets.at(i), *argument))
                        note(earlier, i, same);
                }
                if (!groupHeld)
                    first.assigned << i;
            } else {
                // Of two shifts, ExifTool moves the date by the last one alone.
                for (const qsizetype earlier : std::as_const(first.assigned))
                    note(earlier, i, same);
                if (first.shifted < 0)
                    first.shifted = i;
                else
                    note(first.shifted, i, same);
            }
        }
    }
    QStringList lines;
    for (const Clash &clash : clashes)
        lines << App::ltValueClash().arg(clash.tagNames.join(QStringLiteral(", ")),
                                         side(targets, clash.first, clash.firstValues),
                                         side(targets, clash.second, clash.secondValues));
    return lines;
}
