#include "batch/value_limits.h"

#include "batch/iptc_charset.h"
#include "batch/jpeg_metadata_segments.h"
#include "batch/tag_argument.h"
#include "platform/regular_file.h"

#include <QFile>
#include <QHash>
#include <QSet>

namespace {

enum class Kind { None, ExifText, ExifUtf16, ExifComment, ExifNumbers, Xmp, XmpAbout, Iptc };

struct Placement {
    Kind kind = Kind::None;
    QString xmpNamespace;  // for Xmp
};

// Where ExifTool puts the tags of the form when a JPEG file does not hold them yet.
const QHash<QString, Placement> &formTagPlacements()
{
    static const QHash<QString, Placement> table{
        {"imagedescription", {Kind::ExifText, {}}}, {"artist", {Kind::ExifText, {}}},
        {"copyright", {Kind::ExifText, {}}},        {"make", {Kind::ExifText, {}}},
        {"model", {Kind::ExifText, {}}},            {"cameralabel", {Kind::ExifText, {}}},
        {"lensmake", {Kind::ExifText, {}}},         {"lensmodel", {Kind::ExifText, {}}},
        {"documentname", {Kind::ExifText, {}}},     {"ownername", {Kind::ExifText, {}}},
        {"xptitle", {Kind::ExifUtf16, {}}},         {"xpsubject", {Kind::ExifUtf16, {}}},
        {"xpcomment", {Kind::ExifUtf16, {}}},       {"usercomment", {Kind::ExifComment, {}}},
        {"lensinfo", {Kind::ExifNumbers, {}}},      {"description", {Kind::Xmp, "dc"}},
        {"title", {Kind::Xmp, "dc"}},               {"creator", {Kind::Xmp, "dc"}},
        {"rights", {Kind::Xmp, "dc"}},              {"subject", {Kind::Xmp, "dc"}},
        {"author", {Kind::Xmp, "pdf"}},             {"lens", {Kind::Xmp, "aux"}},
        {"about", {Kind::XmpAbout, {}}},            {"caption-abstract", {Kind::Iptc, {}}},
        {"by-line", {Kind::Iptc, {}}},              {"copyrightnotice", {Kind::Iptc, {}}},
        {"exifcamerainfo", {Kind::Iptc, {}}},       {"keywords", {Kind::Iptc, {}}},
        {"objectname", {Kind::Iptc, {}}},
    };
    return table;
}

const QSet<QString> &exifGroups()
{
    static const QSet<QString> groups{"exif", "ifd0", "ifd1", "exififd", "gps", "interopifd", "subifd"};
    return groups;
}

// A name with group prefixes ("XMP-dc:Source", "EXIF:Artist") is placed by its groups; a
// bare name by the form's table. Anything else is not known to land in a JPEG block.
Placement placementOf(const QString &name)
{
    const QStringList parts = name.toLower().split(QLatin1Char(':'));
    const QString tag = parts.last();
    if (parts.size() == 1)
        return formTagPlacements().value(tag);
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QString &group = parts[i];
        if (group.startsWith(QLatin1String("xmp"))) {
            if (tag == QLatin1String("about"))
                return {Kind::XmpAbout, {}};
            return {Kind::Xmp, group.startsWith(QLatin1String("xmp-")) ? group.mid(4) : QString()};
        }
        if (exifGroups().contains(group))
            return {tag.startsWith(QLatin1String("xp")) ? Kind::ExifUtf16 : Kind::ExifText, {}};
        if (group == QLatin1String("iptc"))
            return {Kind::Iptc, {}};
    }
    return {};
}

bool isAscii(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() > 0x7f)
            return false;
    return true;
}

// XMP values are written as UTF-8 with the XML signs escaped.
qint64 xmlBytes(const QString &value)
{
    qint64 bytes = value.toUtf8().size();
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&': bytes += 4; break;
        case '<': case '>': bytes += 3; break;
        case '\'': case '"': bytes += 5; break;
        default: break;
        }
    }
    return bytes;
}

// IPTC takes Latin-1 where that holds the text, and UTF-8 otherwise.
qint64 iptcBytes(const QString &value)
{
    return fitsLatin1(value) ? value.size() : value.toUtf8().size();
}

constexpr qint64 kIfdEntry = 12;
constexpr qint64 kIptcDatasetHeader = 5;
// "Exif\0\0", the TIFF header, and the first directory's count and link.
constexpr qint64 kExifRoom = kJpegSegmentBytes - 6 - 8 - 2 - 4;
// "Photoshop 3.0\0" and the header of the resource that holds the IPTC.
constexpr qint64 kIptcRoom = kJpegSegmentBytes - 14 - 12;

// The tag arguments of a run, each as its name (operator signs and "#" left off) and value;
// arguments that remove a value add nothing and are left out.
QList<std::pair<QString, QString>> tagAssignments(const QStringList &arguments)
{
    QList<std::pair<QString, QString>> out;
    for (const QString &argument : arguments) {
        std::optional<TagArgument> tag = parseTagArgument(argument);
        if (!tag || tag->op == QLatin1String("-="))
            continue;
        if (tag->name.endsWith(QLatin1Char('#')))
            tag->name.chop(1);
        out.append({tag->name, tag->value});
    }
    return out;
}

} // namespace

JpegBlockBytes jpegBlockBytes(const QStringList &arguments)
{
    JpegBlockBytes bytes;
    qint64 aboutBytes = 0;
    QSet<QString> namespaces;
    bool anyXmp = false;
    for (const auto &[name, value] : tagAssignments(arguments)) {
        const Placement placement = placementOf(name);
        switch (placement.kind) {
        case Kind::None:
            break;
        case Kind::ExifText:
            bytes.exif += kIfdEntry + value.toUtf8().size() + 1;
            break;
        case Kind::ExifUtf16:
            bytes.exif += kIfdEntry + 2 * value.size() + 2;
            break;
        case Kind::ExifComment:  // an 8-byte character code, then ASCII or UTF-16
            bytes.exif += kIfdEntry + 8 + (isAscii(value) ? value.size() : 2 * value.size());
            break;
        case Kind::ExifNumbers:
            bytes.exif += kIfdEntry + 32;
            break;
        case Kind::Xmp:
            anyXmp = true;
            bytes.xmp += xmlBytes(value);
            if (!placement.xmpNamespace.isEmpty())
                namespaces.insert(placement.xmpNamespace);
            break;
        case Kind::XmpAbout:
            aboutBytes = xmlBytes(value);
            break;
        case Kind::Iptc: {
            const qint64 valueBytes = iptcBytes(value);
            bytes.iptc += kIptcDatasetHeader + valueBytes;
            bytes.largestIptcValue = qMax(bytes.largestIptcValue, valueBytes);
            break;
        }
        }
    }
    // The subject of the XMP stands in every description, one per namespace used.
    if (anyXmp)
        bytes.xmp += aboutBytes * qMax<qint64>(1, namespaces.size());
    return bytes;
}

bool fitsInJpeg(const JpegBlockBytes &bytes)
{
    return bytes.exif <= kExifRoom && bytes.xmp <= kJpegXmpPacketBytes && bytes.iptc <= kIptcRoom
        && bytes.largestIptcValue <= kIptcValueBytes;
}

bool isJpegFile(const QString &path)
{
    QFile file(path);
    if (!openRegularFile(file, path))
        return false;
    return file.read(3) == QByteArray("\xff\xd8\xff", 3);
}

bool surelyKeepsBlocksWhole(const JpegSegments &now, const QStringList &runArguments)
{
    qint64 xmp = now.xmpBytes + 400, iptc = now.iptcBytes, about = 0, longest = 0;
    QSet<QString> namespaces;
    int unplaced = 0;
    for (const auto &[name, value] : tagAssignments(runArguments)) {
        const qint64 utf8 = value.toUtf8().size();
        xmp += xmlBytes(value) + 150;
        iptc += kIptcDatasetHeader + utf8;
        longest = qMax(longest, utf8);
        const Placement placement = placementOf(name);
        if (placement.kind == Kind::XmpAbout)
            about = xmlBytes(value);
        else if (placement.kind == Kind::Xmp)
            namespaces.insert(placement.xmpNamespace);
        else if (placement.kind == Kind::None)
            ++unplaced;
    }
    xmp += about * (now.xmpDescriptions + namespaces.size() + unplaced);
    return xmp <= kJpegXmpPacketBytes && iptc <= kIptcRoom && longest <= kIptcValueBytes;
}
