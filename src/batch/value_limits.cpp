#include "batch/value_limits.h"

#include "app/tag_names.h"
#include "formats/ascii_text.h"
#include "formats/iptc_charset.h"
#include "formats/jpeg_metadata_segments.h"
#include "batch/tag_args.h"
#include "batch/tag_argument.h"
#include "batch/tag_groups.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

bool isExifStore(TagStore store) { return store >= TagStore::ExifText && store <= TagStore::ExifNumbers; }

// Where a tag argument's name puts its value. A name with group prefixes ("XMP-dc:Source",
// "EXIF:Artist") is placed by its groups, a bare name by the form's own tags; anything else
// is not known to land in a JPEG block. An XMP group's namespace is text of the name's own,
// which a place cannot hold: for a value that lands in XMP, `xmpNamespace` gets it, or the
// form tag's namespace (empty when ExifTool chooses it).
TagPlace placeOf(const QString &name, QString *xmpNamespace = nullptr)
{
    const QStringList parts = name.split(QLatin1Char(':'));
    const QString tag = parts.last();
    const TagPlace formPlace = formTagPlace(tag);
    if (parts.size() == 1) {
        if (xmpNamespace)
            *xmpNamespace = formPlace.xmpNamespace.toString();
        return formPlace;
    }
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const TagGroup group = classifyTagGroup(parts[i]);
        switch (group.kind) {
        case GroupKind::Xmp:
            if (tag.compare(QLatin1String("about"), Qt::CaseInsensitive) == 0)
                return {TagStore::XmpAbout, {}, {}};
            if (xmpNamespace)
                *xmpNamespace = group.xmpNamespace;
            return {TagStore::Xmp, {}, {}};
        case GroupKind::Exif: {
            // The form's EXIF tags keep their form ("EXIF:UserComment"); another tag's value
            // may be text or carry a character code, so it takes the larger of the two.
            TagPlace place{formPlace.store, formPlace.directory, {}};
            if (!isExifStore(place.store))
                place.store = tag.startsWith(QLatin1String("xp"), Qt::CaseInsensitive) ? TagStore::ExifUtf16
                                                                                         : TagStore::ExifComment;
            if (group.directory != ExifDirectory::Unknown)
                place.directory = group.directory;
            return place;
        }
        case GroupKind::Iptc:
            return {TagStore::Iptc, {}, {}};
        case GroupKind::Category:
        case GroupKind::Other:
            break;
        }
    }
    return {};
}

qint64 even(qint64 bytes) { return (bytes + 1) & ~qint64(1); }

// EXIF: "Exif\0\0", the TIFF header, the first directory's count and link, and the entries
// ExifTool adds to a first directory it makes (two resolutions, their unit, the chroma
// positioning) with the resolutions' numbers.
constexpr qint64 kExifBase = 6 + 8 + 2 + 4 + 4 * 12 + 16;
constexpr qint64 kIfdEntry = 12;
// A directory ExifTool makes: its entry in the directory above, its count and link, and the
// entries it adds (the EXIF versions, components and colour space; the GPS version).
constexpr qint64 kExifIfdBytes = 12 + 6 + 4 * 12;
constexpr qint64 kGpsIfdBytes = 12 + 6 + 12;
constexpr qint64 kInteropIfdBytes = 12 + 6;
constexpr qint64 kIfd1Bytes = 6 + 4 * 12 + 16;  // a second directory, made like the first
constexpr qint64 kAnyNewDirectories = kExifIfdBytes + kGpsIfdBytes + kInteropIfdBytes + kIfd1Bytes;
// Room for what rewriting a file's own EXIF may add: values padded anew, numbers stored wider.
constexpr qint64 kExifRewriteSlack = 512;

// The most an EXIF entry takes in the given form: its entry, and its value padded to an even
// length (shorter values stand in the entry itself, counted here all the same).
qint64 exifEntryBytes(TagStore store, const QString &value)
{
    switch (store) {
    case TagStore::ExifUtf16:
        return kIfdEntry + 2 * value.size() + 2;
    case TagStore::ExifComment:
        return kIfdEntry + even(8 + (isAscii(value) ? value.size() : 2 * value.size()));
    case TagStore::ExifNumbers:
        return kIfdEntry + 32;
    default:
        return kIfdEntry + even(value.toUtf8().size() + 1);
    }
}

qint64 exifDirectoryBytes(ExifDirectory directory)
{
    switch (directory) {
    case ExifDirectory::Ifd0: return 0;
    case ExifDirectory::ExifIfd: return kExifIfdBytes;
    case ExifDirectory::Gps: return kGpsIfdBytes;
    case ExifDirectory::Interop: return kExifIfdBytes + kInteropIfdBytes;
    case ExifDirectory::Unknown: break;
    }
    return kAnyNewDirectories;
}

// XMP as ExifTool writes it, padding left out (ExifTool drops it when the packet would not fit):
// the packet's head and tail, one description per namespace with the subject and the
// namespace's declaration, per property its element around the values, and per value its
// item. Bounds, not the exact text: a namespace URI, the property's own name, its nesting (a
// language alternative, a list, a structure) may be longer than the tag's name suggests; the
// property's share has room for the longer first item of a language alternative.
constexpr qint64 kXmpFrame = 260;
constexpr qint64 kXmpDescription = 60;
constexpr qint64 kXmpNamespace = 100;
// A value of a list as ExifTool writes it, beside its text: "    <rdf:li>", "</rdf:li>" and
// the line end. A keyword list of thousands of items is counted as it is written.
constexpr qint64 kXmpListItem = 22;

qint64 xmpPropertyBytes(const QString &bareName) { return 2 * (bareName.size() + 16) + 130; }

// IPTC: "Photoshop 3.0\0", the header of the resource that holds it, and the datasets
// ExifTool adds (the record version; the character set when the text needs UTF-8).
constexpr qint64 kIptcBase = 14 + 12 + 7 + 8;
constexpr qint64 kIptcDatasetHeader = 5;

// IPTC takes Latin-1 where that holds the text, and UTF-8 otherwise.
qint64 iptcBytes(const QString &value)
{
    return fitsLatin1(value) ? value.size() : value.toUtf8().size();
}

// Whether ExifTool may take the value for an XMP structure ("{City=Paris}", or a list of them
// in "[...]"): it then writes an element for every field, so the text of the value says
// little about its written size. The form's own tags are known to hold text.
bool mayBeXmpStructure(const QString &name, const QString &value)
{
    const TagStore store = placeOf(name).store;
    if (store != TagStore::Xmp && store != TagStore::None)
        return false;
    if (!name.contains(QLatin1Char(':')) && formTagPlace(name).store != TagStore::None)
        return false;
    const QString text = value.trimmed();
    return text.startsWith(QLatin1Char('{')) || text.startsWith(QLatin1Char('['));
}

// The tag arguments of a run, each as its name (operator signs and "#" left off) and value;
// arguments that remove a value add nothing and are left out.
QList<std::pair<QString, QString>> tagAssignments(const QStringList &arguments)
{
    QList<std::pair<QString, QString>> out;
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--"))
            break;
        std::optional<TagArgument> tag = parseTagArgument(argument);
        if (!tag || tag->op == QLatin1String("-=") || tag->value.isEmpty())
            continue;
        if (tag->name.endsWith(QLatin1Char('#')))
            tag->name.chop(1);
        out.append({tag->name, tag->value});
    }
    return out;
}

} // namespace

qint64 xmlBytes(const QString &value)
{
    qint64 bytes = value.toUtf8().size();
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '"': bytes += 5; break;  // &quot;
        case '&': case '\'': bytes += 4; break;  // &amp; &#39;
        case '<': case '>': bytes += 3; break;  // &lt; &gt;
        default: break;
        }
    }
    return bytes;
}

JpegBlockBytes jpegBlockBytes(const QStringList &arguments)
{
    JpegBlockBytes bytes;
    QHash<QString, qint64> exifEntries;  // by directory and tag: a later value replaces an earlier one
    QSet<ExifDirectory> directories;
    QHash<QString, qint64> xmpProperties;  // by namespace and tag: every value of a list counts
    QSet<QString> namespaces;
    int openNamespaces = 0;  // properties whose namespace ExifTool chooses
    qint64 about = 0;
    for (const auto &[name, value] : tagAssignments(arguments)) {
        QString xmpNamespace;
        const TagPlace place = placeOf(name, &xmpNamespace);
        const QString tag = bareTag(name).toLower();
        switch (place.store) {
        case TagStore::None:
            break;
        case TagStore::ExifText:
        case TagStore::ExifUtf16:
        case TagStore::ExifComment:
        case TagStore::ExifNumbers:
            exifEntries.insert(QString::number(int(place.directory)) + QLatin1Char(':') + tag,
                               exifEntryBytes(place.store, value));
            directories.insert(place.directory);
            break;
        case TagStore::Xmp: {
            const QString key = xmpNamespace + QLatin1Char(':') + tag;
            if (!xmpProperties.contains(key)) {
                xmpProperties.insert(key, xmpPropertyBytes(tag));
                if (xmpNamespace.isEmpty())
                    ++openNamespaces;
                else
                    namespaces.insert(xmpNamespace);
            }
            xmpProperties[key] += xmlBytes(value) + kXmpListItem;
            break;
        }
        case TagStore::XmpAbout:
            about = xmlBytes(value);
            break;
        case TagStore::Iptc: {
            const qint64 valueBytes = iptcBytes(value);
            bytes.iptc += kIptcDatasetHeader + valueBytes;
            bytes.largestIptcValue = qMax(bytes.largestIptcValue, valueBytes);
            break;
        }
        }
    }
    if (!exifEntries.isEmpty()) {
        bytes.exif = kExifBase;
        for (const qint64 entry : std::as_const(exifEntries))
            bytes.exif += entry;
        for (const ExifDirectory directory : std::as_const(directories))
            bytes.exif += exifDirectoryBytes(directory);
    }
    if (!xmpProperties.isEmpty()) {
        bytes.xmp = kXmpFrame + (namespaces.size() + openNamespaces) * (kXmpDescription + kXmpNamespace + about);
        for (const qint64 property : std::as_const(xmpProperties))
            bytes.xmp += property;
    }
    if (bytes.iptc > 0)
        bytes.iptc = even(kIptcBase + bytes.iptc);
    return bytes;
}

bool addsTagValues(const QStringList &runArguments) { return !tagAssignments(runArguments).isEmpty(); }

bool quickBoundKeepsBlocksWhole(const JpegSegments &now, const QStringList &runArguments)
{
    // A value may land in every block (a tag the file holds in another block is updated there
    // too), in the largest form it can take there; each block may get the headers, directories
    // and descriptions a new block of its kind has. A structure is beyond this bound.
    qint64 exif = now.exifBytes + kExifBase + kAnyNewDirectories + kExifRewriteSlack;
    qint64 xmp = now.xmpBytes + kXmpFrame, iptc = now.iptcBytes + kIptcBase, about = 0, longest = 0;
    int descriptions = now.xmpDescriptions;
    for (const auto &[name, value] : tagAssignments(runArguments)) {
        if (mayBeXmpStructure(name, value))
            return false;
        const qint64 utf8 = value.toUtf8().size();
        exif += kIfdEntry + even(std::max({utf8 + 1, qint64(2 * value.size() + 8), qint64(32)}));
        xmp += xmpPropertyBytes(bareTag(name)) + xmlBytes(value) + kXmpListItem + kXmpDescription + kXmpNamespace;
        iptc += kIptcDatasetHeader + utf8;
        longest = qMax(longest, utf8);
        if (placeOf(name).store == TagStore::XmpAbout)
            about = xmlBytes(value);
        else
            ++descriptions;
    }
    xmp += about * descriptions;
    return exif <= kJpegSegmentBytes && xmp <= kJpegXmpPacketBytes && iptc <= kJpegSegmentBytes
        && longest <= kIptcValueBytes;
}

bool fitsInJpeg(const JpegBlockBytes &bytes)
{
    return bytes.exif <= kJpegSegmentBytes && bytes.xmp <= kJpegXmpPacketBytes && bytes.iptc <= kJpegSegmentBytes
        && bytes.largestIptcValue <= kIptcValueBytes;
}

