#include "batch/value_outcomes.h"

#include "app/app_texts.h"
#include "app/reason_lines.h"
#include "batch/silent_failure.h"
#include "batch/tag_argument.h"
#include "batch/value_check.h"
#include "platform/name_text.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace {

// A tag added to or deleted from the file: "    + IFD0:Artist = 'Jane'", "    - IPTC:Keywords = 'sea'"
// (a value that held a line break is shown on the same line). A JPEG comment has no group. A
// field of a structure is shown by its path below the structure's tag, and a step into a list
// holds a space: "    + XMP-iptcExt:LocationCreated/rdf:Bag/rdf:li 10/Iptc4xmpExt:City = 'Oslo'".
// What is captured is the tag the file holds: the structure's, whose value the change is part
// of, named by its XMP property (which may differ from the tag's name: ValueTarget::listedUnder).
// A tag's name holds no "/" and no blank, and a path no " = ", so the first " = " after
// the path ends it whatever the value holds.
const QRegularExpression &changeLine()
{
    static const QRegularExpression line(QStringLiteral("^\\s+[+-] ([^\\s/]+)(?:/.*?)? = "));
    return line;
}

const QLatin1StringView kFileLine("======== ");
const QLatin1StringView kUnchanged("Nothing changed in ");

bool isMessage(const QString &line)
{
    return line.startsWith(QLatin1String("Error")) || line.startsWith(QLatin1String("Warning"));
}

// A line of ExifTool's listing of what it does, in any part of it: as it sets the values, the
// file's own line, the parts of the file it rewrites and the tags it changes there.
bool isListingLine(const QString &line, const QString &path)
{
    static const QRegularExpression listing(QStringLiteral(
        "^(\\s|\\+?(Writing|Adding|Shifting|Deleting) \\S+:|Can't convert \\S+:|Rewriting .*\\.\\.\\.$|"
        "(JPEG|PNG|Creating) )"));
    return line.startsWith(kFileLine) || line == kUnchanged + path || listing.match(line).hasMatch();
}

QString groupOf(const QString &tag)
{
    const qsizetype colon = tag.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : tag.left(colon).toLower();
}

QString nameOf(const QString &tag) { return tag.mid(tag.lastIndexOf(QLatin1Char(':')) + 1).toLower(); }

// Whether a tag the run changed (`changed`) is the target tag `target`. ExifTool names most
// tags alike in both places; where it names the file's part instead of the group it learned
// ("MakerNotes:OwnerName" for "Canon:OwnerName", "MovieHeader:CreateDate" for
// "QuickTime:CreateDate"), a group that no value goes to, the tag name alone decides. A
// language form ("Title-de", "Comment-und") is its tag's.
bool isTarget(const QString &changed, const QString &target, const QSet<QString> &learnedGroups)
{
    const QString changedName = nameOf(changed);
    const QString targetName = nameOf(target);
    if (changedName != targetName && !changedName.startsWith(targetName + QLatin1Char('-')))
        return false;
    const QString group = groupOf(changed);
    return group == groupOf(target) || !learnedGroups.contains(group);
}

// The tag name and operator of an argument, by which a value that changes from file to file
// finds what was learned of its tag.
QString nameAndOperator(const TagArgument &tag) { return tag.name.toLower() + QLatin1Char(' ') + tag.op; }

const ValueTarget *sameTagAndOperator(const TagArgument &tag, const ValueTargets &targets)
{
    for (const ValueTarget &target : targets)
        if (const std::optional<TagArgument> learned = parseTagArgument(target.argument);
            learned && nameAndOperator(*learned) == nameAndOperator(tag))
            return &target;
    return nullptr;
}

// The values of a run as the user typed them: the arguments of one field (its source) go
// together, each other argument stands alone.
struct TypedValue {
    QString source;
    QStringList arguments;
    QStringList tags;
    bool taken = false;
    QString shown;  // the value as typed, where the arguments say it otherwise (ValueTarget::shown)
};

// "QuickTime:Title = Harbour", with where it was typed before it; a field that goes to several
// tags shows its values once each.
QString valueText(const TypedValue &value)
{
    if (!value.shown.isEmpty())
        return value.source + QStringLiteral(": ") + value.shown;
    if (value.arguments.size() == 1) {
        const QString carried = carriedValues(value.arguments).value(0);
        return value.source.isEmpty() ? carried : value.source + QStringLiteral(": ") + carried;
    }
    QStringList values;
    for (const QString &argument : value.arguments)
        if (const QString shown = displayedName(parseTagArgument(argument)->value); !values.contains(shown))
            values << shown;
    return value.source + QStringLiteral(": ") + values.join(QStringLiteral(", "));
}

// What ExifTool said of the value's arguments before the batch (valueWarnings: each the
// argument as valueLine() shows it, " : " and ExifTool's words).
QString warningsOn(const TypedValue &value, const QStringList &warnings)
{
    // The lines begin as valueLine() begins them: the place the value was typed, where known.
    const QString place = value.source.isEmpty() ? QString() : value.source + QStringLiteral(" : ");
    QStringList values = carriedValues(value.arguments);
    if (!value.shown.isEmpty())
        values << value.shown;
    QStringList said;
    for (const QString &shown : std::as_const(values)) {
        const QString prefix = place + shown + QStringLiteral(" : ");
        for (const QString &warning : warnings)
            if (warning.startsWith(prefix) && !said.contains(warning.mid(prefix.size())))
                said << warning.mid(prefix.size());
    }
    return said.join(QStringLiteral("; "));
}

} // namespace

QStringList listingRunArguments(const QStringList &arguments, bool judgesValues)
{
    return QStringList{judgesValues ? QStringLiteral("-v2") : QStringLiteral("-v0")} + arguments;
}

RunListing readRunListing(const QString &output, const QString &path, int exitCode)
{
    const QStringList lines = output.split(QLatin1Char('\n'));
    // ExifTool names the file as it was given: a name that holds a line break goes on over the
    // lines after.
    const QString named = path.section(QLatin1Char('\n'), 0, 0);
    // What ExifTool says of the file comes after the file's own line; before it, what it said
    // as it set the values, where a value's text could stand on a line of its own.
    qsizetype fileLine = lines.size();
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        if (lines.at(i) == kFileLine + named) {
            fileLine = i;
            break;
        }
    RunListing listing;
    listing.listed = fileLine < lines.size();
    QStringList said;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        // A one-off ExifTool holds its listing back in blocks, so after a failure its error
        // line may stand in the middle of one of the listing's lines.
        const qsizetype error = exitCode != 0 ? line.indexOf(QLatin1String("Error: ")) : -1;
        if (isMessage(line))
            said << line;
        else if (error > 0)
            said << line.mid(error);
        else if (const QRegularExpressionMatch change = i > fileLine ? changeLine().match(line)
                                                                       : QRegularExpressionMatch();
                 change.hasMatch())
            listing.tagsChanged << change.captured(1);
        else if (i > fileLine && line == kUnchanged + named)
            listing.unchanged = true;
        // A run that failed may have been ended before or in the file, with words of the
        // program's own about it.
        else if (exitCode != 0 && !isListingLine(line, named))
            said << line;
    }
    // Words of the program's own about a run that never listed anything stay as they were.
    if (said == lines) {
        listing.said = output;
        return listing;
    }
    while (!said.isEmpty() && said.last().isEmpty())
        said.removeLast();
    listing.said = said.join(QLatin1Char('\n'));
    if (!listing.said.isEmpty() && output.endsWith(QLatin1Char('\n')))
        listing.said += QLatin1Char('\n');
    return listing;
}

std::optional<ValueTarget> judgedTarget(const QString &argument, const ValueTargets &batchTargets,
                                        const ValueTargets &perFileTargets)
{
    const std::optional<TagArgument> tag = parseTagArgument(argument);
    if (!tag || tag->op == QLatin1String("-=") || (tag->op == QLatin1String("=") && tag->value.isEmpty()))
        return std::nullopt;
    const auto exact = std::find_if(batchTargets.begin(), batchTargets.end(),
                                    [&](const ValueTarget &t) { return t.argument == argument; });
    const ValueTarget *found = exact != batchTargets.end() ? &*exact : sameTagAndOperator(*tag, batchTargets);
    if (!found)
        found = sameTagAndOperator(*tag, perFileTargets);
    if (!found || found->tags.isEmpty())
        return std::nullopt;
    ValueTarget target = *found;
    target.argument = argument;
    return target;
}

QStringList valuesNotTakenBy(const QStringList &arguments, const RunListing &listing,
                             const ValueTargets &batchTargets, const ValueTargets &perFileTargets,
                             const QStringList &warnings)
{
    // Without the file's listing nothing can be told.
    if (!listing.listed)
        return {};
    QSet<QString> learnedGroups;
    for (const ValueTargets *targets : {&batchTargets, &perFileTargets})
        for (const ValueTarget &target : *targets)
            for (const QString &tag : target.tags)
                learnedGroups.insert(groupOf(tag));

    QList<TypedValue> values;
    const qsizetype end = arguments.indexOf(QStringLiteral("--"));
    for (const QString &argument : arguments.mid(0, end < 0 ? arguments.size() : end)) {
        const std::optional<ValueTarget> target = judgedTarget(argument, batchTargets, perFileTargets);
        if (!target)
            continue;
        const auto field = std::find_if(values.begin(), values.end(), [&](const TypedValue &v) {
            return !target->source.isEmpty() && v.source == target->source;
        });
        TypedValue &value = field != values.end()
            ? *field
            : values.emplace_back(TypedValue{target->source, {}, {}, false, target->shown});
        if (!value.arguments.contains(argument))
            value.arguments << argument;
        value.tags << target->tags;
        // A structure's fields may be listed under the property that holds it.
        const QStringList listedAs = target->tags + target->listedUnder;
        value.taken = value.taken || std::any_of(listedAs.begin(), listedAs.end(), [&](const QString &tag) {
                          return std::any_of(listing.tagsChanged.begin(), listing.tagsChanged.end(),
                                             [&](const QString &changed) { return isTarget(changed, tag, learnedGroups); });
                      });
    }
    QStringList notTaken;
    for (const TypedValue &value : std::as_const(values)) {
        if (value.taken)
            continue;
        const QString said = warningsOn(value, warnings);
        notTaken << valueText(value) + (said.isEmpty() ? QString() : QStringLiteral(" : ") + said);
    }
    return notTaken;
}

QStringList valuesNotTakenReport(const QList<ValueNotTaken> &notTaken)
{
    if (notTaken.isEmpty())
        return {};
    QList<NamedReason> named;
    named.reserve(notTaken.size());
    for (const ValueNotTaken &n : notTaken)
        named.append({n.index, QDir::toNativeSeparators(n.path), n.what});
    return QStringList{AppTexts::ltValuesNotTakenHead()} + reasonLines(named);
}
