#include "batch/iptc_text_plan.h"

#include "app/app_texts.h"
#include "app/tag_names.h"
#include "batch/tag_argument.h"
#include "batch/tag_groups.h"
#include "formats/ascii_text.h"
#include "formats/iptc_block.h"
#include "formats/iptc_dates.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>

namespace {

// Every tag ExifTool can write to IPTC (its list of writable IPTC tags), lower case. The IPTC
// record set has not changed in decades, so the list is kept here rather than asked for.
const QSet<QString> &iptcTags()
{
    static const QSet<QString> tags = [] {
        const char *names[] = {
            "armidentifier", "armversion", "actionadvised", "applicationrecordversion", "audioduration",
            "audiooutcue", "audiosamplingrate", "audiosamplingresolution", "audiotype", "bitspercomponent",
            "by-line", "by-linetitle", "caption-abstract", "catalogsets", "category", "city", "classifystate",
            "codedcharacterset", "colorrepresentation", "colorsequence", "contact", "contentlocationcode",
            "contentlocationname", "copyrightnotice", "country-primarylocationcode",
            "country-primarylocationname", "credit", "datacompressionmethod", "datecreated", "datesent",
            "destination", "digitalcreationdate", "digitalcreationtime", "documenthistory", "documentnotes",
            "editstatus", "editorialupdate", "envelopenumber", "envelopepriority", "enveloperecordversion",
            "excursiontolerance", "exifcamerainfo", "expirationdate", "expirationtime", "fileformat",
            "fileversion", "fixtureidentifier", "gammacompensatedvalue", "headline", "iptc",
            "iptcbitspersample", "iptcimageheight", "iptcimagerotation", "iptcimagewidth", "iptcpicturenumber",
            "iptcpixelheight", "iptcpixelwidth", "imageorientation", "imagetype", "interchangecolorspace",
            "jobid", "keywords", "languageidentifier", "localcaption", "masterdocumentid",
            "maximumdensityrange", "newsphotoversion", "numindexentries", "objectattributereference",
            "objectcycle", "objectname", "objectpreviewdata", "objectpreviewfileformat",
            "objectpreviewfileversion", "objecttypereference", "originaltransmissionreference",
            "originatingprogram", "ownerid", "prefs", "productid", "programversion", "province-state",
            "quantizationmethod", "rasterizedcaption", "referencedate", "referencenumber", "referenceservice",
            "releasedate", "releasetime", "samplestructure", "scanningdirection", "serviceidentifier",
            "shortdocumentid", "similarityindex", "source", "specialinstructions", "sub-location",
            "subjectreference", "supplementalcategories", "supplementaltype", "timecreated", "timesent",
            "uniquedocumentid", "uniqueobjectname", "urgency", "writer-editor"};
        QSet<QString> set;
        for (const char *name : names)
            set.insert(QLatin1String(name));
        return set;
    }();
    return tags;
}

// Group prefixes that leave the tag free to land in IPTC: IPTC itself and the categories
// (family 2), which say what a tag is about, not where it is kept.
bool groupAllowsIptc(const QString &group)
{
    const GroupKind kind = classifyTagGroup(group).kind;
    return kind == GroupKind::Iptc || kind == GroupKind::Category;
}

// The steps of a run under which a block takes the run's text in its own encoding.
struct BlockSteps {
    bool asItIs = false;
    bool declare = false;
    std::optional<QString> convertFrom;  // converted first, read in this set (empty: ExifTool's default)
    QStringList convertTags = {};        // the tags converted; empty for all
    IptcRefusal none = IptcRefusal::None;  // why no step does
};

BlockSteps stepsFor(const IptcBlockText &block, IptcTextNeed need)
{
    switch (block.text) {
    case IptcText::AsciiOrNone:
        // ASCII under another declaration takes new text only once UTF-8 is declared over it.
        return {need == IptcTextNeed::Latin1 && block.designation.isEmpty(), true, {}};
    case IptcText::MarkedUtf8:
        return {true, true, {}};
    case IptcText::UnmarkedUtf8:
        return {false, true, {}};
    case IptcText::Latin1:
        if (need == IptcTextNeed::Latin1)
            return {true, false, {}};
        return {false, false, QString()};
    case IptcText::Mixed:
        // Any text beyond ASCII: Latin-1 text would join UTF-8 values in a tag that holds them.
        // Each tag's values are converted from Latin-1 or kept as UTF-8, as their bytes say:
        // ExifTool reads all values of a tag in one encoding, so a tag that holds both cannot be.
        if (block.tagOfBothKinds)
            return {false, false, {}, {}, IptcRefusal::MixedTag};
        return {false, false, QString(), block.latin1Tags};
    case IptcText::OtherSet:
        break;
    }
    if (block.charset.isEmpty())
        return {false, false, {}, {}, IptcRefusal::Charset};
    return {false, false, block.charset};
}

// What a run that only shifts dates and times does to a block's last value where it is cut
// short. ExifTool rewrites the block whenever it rewrites the file (any of the run's tags
// changed, in IPTC or elsewhere): it moves the dates and times it reads in place, keeps the
// bytes of the cut value, and ends each of records 1 to 3 that holds no version of its own
// with one (dataset 0, version 4). After the cut value, that addition becomes part of it. That
// is harmless while the value still runs past the block's end, for ExifTool reads none of it,
// before as after; once the addition reaches the end the value's length claims, the value
// reads, and what follows as datasets of their own.
enum class CutValueAfterShifts {
    Unread,      // no value is cut, or it stays past the end
    Read,        // ExifTool's addition makes it read
    Unforeseen,  // not worked out here: a trial copy shows it
};

CutValueAfterShifts cutValueAfterShifts(const QByteArray &block)
{
    const QList<IptcDataset> datasets = iptcDatasets(block);
    if (datasets.isEmpty() || !datasets.last().cut)
        return CutValueAfterShifts::Unread;
    const IptcDataset &cut = datasets.last();
    // A cut date or time whose bytes ExifTool can read as one, it moves and writes whole.
    if (iptcDateTimeDatasetAt(cut.record, cut.number))
        return CutValueAfterShifts::Unforeseen;
    // Record 0 after another record ends what ExifTool rewrites of the block.
    const auto recordZeroAfterAnother = std::adjacent_find(
        datasets.begin(), datasets.end(),
        [](const IptcDataset &a, const IptcDataset &b) { return a.record != 0 && b.record == 0; });
    if (recordZeroAfterAnother != datasets.end())
        return CutValueAfterShifts::Unforeseen;
    // A version anywhere in the cut value's record counts, the cut value itself included.
    const bool hasVersion = cut.record < 1 || cut.record > 3
        || std::any_of(datasets.begin(), datasets.end(),
                       [&](const IptcDataset &d) { return d.record == cut.record && d.number == 0; });
    if (hasVersion)
        return CutValueAfterShifts::Unread;
    const QByteArray addedVersion = QByteArray(1, 0x1c) + char(cut.record) + QByteArray("\x00\x00\x02\x00\x04", 5);
    const QList<IptcDataset> rewritten = iptcDatasets(block + addedVersion);
    return rewritten.size() == datasets.size() && rewritten.last().cut ? CutValueAfterShifts::Unread
                                                                       : CutValueAfterShifts::Read;
}

// The plan of a run that only shifts dates and times: ExifTool writes nothing into the blocks
// but the dates it moves and its record versions.
IptcPlan shiftsPlan(const QList<QByteArray> &iptcBlocks)
{
    IptcPlan plan;
    for (const QByteArray &block : iptcBlocks) {
        switch (cutValueAfterShifts(block)) {
        case CutValueAfterShifts::Read:
            return {IptcStep::LeaveUntouched, {}, IptcRefusal::Damaged};
        case CutValueAfterShifts::Unforeseen:
            plan.onTrialCopy = true;
            break;
        case CutValueAfterShifts::Unread:
            break;
        }
    }
    return plan;
}

} // namespace

bool shiftsIptcDateTime(const TagArgument &tag)
{
    const std::optional<IptcDateTimeDataset> dataset = iptcDateTimeDataset(bareTag(tag.name));
    return dataset && !dataset->isList && tag.op != QLatin1String("=") && !tag.value.isEmpty();
}

bool writesIptc(const QString &argument)
{
    const std::optional<TagArgument> tag = parseTagArgument(argument);
    if (!tag || !iptcTags().contains(bareTag(tag->name).toLower()))
        return false;
    const QStringList parts = tag->name.split(QLatin1Char(':'));
    for (const QString &group : parts.first(parts.size() - 1))
        if (!groupAllowsIptc(group))
            return false;
    return true;
}

IptcTextNeed iptcTextNeed(const QStringList &runArguments)
{
    IptcTextNeed need = IptcTextNeed::None;
    for (const QString &argument : runArguments) {
        if (argument == QLatin1String("--"))
            break;
        if (!writesIptc(argument))
            continue;
        const TagArgument tag = *parseTagArgument(argument);
        if (shiftsIptcDateTime(tag)) {
            if (need == IptcTextNeed::None)
                need = IptcTextNeed::DateShifts;
            continue;
        }
        const QString &value = tag.value;
        if (!fitsLatin1(value))
            return IptcTextNeed::BeyondLatin1;
        if (!isAscii(value))
            need = IptcTextNeed::Latin1;
        else if (need == IptcTextNeed::None || need == IptcTextNeed::DateShifts)
            need = IptcTextNeed::Ascii;
    }
    return need;
}

bool needsUtf8Iptc(const QStringList &runArguments) { return iptcTextNeed(runArguments) == IptcTextNeed::BeyondLatin1; }

IptcPlan iptcPlan(const QList<QByteArray> &iptcBlocks, IptcTextNeed need)
{
    if (need == IptcTextNeed::None)
        return {};
    if (need == IptcTextNeed::DateShifts)
        return shiftsPlan(iptcBlocks);
    // ExifTool keeps the bytes of a dataset cut short when it rewrites the block, and what it
    // writes after them, the run's datasets and its own, becomes part of that dataset's value;
    // a conversion does the same.
    if (std::any_of(iptcBlocks.begin(), iptcBlocks.end(), endsInCutDataset))
        return {IptcStep::LeaveUntouched, {}, IptcRefusal::Damaged};
    if (need == IptcTextNeed::Ascii)
        return {};
    bool asItIs = true, declare = true;
    std::optional<QString> convertFrom;
    QStringList convertTags;
    // A file without IPTC takes the text as an empty block would.
    for (const QByteArray &block : iptcBlocks.isEmpty() ? QList<QByteArray>{QByteArray()} : iptcBlocks) {
        const BlockSteps steps = stepsFor(iptcTextOf(block), need);
        if (steps.none != IptcRefusal::None)
            return {IptcStep::LeaveUntouched, {}, steps.none};
        asItIs = asItIs && steps.asItIs;
        declare = declare && steps.declare;
        if (steps.convertFrom) {
            convertFrom = steps.convertFrom;
            convertTags = steps.convertTags;
        }
    }
    // A conversion copies the IPTC onto itself: with more than one copy, ExifTool would write
    // the values of each into all of them.
    if (convertFrom && iptcBlocks.size() == 1)
        return {IptcStep::Convert, *convertFrom, IptcRefusal::None, convertTags};
    if (convertFrom)
        return {IptcStep::LeaveUntouched, {}, IptcRefusal::CopiesToConvert};
    if (!asItIs && !declare)
        return {IptcStep::LeaveUntouched, {}, IptcRefusal::Copies};
    return {asItIs ? IptcStep::AsItIs : IptcStep::Declare, {}, IptcRefusal::None};
}

QString iptcRefusalText(IptcRefusal refusal)
{
    switch (refusal) {
    case IptcRefusal::Damaged:
        return AppTexts::ltErrorIptcDamaged();
    case IptcRefusal::Charset:
        return AppTexts::ltErrorIptcCharset();
    case IptcRefusal::MixedTag:
        return AppTexts::ltErrorIptcMixedTag();
    case IptcRefusal::Copies:
        return AppTexts::ltErrorIptcCopies();
    case IptcRefusal::CopiesToConvert:
        return AppTexts::ltErrorIptcCopiesToConvert();
    case IptcRefusal::None:
        break;
    }
    return {};
}

QStringList iptcBlockReadArguments(const QStringList &leadingOptions, const QString &path)
{
    // Every copy, each under its own group ("IPTC", "IPTC2", ...).
    QStringList a{QStringLiteral("-m"), QStringLiteral("-q"), QStringLiteral("-q")};
    a << leadingOptions << QStringLiteral("-j") << QStringLiteral("-b") << QStringLiteral("-a") << QStringLiteral("-G1")
      << QStringLiteral("-IPTC:IPTC") << QStringLiteral("--") << path;
    return a;
}

std::optional<QList<QByteArray>> iptcBlocksFromRead(const ProcessResult &read)
{
    if (read.exitCode != 0)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(read.output.toUtf8());
    if (!document.isArray() || document.array().size() != 1)
        return std::nullopt;
    const QJsonObject found = document.array().first().toObject();
    QList<QByteArray> blocks;
    const QLatin1String prefix("base64:");
    for (auto it = found.begin(); it != found.end(); ++it) {
        if (it.key() == QLatin1String("SourceFile"))
            continue;
        const QString text = it.value().toString();
        if (!it.key().endsWith(QLatin1String(":IPTC")) || !text.startsWith(prefix))
            return std::nullopt;
        const auto decoded = QByteArray::fromBase64Encoding(text.mid(prefix.size()).toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        blocks << *decoded;
    }
    return blocks;
}

QStringList declareUtf8IptcArguments() { return {QStringLiteral("-IPTC:CodedCharacterSet=UTF8")}; }

QStringList convertToUtf8IptcArguments(const QString &charset, const QStringList &tags)
{
    QStringList a;
    if (!charset.isEmpty())
        a << QStringLiteral("-charset") << QStringLiteral("iptc=") + charset;
    a << QStringLiteral("-tagsFromFile") << QStringLiteral("@");
    if (tags.isEmpty())
        a << QStringLiteral("-IPTC:all");
    for (const QString &tag : tags)
        a << QStringLiteral("-IPTC:") + tag;
    a << QStringLiteral("-IPTC:CodedCharacterSet=UTF8");
    return a;
}
