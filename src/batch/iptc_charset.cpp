#include "batch/iptc_charset.h"

#include "app/tag_names.h"
#include "batch/tag_argument.h"
#include "batch/tag_groups.h"

#include <QSet>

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

} // namespace

bool fitsLatin1(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() > 0xFF || (c.unicode() >= 0x80 && c.unicode() < 0xA0))
            return false;
    return true;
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

bool needsUtf8Iptc(const QStringList &runArguments)
{
    for (const QString &argument : runArguments) {
        if (argument == QLatin1String("--"))
            break;
        if (writesIptc(argument) && !fitsLatin1(parseTagArgument(argument)->value))
            return true;
    }
    return false;
}

QStringList iptcListingArguments(const QStringList &leadingOptions, const QString &path)
{
    QStringList a{QStringLiteral("-m"), QStringLiteral("-q"), QStringLiteral("-q")};
    a << leadingOptions << QStringLiteral("-s") << QStringLiteral("-s") << QStringLiteral("-IPTC:all")
      << QStringLiteral("--") << path;
    return a;
}

IptcUtf8Step iptcUtf8Step(const ProcessResult &listing)
{
    if (listing.exitCode != 0)
        return IptcUtf8Step::Convert;
    // One "Tag: value" line per tag; ExifTool prints a line break inside a value as ".", so a
    // value never starts a line of its own. UTF-8 is printed as "UTF8" only when the file
    // holds exactly the UTF-8 designation, the one ExifTool itself then writes UTF-8 for.
    const QStringList lines = listing.output.split(QLatin1Char('\n'));
    for (const QString &line : lines)
        if (line.trimmed() == QLatin1String("CodedCharacterSet: UTF8"))
            return IptcUtf8Step::None;
    // Text that is ASCII throughout reads the same in either encoding: declaring UTF-8 changes
    // none of it.
    for (const QChar c : listing.output)
        if (c.unicode() >= 0x80)
            return IptcUtf8Step::Convert;
    return IptcUtf8Step::Declare;
}

QStringList declareUtf8IptcArguments() { return {QStringLiteral("-IPTC:CodedCharacterSet=UTF8")}; }

QStringList convertToUtf8IptcArguments()
{
    return {QStringLiteral("-tagsFromFile"), QStringLiteral("@"), QStringLiteral("-IPTC:all"),
            QStringLiteral("-IPTC:CodedCharacterSet=UTF8")};
}
