/*
 * Decides whether a run's IPTC text needs UTF-8 and what the file's IPTC must undergo first.
 * needsUtf8Iptc scans the run's tag arguments with writesIptc and fitsLatin1. The file's block,
 * possibly fetched by the ExifTool read that iptcBlockReadArguments builds and iptcBlockFromRead
 * decodes, is judged by iptcTextOf. iptcUtf8Step turns that verdict into nothing, a declaration
 * added to the run, or a separate conversion run.
 */
#include "batch/iptc_charset.h"

#include "app/tag_names.h"
#include "batch/iptc_block.h"
#include "batch/tag_argument.h"
#include "batch/tag_groups.h"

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
    // Built once on first use; names are stored in lower case, so lookups lower the bare tag
    // first.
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

constexpr int kEnvelopeRecord = 1, kApplicationRecord = 2, kCodedCharacterSet = 90;
const QByteArray kUtf8Designation("\x1b%G");

// Whether a dataset holds text: the envelope and application records do, but for their
// numbers and binary data (record versions, file formats, the preview and its format).
bool holdsText(const IptcDataset &dataset)
{
    static const QSet<int> envelopeNumbers{0, 20, 22, 120, 122}, applicationNumbers{0, 200, 201, 202};
    if (dataset.record == kEnvelopeRecord)
        return !envelopeNumbers.contains(dataset.number);
    if (dataset.record == kApplicationRecord)
        return !applicationNumbers.contains(dataset.number);
    // Any record other than the envelope and application records counts as not text, so its bytes
    // never sway the encoding verdict.
    return false;
}

bool isAscii(const QByteArray &bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

// Valid UTF-8 as the standard defines it: no stray continuation byte, no sequence cut short
// or longer than it needs, no surrogate, nothing beyond U+10FFFF.
bool isValidUtf8(const QByteArray &bytes)
{
    // Checks one sequence per lead byte and advances i by its full length. Leads 0x80..0xC1 and
    // above 0xF4 fail at once: they are continuation bytes, start overlong two-byte forms, or
    // start code points past U+10FFFF.
    for (qsizetype i = 0; i < bytes.size();) {
        const uchar lead = uchar(bytes.at(i));
        int more = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xc2 && lead <= 0xdf) {
            more = 1;
            code = lead & 0x1f;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            more = 2;
            code = lead & 0x0f;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            more = 3;
            code = lead & 0x07;
        } else {
            return false;
        }
        // The last byte, i + more, must be a valid index: with three bytes left and a four-byte
        // lead (more = 3), i + 3 equals the size, so the sequence is cut.
        if (i + more >= bytes.size())
            return false;
        for (int k = 1; k <= more; ++k) {
            const uchar next = uchar(bytes.at(i + k));
            if ((next & 0xc0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3f);
        }
        // The smallest code point each length may carry. For example, E0 80 80 decodes to 0, below
        // 0x800, and is rejected as overlong; ED A0 80 decodes to 0xD800, a surrogate.
        const char32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (code < least[more] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += more + 1;
    }
    return true;
}

} // namespace

bool fitsLatin1(const QString &text)
{
    // Works per UTF-16 unit, so a character beyond the BMP shows as a surrogate pair above 0xFF
    // and fails as well.
    for (const QChar c : text)
        if (c.unicode() > 0xFF || (c.unicode() >= 0x80 && c.unicode() < 0xA0))
            return false;
    return true;
}

bool writesIptc(const QString &argument)
{
    const std::optional<TagArgument> tag = parseTagArgument(argument);
    // The lookup ignores case and group prefixes. An argument that does not parse as a tag
    // assignment never counts as writing IPTC.
    if (!tag || !iptcTags().contains(bareTag(tag->name).toLower()))
        return false;
    // Every part before the last is a group prefix, and each must allow IPTC; a name without a
    // prefix leaves nothing to check and passes.
    const QStringList parts = tag->name.split(QLatin1Char(':'));
    for (const QString &group : parts.first(parts.size() - 1))
        if (!groupAllowsIptc(group))
            return false;
    return true;
}

bool needsUtf8Iptc(const QStringList &runArguments)
{
    for (const QString &argument : runArguments) {
        // What follows "--" is file names, not tags, so the scan stops there.
        if (argument == QLatin1String("--"))
            break;
        if (writesIptc(argument) && !fitsLatin1(parseTagArgument(argument)->value))
            return true;
    }
    return false;
}

IptcText iptcTextOf(const QByteArray &iptcBlock)
{
    bool beyondAscii = false, validUtf8 = true, otherDesignation = false;
    for (const IptcDataset &dataset : iptcDatasets(iptcBlock)) {
        if (dataset.record == kEnvelopeRecord && dataset.number == kCodedCharacterSet) {
            // ExifTool writes UTF-8 for exactly this designation; with another it keeps to
            // its default.
            if (dataset.value == kUtf8Designation)
                return IptcText::MarkedUtf8;
            // A different designation is noted, but the scan goes on, so a UTF-8 designation found
            // later still returns MarkedUtf8.
            otherDesignation = true;
            continue;
        }
        // Numeric and binary datasets, and values wholly in ASCII, read the same in either
        // encoding, so they are skipped.
        if (!holdsText(dataset) || isAscii(dataset.value))
            continue;
        beyondAscii = true;
        validUtf8 = validUtf8 && isValidUtf8(dataset.value);
    }
    if (!beyondAscii)
        return IptcText::AsciiOrNone;
    // For example, a non-ASCII text value that is valid UTF-8 with no designation gives
    // UnmarkedUtf8. The same value after another designation, or any invalid value, gives Other.
    return validUtf8 && !otherDesignation ? IptcText::UnmarkedUtf8 : IptcText::Other;
}

IptcUtf8Step iptcUtf8Step(IptcText text)
{
    switch (text) {
    case IptcText::MarkedUtf8:
        return IptcUtf8Step::None;
    case IptcText::AsciiOrNone:
    case IptcText::UnmarkedUtf8:
        return IptcUtf8Step::Declare;
    case IptcText::Other:
        break;
    }
    return IptcUtf8Step::Convert;
}

QStringList iptcBlockReadArguments(const QStringList &leadingOptions, const QString &path)
{
    // -m and the doubled -q keep warnings out of the output that is parsed as JSON. -j with -b
    // returns the binary block base64-encoded, and "--" keeps the path from being taken as an
    // option.
    QStringList a{QStringLiteral("-m"), QStringLiteral("-q"), QStringLiteral("-q")};
    a << leadingOptions << QStringLiteral("-j") << QStringLiteral("-b") << QStringLiteral("-IPTC:IPTC")
      << QStringLiteral("--") << path;
    return a;
}

std::optional<QByteArray> iptcBlockFromRead(const ProcessResult &read)
{
    // None results from a nonzero exit, output that is not a one-element JSON array, a value
    // without the base64 prefix, or bad base64. A missing IPTC key means the file has no IPTC and
    // gives an empty block.
    if (read.exitCode != 0)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(read.output.toUtf8());
    if (!document.isArray() || document.array().size() != 1)
        return std::nullopt;
    const QJsonValue block = document.array().first().toObject().value(QStringLiteral("IPTC"));
    if (block.isUndefined())
        return QByteArray();
    const QString text = block.toString();
    const QLatin1String prefix("base64:");
    if (!text.startsWith(prefix))
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(text.mid(prefix.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

QStringList declareUtf8IptcArguments() { return {QStringLiteral("-IPTC:CodedCharacterSet=UTF8")}; }

QStringList convertToUtf8IptcArguments()
{
    // "-tagsFromFile @" copies the file's own IPTC back onto itself, so each value is reread in
    // its old encoding and rewritten under the UTF-8 declaration that follows.
    return {QStringLiteral("-tagsFromFile"), QStringLiteral("@"), QStringLiteral("-IPTC:all"),
            QStringLiteral("-IPTC:CodedCharacterSet=UTF8")};
}
