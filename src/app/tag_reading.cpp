/*
 * Builds ExifTool's arguments for a metadata listing and classifies how a run ended. tagsReadFor
 * picks the tags. listingArguments names them only when isAskableTag accepts each one.
 * listingCutText turns the cut found by listingCutOf into a message.
 */
#include "app/tag_reading.h"

#include "app/app_texts.h"
#include "app/tag_names.h"
#include "platform/process_runner.h"

#include <QRegularExpression>
#include <algorithm>

ListingCut listingCutOf(const ProcessResult &result)
{
    // The output limit is checked first, so a run that hit both limits reports the output cut.
    if (result.outputOverLimit)
        return ListingCut::OutputLimit;
    if (result.timedOut)
        return ListingCut::TimeLimit;
    return ListingCut::None;
}

QStringList tagsReadFor(const QString &tagName, const ListingSearchOrder &order)
{
    if (!tagName.isEmpty())
        return {tagName};
    QStringList tags;
    // The entries the search looks at: "row-TagName", from the third character on.
    const auto add = [&tags](const QStringList &entries, int count) {
        for (const QString &entry : entries.mid(0, count))
            if (entry.size() > 2 && !tags.contains(entry.mid(2), Qt::CaseInsensitive))
                tags << entry.mid(2);
    };
    // Only the first eight number entries and the first seven date entries are asked for.
    add(order.setNumbers, 8);
    add(order.setDates, 7);
    if (!tags.contains(QStringLiteral("DateTimeOriginal"), Qt::CaseInsensitive))
        tags << QStringLiteral("DateTimeOriginal");
    return tags;
}

bool isAskableTag(const QString &name, const QStringList &writableTags)
{
    // A leading letter or digit: "-" would make "--name", which ExifTool reads as an exclusion.
    static const QRegularExpression bare(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_-]+$"));
    return bare.match(name).hasMatch() && !isRefusedFreeTag(name)
        && std::binary_search(writableTags.cbegin(), writableTags.cend(), name.toLower());
}

QStringList listingArguments(const QStringList &tags, const QStringList &writableTags, const QString &path)
{
    QStringList arguments{QStringLiteral("-S"), QStringLiteral("-g0")};
    // A single unaskable tag, or an empty list, makes the listing name no tag, so ExifTool lists
    // every tag.
    const bool askable = !tags.isEmpty() && std::all_of(tags.cbegin(), tags.cend(), [&](const QString &tag) {
        return isAskableTag(tag, writableTags);
    });
    if (askable)
        for (const QString &tag : tags)
            arguments << QLatin1Char('-') + tag;
    // The path is one argument after "--", so no file name is ever read as an option.
    arguments << QStringLiteral("--") << path;
    return arguments;
}

QString listingCutText(const QString &fileName, ListingCut cut)
{
    switch (cut) {
    case ListingCut::None:
        break;
    case ListingCut::TimeLimit:
        return AppTexts::ltErrTagsReadTooLong().arg(fileName);
    case ListingCut::OutputLimit:
        // The byte limit shifted right by 20 gives whole mebibytes for the message.
        return AppTexts::ltErrTagsReadTooLarge().arg(fileName, QString::number(kDefaultOutputLimit >> 20));
    }
    return QString();
}
