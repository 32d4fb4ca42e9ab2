#include "settings/preference_format.h"

#include "presets/preset_records.h"

const std::array<const char *, RecentListCount> RecentListNames = {
    "last10docnames",        "last10artists",          "last10copyrights",
    "last10EditEXIFdates",   "last10FilenamePatterns", "last10CameraMakes",
    "last10CameraModels",    "last10EditExtraInfos",   "last10LensMakes",
    "last10LensModels",      "last10LensFocalMins",    "last10LensFocalMaxs",
    "last10LensApertureFMins", "last10LensApertureFMaxs"};

const QString ListJoin = QStringLiteral("{|}");

namespace {

// The sections a header can open. The recent-entry lists follow `Recent0` in file order.
enum Section {
    NoSection,
    Artist,
    Keyword,
    Adrbook,
    Coordinate,
    Camera,
    DatesOrder,
    NumbersOrder,
    NumbersDigits,
    OwnTags,
    Paths,
    End,
    Recent0
};

QString header(const QString &name) { return QLatin1Char('[') + name + QLatin1Char(']'); }

Section sectionOfHeader(const QString &line)
{
    static const struct {
        const char *name;
        Section section;
    } fixed[] = {{"artist", Artist},         {"keyword", Keyword},
                 {"adrbook", Adrbook},       {"coordinate", Coordinate},
                 {"camera", Camera},         {"dates_order", DatesOrder},
                 {"numbers_order", NumbersOrder}, {"numbers_digits", NumbersDigits},
                 {"owntags", OwnTags},       {"paths", Paths},
                 {"--", End}};
    if (!line.startsWith(QLatin1Char('[')) || !line.endsWith(QLatin1Char(']')))
        return NoSection;
    for (const auto &f : fixed)
        if (line.compare(header(QLatin1String(f.name)), Qt::CaseInsensitive) == 0)
            return f.section;
    for (int i = 0; i < RecentListCount; ++i)
        if (line.compare(header(QLatin1String(RecentListNames[i])), Qt::CaseInsensitive) == 0)
            return static_cast<Section>(Recent0 + i);
    return NoSection;
}

// A line carries data when it is not blank and does not begin with "[" (as read, untrimmed).
bool isDataLine(const QString &line)
{
    return !line.trimmed().isEmpty() && !line.startsWith(QLatin1Char('['));
}

// Values go on one line each: a line break inside one would start a new record or,
// worse, a section. A zero character (pasted into a field) becomes a blank as well: the
// reader takes a file with a zero byte for no preference file at all.
QString oneLine(QString value)
{
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    value.replace(QChar(0), QLatin1Char(' '));
    return value;
}

// Whether `line` is blanks (none or more) followed by "[": the lines the writer gives one
// blank more, and the reader one blank less.
bool bracketAfterBlanks(const QString &line)
{
    qsizetype i = 0;
    while (i < line.size() && line.at(i) == QLatin1Char(' '))
        ++i;
    return i < line.size() && line.at(i) == QLatin1Char('[');
}

// Every line the writer makes for a value passes here. A line that begins with "[" is no
// data line for the reader: it would be dropped, or, when it spells a header, open that
// section and send the values after it to the wrong settings. A blank in front keeps it
// a data line of its own section. So that the reader can take exactly that blank off
// again, a value that already has blanks before its "[" gets one more as well.
QString valueLine(const QString &value)
{
    const QString line = oneLine(value);
    return bracketAfterBlanks(line) ? QLatin1Char(' ') + line : line;
}

// The value a data line holds: without the blank the writer put in front of a "[".
QString lineValue(const QString &line)
{
    return bracketAfterBlanks(line) ? line.mid(1) : line;
}

void writeTrimmedEntries(QString &out, const QStringList &entries)
{
    for (const QString &entry : entries) {
        const QString trimmed = entry.trimmed();
        if (!trimmed.isEmpty())
            out += valueLine(trimmed) + QLatin1Char('\n');
    }
}

QString joinedOnOneLine(const QStringList &parts)
{
    QStringList cleaned;
    cleaned.reserve(parts.size());
    for (const QString &p : parts)
        cleaned << oneLine(p);
    return valueLine(cleaned.join(ListJoin));
}

bool isPresetRecord(const QString &entry) { return entry.contains(presetFieldSeparator()); }

} // namespace

QString defaultLatitude() { return QStringLiteral("52.139614"); }
QString defaultLongitude() { return QStringLiteral("6.2078"); }

QStringList defaultDateOrder()
{
    return {QStringLiteral("0-DateTimeOriginal"), QStringLiteral("1-CreateDate"),
            QStringLiteral("2-DateTimeDigitized"), QStringLiteral("3-GPSDateTime"),
            QStringLiteral("4-SubSecDateTimeOriginal"), QStringLiteral("5-ModifyDate"),
            QStringLiteral("6-FileModifyDate")};
}

QStringList defaultNumberOrder()
{
    return {QStringLiteral("0-SequenceNumber"), QStringLiteral("1-ImageNumber"),
            QStringLiteral("2-ImageCount"), QStringLiteral("3-ShutterCount"),
            QStringLiteral("4-ShotNumberSincePowerUp"), QStringLiteral("5-SubSecTime"),
            QStringLiteral("6-SubSecTimeOriginal"), QStringLiteral("7-SubSecTimeDigitized")};
}

QString defaultPreferenceText()
{
    QStringList lines = {QStringLiteral("[artist]"), QString(),
                         QStringLiteral("[keyword]"), QString(),
                         QStringLiteral("[adrbook]"), QStringLiteral("1"), QString(),
                         QStringLiteral("[coordinate]"), defaultLatitude(), defaultLongitude(), QString(),
                         QStringLiteral("[camera]"), QString(),
                         QStringLiteral("[dates_order]")};
    lines << defaultDateOrder() << QStringLiteral("7-") << QString();
    lines << QStringLiteral("[numbers_order]") << defaultNumberOrder().mid(0, 5);
    for (int i = 0; i < 4; ++i)
        lines << QStringLiteral("8-");
    lines << QString();
    lines << QStringLiteral("[numbers_digits]") << QStringLiteral("0-3") << QStringLiteral("1-4")
          << QStringLiteral("2-5") << QStringLiteral("3-6") << QString();
    lines << QStringLiteral("[paths]") << QString() << QStringLiteral("[owntags]") << QString()
          << QStringLiteral("[rename_patterns]") << QString();
    for (const char *name : RecentListNames)
        lines << header(QLatin1String(name)) << QString();
    lines << QStringLiteral("[--]") << QString();
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString writePreferenceText(const PreferenceValues &v)
{
    QString out;
    auto section = [&out](const char *name) { out += header(QLatin1String(name)) + QLatin1Char('\n'); };
    auto endSection = [&out] { out += QLatin1Char('\n'); };

    section("artist");
    writeTrimmedEntries(out, v.setArtist);
    endSection();
    section("keyword");
    writeTrimmedEntries(out, v.setKeywords);
    endSection();
    section("adrbook");
    out += v.alwAdrbook ? QStringLiteral("1\n") : QStringLiteral("0\n");
    endSection();
    section("coordinate");
    writeTrimmedEntries(out, v.setCoords);
    endSection();
    section("camera");
    writeTrimmedEntries(out, v.setCamera);
    endSection();
    // The orders are written by position: seven date places and eight number places.
    section("dates_order");
    for (const QString &entry : v.setDates.mid(0, 7))
        out += valueLine(entry) + QLatin1Char('\n');
    endSection();
    section("numbers_order");
    for (const QString &entry : v.setNumbers.mid(0, 8))
        out += valueLine(entry) + QLatin1Char('\n');
    endSection();
    section("numbers_digits");
    out += valueLine(v.setDigits) + QLatin1Char('\n');
    endSection();
    section("paths");
    out += joinedOnOneLine({v.pathToExiftool, v.pathToffmpeg, v.pathTodcraw}) + QLatin1Char('\n');
    endSection();
    section("owntags");
    writeTrimmedEntries(out, v.setOwnTags);
    endSection();
    for (int i = 0; i < RecentListCount; ++i) {
        section(RecentListNames[i]);
        out += joinedOnOneLine(v.recentLists[i]) + QLatin1Char('\n');
        if (i + 1 < RecentListCount)
            endSection();
    }
    out += QStringLiteral("[--]\n\n");
    return out;
}

bool isPreferenceHeader(const QString &line) { return sectionOfHeader(line) != NoSection; }

QStringList splitPreferenceLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        lines << text.mid(start, i - start);
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

void readPreferenceText(const QString &text, PreferenceValues &v)
{
    QString body = text;
    if (body.startsWith(QChar(0xFEFF)))
        body.remove(0, 1);

    v.setArtist.clear();
    v.setKeywords.clear();
    v.setCoords.clear();
    v.setCamera.clear();
    v.setDates.clear();
    v.setNumbers.clear();
    v.setOwnTags.clear();
    v.setDigits.clear();

    Section current = NoSection;
    for (const QString &dataOrHeader : splitPreferenceLines(body)) {
        if (isDataLine(dataOrHeader)) {
            const QString line = lineValue(dataOrHeader);
            switch (current) {
            case NoSection:
            case End:
                break;
            case Artist: v.setArtist << line; break;
            case Keyword: v.setKeywords << line; break;
            case Adrbook: v.alwAdrbook = line == QLatin1String("1"); break;
            case Coordinate: v.setCoords << line; break;
            case Camera: v.setCamera << line.trimmed(); break;
            case DatesOrder: v.setDates << line; break;
            case NumbersOrder: v.setNumbers << line; break;
            case NumbersDigits: v.setDigits = line; break;
            case OwnTags: v.setOwnTags << line.trimmed(); break;
            case Paths: {
                const QStringList parts = line.split(ListJoin);
                v.pathToExiftool = parts.value(0);
                v.pathToffmpeg = parts.value(1);
                v.pathTodcraw = parts.value(2);
                break;
            }
            default:
                v.recentLists[current - Recent0] = line.split(ListJoin);
                break;
            }
            continue;
        }
        const Section opened = sectionOfHeader(dataOrHeader);
        if (opened != NoSection)
            current = opened;
    }
    fillPreferenceDefaults(v);
}

void fillPreferenceDefaults(PreferenceValues &v)
{
    // Entries 0 and 1 are the default position and the geotag presets start at entry 2,
    // so both must exist, or the first preset would be taken for the longitude. A
    // hand-edited section may begin with preset records: they stay presets, and the
    // defaults go in front of them.
    if (v.setCoords.isEmpty() || isPresetRecord(v.setCoords.at(0)))
        v.setCoords.insert(0, defaultLatitude());
    if (v.setCoords.size() == 1 || isPresetRecord(v.setCoords.at(1)))
        v.setCoords.insert(1, defaultLongitude());
    if (v.setDates.isEmpty())
        v.setDates = defaultDateOrder();
    else
        while (v.setDates.size() < 8)
            v.setDates << QStringLiteral("7-");
    if (v.setNumbers.isEmpty())
        v.setNumbers = defaultNumberOrder();
    else
        while (v.setNumbers.size() < 9)
            v.setNumbers << QStringLiteral("8-");
    if (v.setDigits.size() != 3)
        v.setDigits = QStringLiteral("0-3");
}
