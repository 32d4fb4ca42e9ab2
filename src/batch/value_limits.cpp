#include "batch/value_limits.h"

#include "batch/iptc_charset.h"
#include "batch/tag_argument.h"
#include "platform/private_temp.h"
#include "platform/regular_file.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QUuid>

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

namespace {

const QByteArray kXmpHeader("http://ns.adobe.com/xap/1.0/\0", 29);
const QByteArray kExtendedXmpHeader("http://ns.adobe.com/xmp/extension/\0", 35);
const QByteArray kPhotoshopHeader("Photoshop 3.0\0", 14);
constexpr int kMostSegments = 1000;

quint32 bigEndian(const QByteArray &bytes, qsizetype at, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | uchar(bytes.at(at + i));
    return value;
}

// Whether the IPTC in a Photoshop segment holds a value in the extended dataset form.
bool holdsExtendedIptcValue(const QByteArray &segment)
{
    qsizetype at = kPhotoshopHeader.size();
    while (at + 12 <= segment.size() && segment.mid(at, 4) == "8BIM") {
        const quint32 id = bigEndian(segment, at + 4, 2);
        const int nameLength = uchar(segment.at(at + 6));
        const qsizetype sizeAt = at + 6 + ((nameLength + 2) & ~1);
        if (sizeAt + 4 > segment.size())
            break;
        const qint64 size = bigEndian(segment, sizeAt, 4);
        const qsizetype data = sizeAt + 4;
        if (id == 0x0404) {
            for (qsizetype d = data; d + 5 <= qMin<qint64>(segment.size(), data + size);) {
                if (uchar(segment.at(d)) != 0x1c)
                    break;
                const quint32 length = bigEndian(segment, d + 3, 2);
                if (length & 0x8000)
                    return true;
                d += 5 + length;
            }
        }
        at = data + ((size + 1) & ~qint64(1));
    }
    return false;
}

// The most a run's tag values can add to the file's XMP and IPTC: every value counts in
// both (a tag the file holds in another block is updated there too), with room for its
// XML, and the subject once more in every description there may be.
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

} // namespace

std::optional<JpegSegments> readJpegSegments(const QString &path)
{
    QFile file(path);
    if (!openRegularFile(file, path) || file.read(2) != QByteArray("\xff\xd8", 2))
        return std::nullopt;
    JpegSegments found;
    char c = 0;
    for (int count = 0; count < kMostSegments; ++count) {
        if (!file.getChar(&c) || uchar(c) != 0xff)
            break;
        do {
            if (!file.getChar(&c))
                return found;
        } while (uchar(c) == 0xff);
        const uchar marker = uchar(c);
        if (marker == 0xda || marker == 0xd9)  // the picture data, or the end
            break;
        if ((marker >= 0xd0 && marker <= 0xd7) || marker == 0x01)
            continue;
        const QByteArray lengthBytes = file.read(2);
        if (lengthBytes.size() != 2)
            break;
        const qint64 length = qint64(bigEndian(lengthBytes, 0, 2)) - 2;
        if (length < 0)
            break;
        const qint64 next = file.pos() + length;
        const QByteArray head = file.read(qMin<qint64>(length, 64));
        if (marker == 0xe1 && head.startsWith(QByteArray("Exif\0", 5))) {
            ++found.exif;
        } else if (marker == 0xe1 && head.startsWith(kXmpHeader)) {
            ++found.xmp;
            found.xmpBytes += length - kXmpHeader.size();
            const QByteArray packet = head + file.read(length - head.size());
            found.xmpDescriptions += int(packet.count("<rdf:Description"));
        } else if (marker == 0xe1 && head.startsWith(kExtendedXmpHeader)) {
            ++found.extendedXmp;
        } else if (marker == 0xed && head.startsWith(kPhotoshopHeader)) {
            ++found.iptc;
            found.iptcBytes += length;
            found.extendedIptcValue = found.extendedIptcValue
                || holdsExtendedIptcValue(head + file.read(length - head.size()));
        }
        if (!file.seek(next))
            break;
    }
    return found;
}

bool keepsJpegBlocksWhole(const JpegSegments &before, const JpegSegments &after, bool writesXmp)
{
    const bool xmpKept = after.xmp > 0 || (before.xmp == 0 && !writesXmp);
    return xmpKept && after.exif <= qMax(1, before.exif) && after.xmp <= qMax(1, before.xmp)
        && after.extendedXmp <= before.extendedXmp && after.iptc <= qMax(1, before.iptc)
        && (!after.extendedIptcValue || before.extendedIptcValue);
}

bool jpegRunKeepsBlocksWhole(const QString &path, const QStringList &runArguments,
                             const std::function<bool(const QStringList &)> &writeCopy)
{
    const std::optional<JpegSegments> before = readJpegSegments(path);
    if (!before || surelyKeepsBlocksWhole(*before, runArguments))
        return true;
    const QString folder = privateTempFolderNow();
    if (folder.isEmpty())
        return false;  // cannot be measured: not written
    const QString copy = folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces)
        + QStringLiteral(".jpg");
    QStringList arguments = runArguments;
    arguments.removeAll(QStringLiteral("-overwrite_original_in_place"));
    const qsizetype end = arguments.lastIndexOf(QStringLiteral("--"));
    if (end < 0)
        return true;
    arguments.insert(end, copy);
    arguments.insert(end, QStringLiteral("-o"));
    const bool written = writeCopy(arguments);
    const std::optional<JpegSegments> after = readJpegSegments(copy);
    QFile::remove(copy);
    if (!written || !after)
        return true;  // the run itself fails the same way, and says why
    return keepsJpegBlocksWhole(*before, *after, jpegBlockBytes(runArguments).xmp > 0);
}
