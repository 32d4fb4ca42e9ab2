#include "formats/iptc_charset.h"

#include "formats/ascii_text.h"
#include "formats/iptc_block.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>

namespace {

constexpr int kEnvelopeRecord = 1, kApplicationRecord = 2, kNewsPhotoRecord = 3, kCodedCharacterSet = 90;
const QByteArray kUtf8Designation("\x1b%G");

int datasetKey(int record, int number) { return record << 8 | number; }

// The datasets ExifTool reads as text in the block's encoding, by the names of their tags: the
// strings of its IPTC table in the application and news photo records. Numbers, digits and
// binary data (record versions, the rasterized caption, the preview) are no text, nor is a
// dataset it does not know; the envelope record's strings it passes on as their bytes,
// whatever the encoding.
const QHash<int, QString> &textDatasets()
{
    static const QHash<int, QString> names = [] {
        const std::pair<int, const char *> application[] = {
            {3, "ObjectTypeReference"}, {4, "ObjectAttributeReference"}, {5, "ObjectName"}, {7, "EditStatus"},
            {12, "SubjectReference"}, {15, "Category"}, {20, "SupplementalCategories"}, {22, "FixtureIdentifier"},
            {25, "Keywords"}, {26, "ContentLocationCode"}, {27, "ContentLocationName"}, {35, "ReleaseTime"},
            {38, "ExpirationTime"}, {40, "SpecialInstructions"}, {45, "ReferenceService"}, {60, "TimeCreated"},
            {63, "DigitalCreationTime"}, {65, "OriginatingProgram"}, {70, "ProgramVersion"}, {75, "ObjectCycle"},
            {80, "By-line"}, {85, "By-lineTitle"}, {90, "City"}, {92, "Sub-location"}, {95, "Province-State"},
            {100, "Country-PrimaryLocationCode"}, {101, "Country-PrimaryLocationName"},
            {103, "OriginalTransmissionReference"}, {105, "Headline"}, {110, "Credit"}, {115, "Source"},
            {116, "CopyrightNotice"}, {118, "Contact"}, {120, "Caption-Abstract"}, {121, "LocalCaption"},
            {122, "Writer-Editor"}, {130, "ImageType"}, {131, "ImageOrientation"}, {135, "LanguageIdentifier"},
            {150, "AudioType"}, {154, "AudioOutcue"}, {184, "JobID"}, {185, "MasterDocumentID"},
            {186, "ShortDocumentID"}, {187, "UniqueDocumentID"}, {188, "OwnerID"}, {221, "Prefs"},
            {225, "ClassifyState"}, {228, "SimilarityIndex"}, {230, "DocumentNotes"}, {231, "DocumentHistory"},
            {232, "ExifCameraInfo"}, {255, "CatalogSets"}};
        QHash<int, QString> byKey;
        for (const auto &[number, name] : application)
            byKey.insert(datasetKey(kApplicationRecord, number), QLatin1String(name));
        byKey.insert(datasetKey(kNewsPhotoRecord, 10), QStringLiteral("IPTCPictureNumber"));
        return byKey;
    }();
    return names;
}

bool holdsText(const IptcDataset &dataset)
{
    return textDatasets().contains(datasetKey(dataset.record, dataset.number));
}

// The designations of UTF-8 (ISO 2022's other coding system, with and without a standard
// return, at its three levels): ExifTool knows only the first, and passes text under the
// others on as its bytes.
bool designatesUtf8(const QByteArray &designation)
{
    return designation == kUtf8Designation || designation == "\x1b%/G" || designation == "\x1b%/H"
        || designation == "\x1b%/I";
}

// The ISO 8859 sets an IPTC block can declare for the upper half (ESC, "-", a final byte), each
// with the set ExifTool reads in the same script: a Windows code page, which agrees with the
// ISO set in most bytes but not in all.
struct DeclaredSet {
    char finalByte;
    const char *iso;
    const char *codePage;
    const char *exiftoolName;
};
constexpr DeclaredSet kDeclaredSets[] = {
    {'A', "ISO-8859-1", "windows-1252", "Latin"},   {'B', "ISO-8859-2", "windows-1250", "Latin2"},
    {'F', "ISO-8859-7", "windows-1253", "Greek"},   {'G', "ISO-8859-6", "windows-1256", "Arabic"},
    {'H', "ISO-8859-8", "windows-1255", "Hebrew"},  {'L', "ISO-8859-5", "windows-1251", "Cyrillic"},
    {'M', "ISO-8859-9", "windows-1254", "Turkish"}, {'Y', "ISO-8859-13", "windows-1257", "Baltic"},
};

// The characters a single-byte set gives the bytes 0x80 to 0xFF (U+FFFD where it has none), or
// an empty text when the system does not know the set.
QString upperHalf(const char *set)
{
    QString characters;
    for (int b = 0x80; b <= 0xff; ++b) {
        QStringDecoder decoder(set);
        if (!decoder.isValid())
            return {};
        const QString character = decoder.decode(QByteArray(1, char(b)));
        characters += character.size() == 1 && !decoder.hasError() ? character.at(0) : QChar(QChar::ReplacementCharacter);
    }
    return characters;
}

// ExifTool's name of a set that reads each of `bytes` (all 0x80 and up) as the declared ISO set
// means it; empty when there is none.
QString exactCharset(const QByteArray &designation, const QSet<uchar> &bytes)
{
    for (const DeclaredSet &set : kDeclaredSets) {
        if (designation != QByteArray("\x1b-") + set.finalByte)
            continue;
        const QString iso = upperHalf(set.iso), codePage = upperHalf(set.codePage);
        if (iso.isEmpty() || codePage.isEmpty())
            return {};
        for (const uchar b : bytes) {
            const QChar meant = iso.at(b - 0x80);
            // 0x80..0x9F are control codes in every ISO set, no text.
            if (b < 0xa0 || meant == QChar::ReplacementCharacter || meant != codePage.at(b - 0x80))
                return {};
        }
        return QLatin1String(set.exiftoolName);
    }
    return {};
}

// The characters the set ExifTool calls `charset` (empty: its default, Latin) gives the bytes
// 0x80 to 0xFF; a byte it has none for stays that code, as ExifTool leaves it. Empty when the
// set is not one of those.
QString upperHalfAsRead(const QString &charset)
{
    static QHash<QString, QString> known;
    if (const auto found = known.constFind(charset); found != known.cend())
        return *found;
    QString characters;
    const auto set = std::find_if(std::begin(kDeclaredSets), std::end(kDeclaredSets), [&](const DeclaredSet &s) {
        return charset == QLatin1String(s.exiftoolName);
    });
    if (charset.isEmpty() || set != std::end(kDeclaredSets)) {
        characters = upperHalf(set == std::end(kDeclaredSets) ? "windows-1252" : set->codePage);
        for (qsizetype i = 0; i < characters.size(); ++i)
            if (characters.at(i) == QChar(QChar::ReplacementCharacter))
                characters[i] = QChar(0x80 + int(i));
    }
    known.insert(charset, characters);
    return characters;
}

} // namespace

bool isValidUtf8(const QByteArray &bytes)
{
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
        if (i + more >= bytes.size())
            return false;
        for (int k = 1; k <= more; ++k) {
            const uchar next = uchar(bytes.at(i + k));
            if ((next & 0xc0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3f);
        }
        const char32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (code < least[more] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += more + 1;
    }
    return true;
}

QByteArray withoutTrailingNuls(QByteArray value)
{
    while (value.endsWith('\0'))
        value.chop(1);
    return value;
}

bool fitsLatin1(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() > 0xFF || (c.unicode() >= 0x80 && c.unicode() < 0xA0))
            return false;
    return true;
}

IptcBlockText iptcTextOf(const QByteArray &iptcBlock)
{
    // ExifTool reads the datasets in order, each text in the set declared before it.
    IptcBlockText found;
    std::optional<QByteArray> textSet;  // the declaration all text beyond ASCII was read under
    bool twoSets = false;
    QSet<int> utf8Tags, otherTags;  // the tags with values beyond ASCII that are valid UTF-8, and not
    QSet<uchar> textBytes;
    for (const IptcDataset &dataset : iptcDatasets(iptcBlock)) {
        if (dataset.record == kEnvelopeRecord && dataset.number == kCodedCharacterSet) {
            found.designation = withoutTrailingNuls(dataset.value);
            continue;
        }
        if (!holdsText(dataset) || isAscii(dataset.value))
            continue;
        twoSets = twoSets || (textSet && *textSet != found.designation);
        textSet = found.designation;
        const int tag = datasetKey(dataset.record, dataset.number);
        (isValidUtf8(withoutTrailingNuls(dataset.value)) ? utf8Tags : otherTags).insert(tag);
        for (const char c : dataset.value)
            if (uchar(c) >= 0x80)
                textBytes.insert(uchar(c));
    }
    if (twoSets) {
        found.text = IptcText::OtherSet;
    } else if (!textSet) {
        found.text = found.designation == kUtf8Designation ? IptcText::MarkedUtf8 : IptcText::AsciiOrNone;
    } else if (*textSet == kUtf8Designation) {
        found.text = IptcText::MarkedUtf8;
    } else if ((textSet->isEmpty() || designatesUtf8(*textSet)) && otherTags.isEmpty()) {
        found.text = IptcText::UnmarkedUtf8;
    } else if (textSet->isEmpty() && !utf8Tags.isEmpty()) {
        found.text = IptcText::Mixed;
        QList<int> tags(otherTags.begin(), otherTags.end());
        std::sort(tags.begin(), tags.end());
        for (const int tag : tags)
            found.latin1Tags << textDatasets().value(tag);
        found.tagOfBothKinds = utf8Tags.intersects(otherTags);
    } else if (textSet->isEmpty()) {
        found.text = IptcText::Latin1;
    } else {
        found.text = IptcText::OtherSet;
        found.charset = exactCharset(*textSet, textBytes);
    }
    return found;
}

QString iptcTextTagName(int record, int number) { return textDatasets().value(datasetKey(record, number)); }

std::optional<QString> iptcTextAsRead(const QByteArray &value, const QString &charset)
{
    if (charset == QLatin1String("UTF8"))
        return QString::fromUtf8(withoutTrailingNuls(value));
    const QString upper = upperHalfAsRead(charset);
    if (upper.isEmpty())
        return std::nullopt;
    QString text;
    for (const char c : withoutTrailingNuls(value))
        text += uchar(c) < 0x80 ? QLatin1Char(c) : upper.at(uchar(c) - 0x80);
    return text;
}

std::optional<std::pair<int, int>> iptcTextDataset(const QString &tagName)
{
    for (auto it = textDatasets().begin(); it != textDatasets().end(); ++it)
        if (it.value().compare(tagName, Qt::CaseInsensitive) == 0)
            return std::pair<int, int>{it.key() >> 8, it.key() & 0xff};
    return std::nullopt;
}
