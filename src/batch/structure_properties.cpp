#include "batch/structure_properties.h"

#include "batch/tag_argument.h"
#include "batch/value_check.h"
#include "platform/exiftool_session.h"

#include <QScopeGuard>
#include <QXmlStreamReader>
#include <algorithm>

namespace {

// A tag of one table of ExifTool's listing.
struct ListedTag {
    QString id;      // the XMP property's name, which a file's run lists the tag's changes by
    QString name;    // the tag's name
    QString group;   // its family-1 group ("XMP-mwg-rs")
    QString within;  // the id of the structure it is a field of, for a field with a name of its own
    bool structure = false;
};

// Records the structure tags of one table, each with its outermost structure's property: a
// field is listed under the structure that holds it. A chain is followed for at most as many
// steps as the table has tags, so that no listing can make it run on.
void addStructures(const QList<ListedTag> &table, QHash<QString, QString> &properties)
{
    QHash<QString, QString> within;
    for (const ListedTag &tag : table)
        if (!tag.within.isEmpty())
            within.insert(tag.id, tag.within);
    for (const ListedTag &tag : table) {
        if (!tag.structure)
            continue;
        QString outermost = tag.id;
        for (qsizetype step = 0; step < table.size() && within.contains(outermost); ++step)
            outermost = within.value(outermost);
        properties.insert((tag.group + QLatin1Char(':') + tag.name).toLower(), tag.group + QLatin1Char(':') + outermost);
    }
}

} // namespace

bool mayBeStructure(const ValueTarget &target)
{
    const bool xmp = std::any_of(target.tags.begin(), target.tags.end(), [](const QString &tag) {
        return tag.startsWith(QLatin1String("XMP-"), Qt::CaseInsensitive);
    });
    if (!xmp)
        return false;
    const std::optional<TagArgument> argument = parseTagArgument(target.argument);
    const QString value = argument ? argument->value.trimmed() : QString();
    return value.startsWith(QLatin1Char('{')) || value.startsWith(QLatin1Char('['));
}

QStringList structureListingCommand()
{
    // "-f" adds each tag's flags and, for a field with a name of its own, the structure that
    // holds it; "-s" leaves out the descriptions in every language. The path lets the command
    // go to the batch's ExifTool like any other (it reads nothing there, and says so after
    // the listing); "-v0" has ExifTool hand over the listing before it says so.
    return {QStringLiteral("-v0"), QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-listx"),
            QStringLiteral("-XMP:All"), QStringLiteral("--"), QLatin1String(kNoFilePath)};
}

std::optional<QHash<QString, QString>> structurePropertiesOf(const QString &output)
{
    static const QLatin1StringView kEnd("</taginfo>");
    const qsizetype start = output.indexOf(QLatin1String("<?xml"));
    const qsizetype end = output.indexOf(kEnd);
    if (start < 0 || end < start)
        return std::nullopt;
    QXmlStreamReader xml(output.mid(start, end + kEnd.size() - start));
    QHash<QString, QString> properties;
    QList<ListedTag> table;
    QString tableGroup;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("table")) {
            table.clear();
            tableGroup = xml.attributes().value(QLatin1String("g1")).toString();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("tag")) {
            const QXmlStreamAttributes a = xml.attributes();
            const QString group = a.value(QLatin1String("g1")).toString();
            table << ListedTag{a.value(QLatin1String("id")).toString(), a.value(QLatin1String("name")).toString(),
                               group.isEmpty() ? tableGroup : group, a.value(QLatin1String("struct")).toString(),
                               a.value(QLatin1String("type")) == QLatin1String("struct")};
        } else if (xml.isEndElement() && xml.name() == QLatin1String("table")) {
            addStructures(table, properties);
        }
    }
    if (xml.hasError())
        return std::nullopt;
    return properties;
}

void learnStructureProperties(BatchState &s, ExifToolSession &exiftool, int timeLimitMs)
{
    QList<ValueTarget *> structures;
    for (ValueTarget &target : s.valueTargets)
        if (mayBeStructure(target))
            structures << &target;
    if (structures.isEmpty())
        return;
    exiftool.setTimeLimit(timeLimitMs);
    const auto restore = qScopeGuard([&exiftool] { exiftool.setTimeLimit(kCommandTimeLimitMs); });
    const ProcessResult listed = exiftool.run(structureListingCommand());
    const std::optional<QHash<QString, QString>> properties
        = listed.endedAtLimit() || listed.outOfMemory ? std::nullopt : structurePropertiesOf(listed.output);
    for (ValueTarget *target : std::as_const(structures)) {
        if (!properties) {
            target->tags.clear();
            continue;
        }
        for (const QString &tag : std::as_const(target->tags)) {
            const auto property = properties->constFind(tag.toLower());
            if (property != properties->cend() && property->compare(tag, Qt::CaseInsensitive) != 0
                && !target->listedUnder.contains(*property))
                target->listedUnder << *property;
        }
    }
}
