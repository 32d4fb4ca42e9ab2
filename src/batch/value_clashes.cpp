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
    struct Firsts {
        qsizetype assigned = -1, shifted = -1;
    };
    QHash<QString, Firsts> firsts;
    QList<Clash> clashes;
    QHash<QString, qsizetype> clashAt;  // "first second" of the sources -> index in clashes
    const auto note = [&](qsizetype a, qsizetype b, const QString &tag) {
        const QString &sourceA = targets.at(a).source, &sourceB = targets.at(b).source;
        // Values of one place (the seven caption tags, a date and its video dates) are one
        // value; a place the check could not name is left alone.
        if (sourceA.isEmpty() || sourceB.isEmpty() || sourceA == sourceB)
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
            Firsts &first = firsts[tag.tag];
            if (act == Act::Assigns) {
                if (first.shifted >= 0)
                    note(first.shifted, i, tag.tag);
                if (first.assigned < 0)
                    first.assigned = i;
                else if (!listTags.contains(tag.tag) && differ(targets.at(first.assigned), targets.at(i), *argument))
                    note(first.assigned, i, tag.tag);
            } else {
                // Of two shifts, ExifTool moves the date by the last one alone.
                if (first.assigned >= 0)
                    note(first.assigned, i, tag.tag);
                if (first.shifted < 0)
                    first.shifted = i;
                else
                    note(first.shifted, i, tag.tag);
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
