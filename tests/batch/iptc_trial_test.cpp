// Files whose IPTC our reader does not follow are written only when a trial copy shows that
// ExifTool did what the batch asked: judged here over many generated shapes by ExifTool's own
// reading of each file before and after the batch.
#include "batch_fixture.h"
#include "iptc_bytes.h"

#include "batch/iptc_text_plan.h"
#include "batch/iptc_trial.h"
#include "batch/tag_run.h"
#include "platform/format_files.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QMap>
#include <functional>
#include <optional>

using namespace iptcbytes;

namespace {

// Values enough that judging them takes many times the span between two turns of the window's
// event loop, on any machine.
constexpr int kTrialKeywords = 200000;

// ---- Making the shapes -------------------------------------------------------------------

QByteArray exif(bool little, const QList<Entry> &ifd0, const QList<Entry> &exifIfd = {}, const QList<Entry> &ifd1 = {})
{
    return segment(0xe1, QByteArray("Exif\0\0", 6) + tiffBytes(little, ifd0, exifIfd, ifd1, false));
}

const Entry kMake{0x010f, 7, QByteArray("Maker\0", 6)};

// Where the block stands: a JPEG's segments, or a whole TIFF.
struct Place {
    const char *name;
    std::function<QList<QByteArray>(const QByteArray &)> jpeg = {};
    std::function<QByteArray(const QByteArray &)> tiff = {};  // or a whole PNG
    bool followed = false;  // our reader follows it: written directly, no trial
};

const QList<Place> &places()
{
    static const QList<Place> all{
        {"APP13", [](const QByteArray &b) { return QList<QByteArray>{photoshopSegment(iptcResource(b))}; }, {}, true},
        {"camera EXIF and APP13",
         [](const QByteArray &b) { return QList<QByteArray>{exif(true, {kMake}), photoshopSegment(iptcResource(b))}; },
         {}, true},
        {"old APP13", [](const QByteArray &b) { return QList<QByteArray>{oldPhotoshopSegment(iptcResource(b))}; }},
        {"two APP13 apart",
         [](const QByteArray &b) {
             return QList<QByteArray>{photoshopSegment(iptcResource(b)), segment(0xfe, "note"),
                                      photoshopSegment(resource(0x03ed, "abcd"))};
         }},
        {"old APP13 then new",
         [](const QByteArray &b) {
             return QList<QByteArray>{oldPhotoshopSegment(iptcResource(b)), photoshopSegment(resource(0x03ed, "abcd"))};
         }},
        {"EXIF IFD0, big-endian", [](const QByteArray &b) { return QList<QByteArray>{exif(false, {iptcTag(b)})}; }},
        {"EXIF IFD0, little-endian", [](const QByteArray &b) { return QList<QByteArray>{exif(true, {iptcTag(b)})}; }},
        {"EXIF directory", [](const QByteArray &b) { return QList<QByteArray>{exif(true, {kMake}, {iptcTag(b)})}; }},
        {"EXIF IFD1", [](const QByteArray &b) { return QList<QByteArray>{exif(false, {kMake}, {}, {iptcTag(b)})}; }},
        {"second EXIF segment",
         [](const QByteArray &b) { return QList<QByteArray>{exif(true, {kMake}), exif(false, {iptcTag(b)})}; }},
        {"EXIF Photoshop tag", [](const QByteArray &b) { return QList<QByteArray>{exif(false, {photoshopTag(b)})}; }},
        {"EXIF and APP13",
         [](const QByteArray &b) {
             return QList<QByteArray>{exif(true, {iptcTag(b)}), photoshopSegment(iptcResource(b))};
         }},
        {"TIFF IPTC tag", {}, [](const QByteArray &b) { return tiffBytes(false, {iptcTag(b)}, {}, {}, true); }, true},
        {"TIFF IPTC tag, little-endian", {},
         [](const QByteArray &b) { return tiffBytes(true, {iptcTag(b)}, {}, {}, true); }, true},
        {"TIFF Photoshop tag", {}, [](const QByteArray &b) { return tiffBytes(false, {photoshopTag(b)}, {}, {}, true); }},
        {"TIFF IPTC tag as LONGs, little-endian", {},
         [](const QByteArray &b) { return tiffBytes(true, {iptcLongs(b)}, {}, {}, true); }, true},
        {"TIFF IPTC tag as LONGs", {}, [](const QByteArray &b) { return tiffBytes(false, {iptcLongs(b)}, {}, {}, true); },
         true},
        // One block written twice, as Photoshop writes it.
        {"TIFF both tags", {},
         [](const QByteArray &b) { return tiffBytes(true, {iptcLongs(b), photoshopTag(b)}, {}, {}, true); }, true},
        {"TIFF both tags, big-endian", {},
         [](const QByteArray &b) { return tiffBytes(false, {iptcTag(b), photoshopTag(b)}, {}, {}, true); }, true},
        // Where ExifTool writes IPTC in a PNG: the block itself, or among Photoshop resources.
        {"PNG IPTC profile", {}, [](const QByteArray &b) { return pngWithIptcProfile(b); }, true},
        {"PNG IPTC profile of Photoshop resources", {},
         [](const QByteArray &b) { return pngWithIptcProfile(iptcResource(b)); }, true},
        {"TIFF interoperability directory", {},
         [](const QByteArray &b) { return tiffBytes(true, {}, {kMake}, {}, true, {iptcTag(b)}); }},
        {"TIFF IPTC tag and a copy in the interoperability directory", {},
         [](const QByteArray &b) { return tiffBytes(true, {iptcLongs(b)}, {kMake}, {}, true, {iptcTag(b)}); }},
    };
    return all;
}

// What the block holds. `cutAt` varies where a cut block ends.
struct Encoding {
    const char *name;
    std::function<QByteArray(int)> block;
    bool cut = false;
};

const QList<Encoding> &encodings()
{
    static const QList<Encoding> all{
        {"marked UTF-8",
         [](int) { return designation("\x1b%G") + city("Krak\xc3\xb3w") + dataset(2, 25, "Stra\xc3\x9f" "e"); }},
        {"unmarked UTF-8", [](int) { return city("Krak\xc3\xb3w") + dataset(2, 25, "Stra\xc3\x9f" "e"); }},
        {"Latin-1", [](int) { return city("K\xf6ln") + dataset(2, 25, "Stra\xdf" "e"); }},
        {"mixed", [](int) { return city("Krak\xc3\xb3w") + dataset(2, 80, "J\xf6rg M\xfcller"); }},
        {"ASCII, repeated", [](int) { return city("Rome") + city("Roma") + dataset(2, 25, "a") + dataset(2, 25, "b"); }},
        // Keywords whose length says more bytes than the block holds, by an amount that varies.
        {"cut",
         [](int n) { return city("K\xf6ln") + QByteArray("\x1c\x02\x19", 3) + bigEndian(quint32(8 + 37 * n), 2) + "Str"; },
         true},
    };
    return all;
}

// What the batch writes.
struct Text {
    const char *name;
    QString caption, artist, keyword;  // the keyword is added to those the file holds
};
const QList<Text> &texts()
{
    static const QList<Text> all{{"beyond Latin-1", "Łódź", "Łódź", "Łódź"},
                                 {"Latin-1", "Sunset", "Jörg Müller", {}},
                                 {"ASCII", "Sunset", "Anna", {}}};
    return all;
}

// ---- Reading them as ExifTool does ---------------------------------------------------------

// Each file's IPTC copies (by group, in order) and their values by tag, as ExifTool reads them
// by default, or reading text that is not marked as UTF-8 (`utf8`).
using Copies = QMap<QString, QMap<QString, QStringList>>;
QMap<QString, Copies> exiftoolsReading(const QStringList &paths, bool utf8)
{
    QStringList arguments{"-a", "-G1", "-args", "-sep", "|~|"};
    if (utf8)
        arguments << "-charset" << "iptc=UTF8";
    arguments << "-System:FileName" << "-IPTC:all" << "--" << paths;
    QMap<QString, Copies> files;
    QString file;
    for (const QString &line : testsupport::exiftool(arguments).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("-System:FileName=")))
            file = line.section(QLatin1Char('='), 1);
        const QString group = line.section(QLatin1Char(':'), 0, 0).mid(1);
        if (file.isEmpty() || !group.startsWith(QLatin1String("IPTC")))
            continue;
        const QString tag = line.section(QLatin1Char(':'), 1).section(QLatin1Char('='), 0, 0);
        files[file][group][tag] << line.section(QLatin1Char('='), 1).split(QStringLiteral("|~|"));
    }
    return files;
}

// Each file's IPTC blocks as ExifTool stores them, by path.
QMap<QString, QList<QByteArray>> exiftoolsBlocks(const QStringList &paths)
{
    QStringList arguments = iptcBlockReadArguments({}, paths.value(0));
    arguments << paths.mid(1);
    QMap<QString, QList<QByteArray>> blocks;
    for (const QJsonValue &file : QJsonDocument::fromJson(testsupport::exiftool(arguments).toUtf8()).array()) {
        ProcessResult one{0, QString::fromUtf8(QJsonDocument(QJsonArray{file}).toJson())};
        blocks[file.toObject().value("SourceFile").toString()] = iptcBlocksFromRead(one).value_or(QList<QByteArray>{"unread"});
    }
    return blocks;
}

// The copies in an order of their own: ExifTool's read gives them by group name.
QList<QByteArray> sorted(QList<QByteArray> blocks)
{
    std::sort(blocks.begin(), blocks.end());
    return blocks;
}

// What each value means: UTF-8 where its bytes are valid UTF-8, otherwise as ExifTool reads it.
Copies meaning(const Copies &byDefault, const Copies &asUtf8)
{
    Copies meant = byDefault;
    for (auto copy = meant.begin(); copy != meant.end(); ++copy)
        for (auto tag = copy->begin(); tag != copy->end(); ++tag) {
            const QStringList utf8 = asUtf8.value(copy.key()).value(tag.key());
            if (utf8.size() == tag->size() && !utf8.join(QString()).contains(QChar::ReplacementCharacter))
                *tag = utf8;
        }
    return meant;
}

// Each file's IPTC as ExifTool reads it by default, and as each value means it, by file name.
struct Readings {
    QMap<QString, Copies> read, meant;
};
Readings readingsOf(const QStringList &paths)
{
    Readings readings{exiftoolsReading(paths, false), {}};
    const QMap<QString, Copies> utf8 = exiftoolsReading(paths, true);
    for (auto it = readings.read.begin(); it != readings.read.end(); ++it)
        readings.meant[it.key()] = meaning(*it, utf8.value(it.key()));
    return readings;
}

// Each file's notification headlines, by its position in the progress text ("3 of 12: ...").
QMap<QString, QString> headlinesOf(const QList<QStringList> &notes, const QStringList &batch)
{
    QMap<QString, QString> headlines;
    for (const QStringList &note : notes) {
        const QString position = note.value(1).section(QLatin1Char(':'), 0, 0);
        if (position.contains(QLatin1String(" of ")))
            headlines[batch.value(position.section(QLatin1Char(' '), 0, 0).toLongLong() - 1)] += note.value(0);
    }
    return headlines;
}

// Why the batch's outcome on a written file is not what it was asked for; empty when it is.
QString whatWentWrong(const Copies &before, const Copies &afterRead, const Copies &afterMeant, const Text &text)
{
    if (afterRead.isEmpty())
        return "no IPTC reads back";
    for (auto copy = before.begin(); copy != before.end(); ++copy) {
        if (!afterMeant.contains(copy.key()))
            return copy.key() + " is gone";
        for (auto tag = copy->begin(); tag != copy->end(); ++tag) {
            const QString name = tag.key();
            if (name == "Caption-Abstract" || name == "By-line" || name == "CodedCharacterSet")
                continue;
            QStringList now = afterMeant[copy.key()].value(name);
            if (name == "Keywords" && !text.keyword.isEmpty())
                now.removeOne(text.keyword);
            if (now != *tag)
                return copy.key() + ":" + name + " reads " + now.join("|") + " for " + tag->join("|");
        }
    }
    for (auto copy = afterRead.begin(); copy != afterRead.end(); ++copy) {
        if (copy->value("Caption-Abstract") != QStringList{text.caption})
            return copy.key() + ":Caption-Abstract reads " + copy->value("Caption-Abstract").join("|");
        if (copy->value("By-line") != QStringList{text.artist})
            return copy.key() + ":By-line reads " + copy->value("By-line").join("|");
        if (!text.keyword.isEmpty() && !copy->value("Keywords").contains(text.keyword))
            return copy.key() + ":Keywords lack the new one";
    }
    return {};
}

struct Shape {
    QString name;
    const Place *place;
    const Encoding *encoding;
    const Text *text;
    QString path;
};

} // namespace

TEST(IptcOutcome, EachCopyMustHoldTheNewTextAndKeepItsEarlierValues)
{
    const QByteArray marked = designation("\x1b%G");
    const QList<QStringList> runs{{"-by-line=Łódź", "-keywords+=new", "-IPTC:CodedCharacterSet=UTF8", "--", "/f.jpg"}};
    const QByteArray written = marked + dataset(2, 80, "\xc5\x81\xc3\xb3" "d\xc5\xba") + city("Krak\xc3\xb3w")
        + dataset(2, 25, "old") + dataset(2, 25, "new");
    struct Case {
        const char *name;
        QList<QByteArray> before, after;
        IptcOutcome outcome;
    } cases[] = {
        {"written as asked", {city("Krak\xc3\xb3w") + dataset(2, 25, "old")}, {written}, IptcOutcome::AsAsked},
        {"Latin-1 converted", {city("K\xf6ln") + dataset(2, 25, "old")},
         {marked + dataset(2, 80, "\xc5\x81\xc3\xb3" "d\xc5\xba") + city("K\xc3\xb6ln") + dataset(2, 25, "old")
          + dataset(2, 25, "new")},
         IptcOutcome::AsAsked},
        {"into a new block", {}, {marked + dataset(2, 80, "\xc5\x81\xc3\xb3" "d\xc5\xba") + dataset(2, 25, "new")},
         IptcOutcome::AsAsked},
        {"a copy beside", {city("Krak\xc3\xb3w") + dataset(2, 25, "old")}, {written, written}, IptcOutcome::NewCopy},
        {"a copy gone", {city("a"), city("b")}, {written}, IptcOutcome::EarlierChanged},
        {"nothing reads back", {city("a")}, {}, IptcOutcome::EarlierChanged},
        {"nothing written", {}, {}, IptcOutcome::NewTextMissing},
        {"unmarked", {city("Krak\xc3\xb3w") + dataset(2, 25, "old")}, {QByteArray(written).remove(0, marked.size())},
         IptcOutcome::NewTextMissing},
        {"question marks", {dataset(2, 25, "old")}, {dataset(2, 80, "?\xf3" "d?") + dataset(2, 25, "old") + dataset(2, 25, "new")},
         IptcOutcome::NewTextMissing},
        {"an old keyword lost", {city("Krak\xc3\xb3w") + dataset(2, 25, "old")},
         {marked + dataset(2, 80, "\xc5\x81\xc3\xb3" "d\xc5\xba") + city("Krak\xc3\xb3w") + dataset(2, 25, "new")},
         IptcOutcome::EarlierChanged},
        {"converted twice", {city("Krak\xc3\xb3w") + dataset(2, 25, "old")},
         {marked + dataset(2, 80, "\xc5\x81\xc3\xb3" "d\xc5\xba") + city("Krak\xc3\x83\xc2\xb3w") + dataset(2, 25, "old")
          + dataset(2, 25, "new")},
         IptcOutcome::EarlierChanged},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(judgeIptcOutcome(c.before, c.after, runs), c.outcome);
    }
}

TEST(IptcOutcome, DatesTimesAndShiftsAreJudgedAsExifToolStoresThem)
{
    const QStringList set{"-timecreated=05:06:07", "-datecreated=2021:07:04 05:06:07", "--", "/f.jpg"};
    const QStringList forward{"-timecreated+=01:00:00", "-datecreated+=::01 01:00:00", "--", "/f.jpg"};
    const QStringList back{"-timecreated-=07:00:00", "-datecreated-=::00 07:00:00", "--", "/f.jpg"};
    const QStringList byMonths{"-datecreated+=0:1:0 00:00:00", "--", "/f.jpg"};
    const auto dated = [](const QByteArray &date, const QByteArray &time) {
        return dataset(2, 55, date) + dataset(2, 60, time) + city("Köln");
    };
    const QByteArray old = dated("20200101", "101010+0000");
    const QByteArray recordVersion("\x1c\x02\x00\x00\x02\x00\x04", 7);
    const auto cutKeywords = [](quint16 claimed, const QByteArray &value) {
        return QByteArray("\x1c\x02\x19", 3) + bigEndian(claimed, 2) + value;
    };
    struct Case {
        const char *name;
        QStringList run;
        QList<QByteArray> before, after;
        IptcOutcome outcome;
    } cases[] = {
        {"set in both copies", set, {old, old}, {dated("20210704", "050607+0000"), dated("20210704", "050607+0000")},
         IptcOutcome::AsAsked},
        {"set with the system's offset", set, {old}, {dated("20210704", "050607-0330")}, IptcOutcome::AsAsked},
        {"set where there was none", set, {}, {dataset(2, 55, "20210704") + dataset(2, 60, "050607+0100")},
         IptcOutcome::AsAsked},
        {"two offsets", set, {old, old}, {dated("20210704", "050607+0000"), dated("20210704", "050607+0100")},
         IptcOutcome::NewDateMissing},
        {"a copy keeps its date", set, {old, old}, {dated("20210704", "050607+0000"), dated("20200101", "050607+0000")},
         IptcOutcome::NewDateMissing},
        {"the time literally", set, {old}, {dated("20210704", "05:06:07")}, IptcOutcome::NewDateMissing},
        {"shifted in both copies", forward, {old, old}, {dated("20200102", "111010+0000"), dated("20200102", "111010+0000")},
         IptcOutcome::AsAsked},
        {"shifted back over midnight, the date by days only", back, {dated("20200101", "053000+0100")},
         {dated("20200101", "223000+0100")}, IptcOutcome::AsAsked},
        {"copies shifted from their own values", forward, {old, dated("20191231", "235959+0000")},
         {dated("20200102", "111010+0000"), dated("20200101", "005959+0000")}, IptcOutcome::AsAsked},
        {"a copy not shifted", forward, {old, old}, {dated("20200102", "111010+0000"), old}, IptcOutcome::NewDateMissing},
        {"the one copy not shifted", forward, {old}, {old}, IptcOutcome::NewDateMissing},
        {"the shift appended", forward, {old}, {old + dataset(2, 60, "01:00:00")}, IptcOutcome::NewDateMissing},
        {"nothing to shift", forward, {city("Köln")}, {city("Köln")}, IptcOutcome::AsAsked},
        {"a time made by a shift", forward, {city("Köln")}, {dated("20200102", "111010+0000")}, IptcOutcome::NewDateMissing},
        {"a shift by months, copies alike", byMonths, {old, old}, {dated("20200201", "101010+0000"), dated("20200201", "101010+0000")},
         IptcOutcome::AsAsked},
        {"a shift by months, copies apart", byMonths, {old, old}, {dated("20200201", "101010+0000"), old},
         IptcOutcome::NewDateMissing},
        // A value cut short reads neither before nor after, where what ExifTool added at the end
        // of the block stays inside it; where that completes it, it reads.
        {"a value cut short, grown", forward, {old + cutKeywords(45, "Str")},
         {dated("20200102", "111010+0000") + cutKeywords(45, "Str" + recordVersion)}, IptcOutcome::AsAsked},
        {"a value cut short, completed", forward, {old + cutKeywords(4, "Str")},
         {dated("20200102", "111010+0000") + cutKeywords(4, "Str" + recordVersion)}, IptcOutcome::EarlierChanged},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(judgeIptcOutcome(c.before, c.after, {c.run}), c.outcome);
    }
}

// With "#" ExifTool takes "now" as it is given, and refuses it as no date: the dataset keeps what
// it held. Without "#" "now" is the date at which ExifTool runs.
TEST(IptcOutcome, NowNamedWithHashIsADateExifToolRefuses)
{
    const QByteArray city = iptcbytes::city("K\xf6ln");
    const QByteArray dated = dataset(2, 55, "20200101") + city, redated = dataset(2, 55, "20210809") + city;
    const QStringList withHash{"-IPTC:DateCreated#=now", "--", "/f.jpg"}, plain{"-IPTC:DateCreated=now", "--", "/f.jpg"};
    struct Case {
        const char *name;
        QStringList run;
        QByteArray before, after;
        IptcOutcome outcome;
    } cases[] = {
        {"none made", withHash, city, city, IptcOutcome::AsAsked},
        {"the date kept", withHash, dated, dated, IptcOutcome::AsAsked},
        {"a date made anyway", withHash, city, redated, IptcOutcome::NewDateMissing},
        {"the date changed anyway", withHash, dated, redated, IptcOutcome::EarlierChanged},
        {"now made", plain, city, redated, IptcOutcome::AsAsked},
        {"now missing", plain, city, city, IptcOutcome::NewDateMissing},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(judgeIptcOutcome({c.before}, {c.after}, {c.run}), c.outcome);
    }
}

// A Latin-1 value ending in a letter whose byte could lead a UTF-8 sequence is no UTF-8: it
// reads as Latin-1 before the run, so that its conversion passes and its relabelling does not.
TEST(IptcOutcome, LatinLettersAtTheEndOfAValueKeepTheirMeaning)
{
    const QList<QStringList> runs{{"-by-line=Łódź", "--", "/f.jpg"}};
    const QByteArray marked = designation("\x1b%G"), artist = dataset(2, 80, "\xc5\x81\xc3\xb3" "d\xc5\xba");
    for (const char *letters : {"Bogotá", "José", "Ají", "León", "Perú", "Muñ", "Curaç", "Mü", "Kö", "Málaga"}) {
        const QString word = QString::fromUtf8(letters);
        SCOPED_TRACE(letters);
        const QList<QByteArray> before{city(word.toLatin1())};
        EXPECT_EQ(judgeIptcOutcome(before, {marked + artist + city(word.toUtf8())}, runs), IptcOutcome::AsAsked);
        EXPECT_EQ(judgeIptcOutcome(before, {marked + artist + city(word.toLatin1())}, runs), IptcOutcome::EarlierChanged);
    }
}

// A file may hold thousands of copies, or thousands of values of one dataset: judging it takes
// steps in proportion to them, never each against each, and gives the event loop its turns
// throughout, counted rather than timed.
TEST(IptcOutcome, JudgingTakesStepsInProportionToTheCopiesAndValues)
{
    struct Judged {
        QList<QByteArray> before, after;
        QStringList run;
    };
    const QStringList byMonths{"-datecreated+=0:1:0 00:00:00", "--", "/f.jpg"};
    const QStringList byAnHour{"-timecreated+=01:00:00", "--", "/f.jpg"};
    const QStringList keyword{"-keywords+=new", "--", "/f.jpg"};
    // The copies share 28 dates, so that each has many others to agree with.
    const auto day = [](int month, int i) {
        return QStringLiteral("2020%1%2").arg(month, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0')).toLatin1();
    };
    // `matched`: each of the n values is read in the copy before and in the copy after, worked
    // out as expected, then filed in each reading it may be found in and taken where it is held;
    // a step each, so that matching them too counts in the proportion, and gives the turns. The
    // sum is each row's whole count, so that leaving out either the filing or the taking falls
    // short of it. Zero where no value is matched alone.
    struct Case {
        const char *name;
        std::function<Judged(int)> make;  // the shape with n copies or values
        int matched = 0;                  // the least steps each value takes
    } cases[] = {
        // A shift by months is not worked out here: the copies that held the same date are held
        // against each other.
        {"copies of a date shifted by months",
         [&](int n) {
             Judged j{{}, {}, byMonths};
             for (int i = 0; i < n; ++i) {
                 j.before << dataset(2, 55, day(1, i)) + city("K\xf6ln");
                 j.after << dataset(2, 55, day(2, i)) + city("K\xf6ln");
             }
             return j;
         }},
        {"keywords of one copy, one added",
         [&](int n) {
             QByteArray keywords;
             for (int i = 0; i < n; ++i)
                 keywords += dataset(2, 25, QByteArray::number(i));
             return Judged{{keywords}, {keywords + dataset(2, 25, "new")}, keyword};
         },
         // read before and after, worked out, filed in both readings (as ExifTool reads the new
         // one, as their bytes mean the earlier ones), taken
         6},
        {"keywords of one copy, half of them taken away",
         [&](int n) {
             QByteArray before, after;
             QStringList run;
             for (int i = 0; i < n; ++i) {
                 before += dataset(2, 25, QByteArray::number(i));
                 if (i % 2)
                     after += dataset(2, 25, QByteArray::number(i));
                 else
                     run << QStringLiteral("-keywords-=%1").arg(i);
             }
             return Judged{{before}, {after}, run << "--" << "/f.jpg"};
         },
         // read before, half of them after; worked out, half of them taken away; those kept
         // filed and taken
         4},
        // A time stored without its offset takes the system's when it is shifted: each value
        // matches a kind, not one text.
        {"times of one copy without their offset, shifted",
         [&](int n) {
             QByteArray before, after;
             for (int i = 0; i < n; ++i) {
                 before += dataset(2, 60, "101010");
                 after += dataset(2, 60, "111010+0100");
             }
             return Judged{{before}, {after}, byAnHour};
         },
         // read before and after, filed, taken, and sorted before and after to hold the copy
         // against others that started alike
         6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The steps judging takes, and the most it takes without a turn of the event loop.
        const auto judge = [&](int n) {
            const Judged j = c.make(n);
            const qint64 first = iptcOutcomeSteps();
            qint64 lastTurn = first, longest = 0;
            const auto turn = [&] {
                longest = std::max(longest, iptcOutcomeSteps() - lastTurn);
                lastTurn = iptcOutcomeSteps();
            };
            EXPECT_EQ(judgeIptcOutcome(j.before, j.after, {j.run}, turn), IptcOutcome::AsAsked);
            longest = std::max(longest, iptcOutcomeSteps() - lastTurn);
            return std::pair<qint64, qint64>{iptcOutcomeSteps() - first, longest};
        };
        const auto [few, fewWithoutTurn] = judge(500);
        const auto [many, manyWithoutTurn] = judge(2000);
        EXPECT_GT(few, 500);
        EXPECT_GE(few, c.matched * 500) << few << " steps for 500";
        EXPECT_LE(many, 5 * few) << few << " steps for 500, " << many << " for 2000";
        EXPECT_LE(manyWithoutTurn, many / 3) << manyWithoutTurn << " of " << many << " steps without a turn";
    }
}

// The trial the batch makes gives the window its turns while it judges a copy of many values,
// as it does while ExifTool runs: an event posted as ExifTool's last run ends, standing for the
// user's next key press, is handled while the judging goes on, not once it is over.
TEST_F(BatchTest, TheTrialGivesTheEventLoopItsTurnsWhileItJudges)
{
    // A TIFF of many keywords in its IPTC tag, which ExifTool writes where it stands (the trial
    // judges a copy the same wherever it stands).
    QByteArray keywords;
    for (int i = 0; i < kTrialKeywords; ++i)
        keywords += dataset(2, 25, QByteArray::number(i));
    const QString path = dir.file(QStringLiteral("many keywords.tif"));
    ASSERT_TRUE(testsupport::writeFile(path, tiffBytes(false, {iptcTag(keywords)}, {}, {}, true)));
    const QList<QByteArray> before = exiftoolsBlocks({path}).value(path);
    ASSERT_EQ(before.size(), 1);

    struct Probe : QObject {
        std::optional<qint64> handledAt;  // the judging's steps then
        bool event(QEvent *e) override
        {
            if (e->type() != QEvent::User)
                return QObject::event(e);
            handledAt = iptcOutcomeSteps();
            return true;
        }
    } probe;
    const CopyWriter runExifTool = [&](const QStringList &arguments) {
        const ProcessResult result = runProgram(app().pathToExiftool, arguments);
        probe.handledAt.reset();
        QCoreApplication::postEvent(&probe, new QEvent(QEvent::User));
        return result;
    };
    const qint64 first = iptcOutcomeSteps();
    EXPECT_EQ(iptcTrialProblem(path, {{"-keywords+=new", "--", path}}, before, {}, runExifTool), QString());
    const qint64 last = iptcOutcomeSteps();
    QCoreApplication::sendPostedEvents(&probe, QEvent::User);
    ASSERT_TRUE(probe.handledAt);
    EXPECT_GT(*probe.handledAt, first) << "handled before the judging began";
    EXPECT_LT(*probe.handledAt, last) << "handled only once the judging of " << last - first << " steps was over";
}

TEST_F(BatchTest, AFileWhoseIptcIsNotFollowedIsWrittenOnlyWhereATrialShowsEveryCopyAsAsked)
{
    // Every place with every content, the texts taking turns so that each meets each.
    QList<Shape> shapes;
    for (const Place &place : places()) {
        for (const Encoding &encoding : encodings()) {
            const qsizetype n = shapes.size();
            const Text &text = texts()[(n + n / encodings().size()) % texts().size()];
            Shape shape{QStringLiteral("%1 %2, %3, %4").arg(n).arg(place.name, encoding.name, text.name), &place,
                        &encoding, &text, {}};
            const QByteArray block = encoding.block(int(n));
            const bool png = place.tiff && place.tiff(block).startsWith("\x89PNG");
            shape.path = dir.file(shape.name + (png ? ".png" : place.tiff ? ".tif" : ".jpg"));
            ASSERT_TRUE(place.tiff ? testsupport::writeFile(shape.path, place.tiff(block))
                                   : makeJpegWith(shape.path, place.jpeg(block)));
            shapes << shape;
        }
    }
    QStringList paths;
    QMap<QString, QByteArray> bytesBefore;
    for (const Shape &shape : shapes) {
        paths << shape.path;
        bytesBefore[shape.path] = testsupport::contentOf(shape.path);
    }
    // Our reader answers for the places it follows, as ExifTool reads them.
    const QMap<QString, QList<QByteArray>> storedBefore = exiftoolsBlocks(paths);
    for (const Shape &shape : shapes) {
        const std::optional<QList<QByteArray>> own = followedIptcBlocks(shape.path);
        // A block cut short reads otherwise in a copy padded after it: no longer one block
        // written twice.
        if (!shape.encoding->cut) {
            EXPECT_EQ(own.has_value(), shape.place->followed) << shape.name.toStdString();
        }
        if (own) {
            EXPECT_EQ(sorted(*own), sorted(storedBefore.value(shape.path))) << shape.name.toStdString();
        }
    }
    const QMap<QString, Copies> readBefore = exiftoolsReading(paths, false), utf8Before = exiftoolsReading(paths, true);

    QMap<QString, QString> headlines;
    for (const Text &text : texts()) {
        QStringList batch;
        for (const Shape &shape : shapes)
            if (shape.text == &text)
                batch << shape.path;
        recorder = {};
        app().theFiles = batch;
        BatchJob job;
        job.overwrite = true;
        job.caption = text.caption;
        job.artist = text.artist;
        job.keywords = text.keyword;
        job.keywordsAppend = true;
        run(job);
        headlines.insert(headlinesOf(recorder.notes, batch));
    }

    const QMap<QString, Copies> readAfter = exiftoolsReading(paths, false), utf8After = exiftoolsReading(paths, true);
    int written = 0;
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.name.toStdString());
        const QString file = QFileInfo(shape.path).fileName();
        const QString headline = headlines.value(shape.path);
        if (headline == App::ltProcessed()) {
            ++written;
            EXPECT_EQ(whatWentWrong(meaning(readBefore[file], utf8Before[file]), readAfter[file],
                                    meaning(readAfter[file], utf8After[file]), *shape.text),
                      QString());
        } else {
            EXPECT_EQ(testsupport::contentOf(shape.path), bytesBefore[shape.path]);
            EXPECT_TRUE(headline.startsWith(App::ltError() + ": ")) << headline.toStdString();
        }
        // A damaged block is never written into; the shapes followed take every other content.
        if (shape.encoding->cut) {
            EXPECT_NE(headline, App::ltProcessed());
        } else if (shape.place->followed) {
            EXPECT_EQ(headline, App::ltProcessed());
        }
    }
    // The trial lets through what ExifTool writes as asked, not only the shapes followed.
    int followedWhole = 0;
    for (const Shape &shape : shapes)
        followedWhole += shape.place->followed && !shape.encoding->cut;
    EXPECT_GT(written, followedWhole);
}

TEST_F(BatchTest, TheShapesExifToolWritesOtherwiseAreLeftAsTheyWereWithTheReason)
{
    // ExifTool adds an unmarked copy of its own, or writes IPTC it cannot read back (after an old
    // segment directly followed by a new one it reads none, before as after).
    const QByteArray marked = designation("\x1b%G") + city("Krak\xc3\xb3w");
    const QByteArray latin = city("K\xf6ln");
    struct Case {
        const char *name;
        QList<QByteArray> segments;
        QString artist;
        QString why;
        QList<OwnTagRow> ownTags = {};
    } cases[] = {
        {"marked UTF-8 in EXIF", {exif(false, {iptcTag(marked)})}, "Łódź", App::ltErrorIptcTrialCopy()},
        {"Latin-1 in EXIF", {exif(true, {kMake}, {iptcTag(latin)})}, "Łódź", App::ltErrorIptcTrialCopy()},
        {"Latin-1 text beside marked UTF-8 in EXIF", {exif(true, {iptcTag(marked)})}, "Jörg Müller",
         App::ltErrorIptcTrialCopy()},
        {"old segment", {oldPhotoshopSegment(iptcResource(latin))}, "Łódź", App::ltErrorIptcTrialCopy()},
        {"two segments apart",
         {photoshopSegment(iptcResource(marked)), segment(0xfe, "note"), photoshopSegment(resource(0x03ed, "abcd"))},
         "Łódź", App::ltErrorIptcTrialCopy()},
        {"old segment, then new", {oldPhotoshopSegment(iptcResource(latin)), photoshopSegment(resource(0x03ed, "ab"))},
         "Anna", App::ltErrorIptcTrialText()},
        // A date alone is told as a date.
        {"old segment, then new, a date",
         {oldPhotoshopSegment(iptcResource(latin)), photoshopSegment(resource(0x03ed, "ab"))}, {},
         App::ltErrorIptcTrialDate(), {{"IPTC:DateCreated#", "=", "2021:08:09"}}},
        {"EXIF and APP13, a date", {exif(true, {iptcTag(latin)}), photoshopSegment(iptcResource(latin))}, {},
         App::ltErrorIptcTrialDate(), {{"IPTC:DateCreated#", "=", "2021:08:09"}}},
    };
    QStringList paths;
    for (const Case &c : cases) {
        paths << dir.file(QStringLiteral("%1 $(x) '%2'.jpg").arg(paths.size()).arg(c.name));
        ASSERT_TRUE(makeJpegWith(paths.last(), c.segments));
    }
    for (qsizetype i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QByteArray before = testsupport::contentOf(paths[i]);
        recorder = {};
        app().theFiles = {paths[i]};
        BatchJob job;
        job.overwrite = true;
        job.artist = cases[i].artist;
        job.ownTags = cases[i].ownTags;
        run(job);
        EXPECT_EQ(recorder.notes.value(0).value(0), App::ltError() + ": " + cases[i].why);
        EXPECT_EQ(testsupport::contentOf(paths[i]), before);
    }
}

TEST(IptcTrial, CameraFilesAreReadByOurOwnReaderAndNeedNoTrial)
{
    const QString samples = testsupport::samplesDir();
    if (samples.isEmpty())
        GTEST_SKIP() << "no camera samples";
    for (const char *name : {"Canon.jpg", "Nikon.jpg", "ExifTool.jpg", "IPTC.jpg", "GPS.jpg", "XMP.jpg", "ExifTool.tif"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(followedIptcBlocks(samples + "/" + name));
    }
}

// Where our own reader answers for a file, ExifTool reads the same blocks; where they could
// differ, our reader answers "unread". Held over TIFF shapes beyond the generator's (stray bytes
// in the IPTC tag, other Photoshop resource signatures, binary datasets and declared sets,
// several blocks, IPTC in other directories, a sub-directory, the block as LONGs) and over
// every camera sample, raw files among them.
TEST(IptcTrial, OurReaderAnswersOnlyWhereExifToolReadsTheSame)
{
    const testsupport::TempDir dir;
    const QByteArray latin1 = city("K\xf6ln") + dataset(2, 25, "Stra\xdf" "e");
    const QByteArray binary = dataset(1, 0, bigEndian(4, 2)) + dataset(2, 0, bigEndian(4, 2)) + latin1
        + dataset(2, 200, QByteArray("\x00\x01\xff", 3));
    const QByteArray declared = designation("\x1b%G") + city("Krak\xc3\xb3w");
    const auto tiff = [](QList<Entry> ifd0, const QList<Entry> &exifIfd = {}, const QList<Entry> &ifd1 = {}) {
        return tiffBytes(false, ifd0, exifIfd, ifd1, true);
    };
    const QMap<QString, QByteArray> shapes{
        {"stray bytes.tif", tiff({iptcTag("stray bytes, no dataset")})},
        {"stray bytes after datasets.tif", tiff({iptcTag(latin1 + "junk")})},
        {"NUL padding.tif", tiff({iptcTag(latin1 + QByteArray(3, '\0'))})},
        {"binary datasets.tif", tiff({iptcTag(binary)})},
        {"declared set.tif", tiff({iptcTag(declared)})},
        {"IPTC as LONGs.tif", tiff({{0x83bb, 4, {}, 0x1c025a00}})},
        {"IPTC in the EXIF directory.tif", tiff({kMake}, {iptcTag(latin1)})},
        {"IPTC in IFD1.tif", tiff({iptcTag(latin1)}, {}, {iptcTag(declared)})},
        {"IPTC beside a sub-directory.tif", tiff({iptcTag(latin1), {0x014a, 4, {}, 8}})},
        {"Photoshop data without IPTC.tif", tiff({iptcTag(latin1), {0x8649, 7, resource(0x03ed, "abcd")}})},
        {"IPTC as LONGs, little-endian.tif", tiffBytes(true, {iptcLongs(latin1)}, {}, {}, true)},
        {"one block in both tags, little-endian.tif",
         tiffBytes(true, {iptcLongs(latin1), {0x8649, 7, iptcResource(latin1)}}, {}, {}, true)},
        {"one block in both tags.tif", tiff({iptcTag(latin1), {0x8649, 7, iptcResource(latin1)}})},
        {"two blocks in both tags.tif", tiff({iptcTag(latin1), {0x8649, 7, iptcResource(declared)}})},
        {"IPTC in the interoperability directory.tif", tiffBytes(true, {}, {kMake}, {}, true, {iptcTag(latin1)})},
        {"IPTC and a copy in the interoperability directory.tif",
         tiffBytes(true, {iptcLongs(latin1)}, {kMake}, {}, true, {iptcTag(latin1)})},
        {"IPTC of AFCP.tif", tiff({iptcTag(latin1), {0x8568, 7, latin1}})},
        {"EXIF among Photoshop resources.tif",
         tiff({{0x8649, 7, resource(0x0422, tiffBytes(false, {iptcTag(latin1)}, {}, {}, false))}})},
    };
    QStringList paths;
    for (auto it = shapes.begin(); it != shapes.end(); ++it) {
        paths << dir.file(it.key());
        ASSERT_TRUE(testsupport::writeFile(paths.last(), it.value()));
    }
    for (const char *signature : {"8BIM", "MeSa", "PHUT", "AgHg", "DCSR"}) {
        paths << dir.file(QStringLiteral("IPTC among %1 resources.tif").arg(signature));
        const Entry photoshop{0x8649, 7, resource(0x0404, latin1, signature)};
        ASSERT_TRUE(testsupport::writeFile(paths.last(), tiff({iptcTag(latin1), photoshop})));
    }
    if (const QString samples = testsupport::samplesDir(); !samples.isEmpty())
        for (const QFileInfo &sample : QDir(samples).entryInfoList(QDir::Files))
            paths << sample.filePath();
    // Files as ExifTool leaves them: IPTC in the IPTC tag of a TIFF and a raw file, in a PNG's
    // text chunk, EXIF in a PNG's EXIF chunk.
    for (const char *sample : {"ExifTool.tif", "Nikon.nef", "CanonRaw.cr2", "DNG.dng", "PNG.png"}) {
        const QString name = QStringLiteral("written %1").arg(sample);
        if (!testsupport::samplesDir().isEmpty() && QFile::copy(testsupport::samplesDir() + "/" + sample, dir.file(name))) {
            paths << dir.file(name);
            QFile::setPermissions(paths.last(), QFile::ReadOwner | QFile::WriteOwner);
            testsupport::exiftool({"-m", "-q", "-q", "-overwrite_original", "-IPTC:City=K\u00f6ln", "--", paths.last()});
        }
    }
    paths << dir.file("EXIF chunk.png");
    ASSERT_TRUE(QImage(2, 2, QImage::Format_RGB32).save(paths.last()));
    testsupport::exiftool({"-m", "-q", "-q", "-overwrite_original", "-EXIF:Artist=Anna", "--", paths.last()});

    const QMap<QString, QList<QByteArray>> stored = exiftoolsBlocks(paths);
    int followed = 0;
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        const std::optional<QList<QByteArray>> ours = followedIptcBlocks(path);
        if (!ours)
            continue;
        ++followed;
        EXPECT_EQ(sorted(*ours), sorted(stored.value(path)));
    }
    // The plain shapes are followed, so the comparison above is not empty.
    EXPECT_GE(followed, 3);
}

// ---- Held against plain ExifTool -------------------------------------------------------------

namespace {

// A command as the batch log shows it: words apart by blanks, quoted with single quotes, a
// quote itself as '\''.
QStringList shellWords(const QString &line)
{
    QStringList words;
    QString word;
    bool inWord = false, quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c == QLatin1Char('\''))
                quoted = false;
            else
                word += c;
        } else if (c == QLatin1Char(' ')) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            inWord = true;
            if (c == QLatin1Char('\''))
                quoted = true;
            else if (c == QLatin1Char('\\') && i + 1 < line.size())
                word += line.at(++i);
            else
                word += c;
        }
    }
    if (inWord)
        words << word;
    return words;
}

// The ExifTool arguments of each command in the batch log, by the file they end in.
QMap<QString, QList<QStringList>> loggedCommands()
{
    QFile log(batchLogPath());
    EXPECT_TRUE(log.open(QIODevice::ReadOnly));
    QMap<QString, QList<QStringList>> commands;
    for (const QString &line : QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("shellCmd : ")))
            continue;
        // A command not run stands behind a mark that makes it a comment.
        QString command = line.mid(11);
        if (command.startsWith(QLatin1String(kNotRunMark)))
            command = command.mid(qstrlen(kNotRunMark));
        const QStringList words = shellWords(command).mid(1);
        commands[words.value(words.size() - 1)] << words;
    }
    return commands;
}

// What each copy must read after a batch, by tag: a pattern for each value, in order; from
// what the copy read before it.
using Asked = std::function<QMap<QString, QStringList>(const QMap<QString, QStringList> &before)>;

QStringList exactly(const QStringList &values)
{
    QStringList patterns;
    for (const QString &value : values)
        patterns << QRegularExpression::anchoredPattern(QRegularExpression::escape(value));
    return patterns;
}

// Why a file's IPTC after a batch (or after plain ExifTool) is not what was asked: a copy
// added or gone, a written tag that does not read as asked in every copy, or an earlier value
// that reads otherwise. Empty when all is as asked.
QString whatWentWrongWith(const Copies &readBefore, const Copies &afterRead, const Copies &afterMeant, const Asked &asked)
{
    // Where ExifTool reads no IPTC, the values asked make one copy.
    Copies before = readBefore;
    const QMap<QString, QStringList> askedOfNew = asked({});
    if (before.isEmpty()
        && (!afterRead.isEmpty() || std::any_of(askedOfNew.begin(), askedOfNew.end(), [](const QStringList &v) { return !v.isEmpty(); })))
        before["IPTC"] = {};
    for (auto copy = afterRead.begin(); copy != afterRead.end(); ++copy)
        if (!before.contains(copy.key()))
            return copy.key() + " was added";
    for (auto copy = before.begin(); copy != before.end(); ++copy) {
        if (!afterMeant.contains(copy.key()))
            return copy.key() + " is missing";
        const QMap<QString, QStringList> wanted = asked(*copy);
        for (auto tag = copy->begin(); tag != copy->end(); ++tag)
            if (!wanted.contains(tag.key()) && tag.key() != "CodedCharacterSet"
                && afterMeant[copy.key()].value(tag.key()) != *tag)
                return copy.key() + ":" + tag.key() + " reads " + afterMeant[copy.key()].value(tag.key()).join("|")
                    + " for " + tag->join("|");
        // A tag that reads where none did: what a run wrote into a damaged value, say. ExifTool
        // adds the versions of the records it writes.
        static const QStringList ownTags{"CodedCharacterSet", "ApplicationRecordVersion", "EnvelopeRecordVersion"};
        const QMap<QString, QStringList> now = afterMeant.value(copy.key());
        for (auto tag = now.begin(); tag != now.end(); ++tag)
            if (!copy->contains(tag.key()) && !wanted.contains(tag.key()) && !ownTags.contains(tag.key()))
                return copy.key() + ":" + tag.key() + " reads " + tag->join("|") + " where none did";
        for (auto tag = wanted.begin(); tag != wanted.end(); ++tag) {
            const QStringList now = afterRead[copy.key()].value(tag.key());
            bool asWanted = now.size() == tag->size();
            for (qsizetype i = 0; asWanted && i < now.size(); ++i)
                asWanted = QRegularExpression(tag->at(i)).match(now[i]).hasMatch();
            if (!asWanted)
                return copy.key() + ":" + tag.key() + " reads " + now.join("|");
        }
    }
    return {};
}

QString shiftedByAnHour(const QString &time)
{
    return QTime::fromString(time.left(8), "HH:mm:ss").addSecs(3600).toString("HH:mm:ss") + time.mid(8);
}

// A batch of the table and what it asks of every IPTC copy.
struct DatedBatch {
    const char *name;
    std::function<void(BatchJob &)> job;
    bool sideFiles = false;
    Asked asked;
};

void setDate(BatchJob &job)
{
    const char *parts[] = {"2021", "07", "04", "05", "06", "07"};
    for (int i = 0; i < 6; ++i)
        job.setTo[i] = parts[i];
    app().isStatic = 0;
}

QMap<QString, QStringList> dateAsSet(const QMap<QString, QStringList> &)
{
    return {{"DateCreated", exactly({"2021:07:04"})}, {"TimeCreated", {"^05:06:07[+-]\\d\\d:\\d\\d$"}}};
}

// A copy's date moved by a whole day to `date`, its time kept.
QMap<QString, QStringList> movedTo(const QMap<QString, QStringList> &before, const QString &date)
{
    return {{"DateCreated", exactly(before.value("DateCreated").isEmpty() ? QStringList() : QStringList{date})},
            {"TimeCreated", exactly(before.value("TimeCreated"))}};
}

const QList<DatedBatch> &datedBatches()
{
    static const QList<DatedBatch> all{
        {"date set", setDate, false, dateAsSet},
        {"shift", [](BatchJob &job) { job.shift[ShiftHours] = "1"; app().isStatic = 1; }, false,
         [](const QMap<QString, QStringList> &before) {
             // A date alone moves by whole days only.
             QStringList times;
             for (const QString &time : before.value("TimeCreated"))
                 times << shiftedByAnHour(time);
             return QMap<QString, QStringList>{{"DateCreated", exactly(before.value("DateCreated"))},
                                               {"TimeCreated", exactly(times)}};
         }},
        {"side file", [](BatchJob &job) { job.useDate = 6; app().isStatic = 0; }, true, dateAsSet},
        {"Latin-1 text", [](BatchJob &job) { job.caption = "Plaza Bogotá"; job.artist = "José Núñez"; }, false,
         [](const QMap<QString, QStringList> &) {
             return QMap<QString, QStringList>{{"Caption-Abstract", exactly({"Plaza Bogotá"})},
                                               {"By-line", exactly({"José Núñez"})}};
         }},
        {"text beyond Latin-1", [](BatchJob &job) { job.artist = "Łukasz Żak"; }, false,
         [](const QMap<QString, QStringList> &) {
             return QMap<QString, QStringList>{{"By-line", exactly({"Łukasz Żak"})}};
         }},
        // ExifTool reads "now" as the date and time it runs.
        {"now",
         [](BatchJob &job) {
             job.caption = "Sunset";
             job.ownTags = {{"IPTC:DateCreated", "=", "now"}, {"IPTC:TimeCreated", "=", "now"}};
         },
         false,
         [](const QMap<QString, QStringList> &) {
             const QDate today = QDate::currentDate();
             return QMap<QString, QStringList>{
                 {"Caption-Abstract", exactly({"Sunset"})},
                 {"DateCreated", {QStringLiteral("^(%1|%2)$").arg(today.addDays(-1).toString("yyyy:MM:dd"),
                                                                  today.toString("yyyy:MM:dd"))}},
                 {"TimeCreated", {"^([01]\\d|2[0-3]):[0-5]\\d:[0-5]\\d[+-]\\d\\d:\\d\\d$"}}};
         }},
        // "#" passes over the reading of "now" alone: ExifTool still stores the value in its own form.
        {"dates with #",
         [](BatchJob &job) {
             job.ownTags = {{"IPTC:DateCreated#", "=", "2021:08:09"}, {"IPTC:TimeCreated#", "=", "10:11:12"}};
         },
         false,
         [](const QMap<QString, QStringList> &) {
             return QMap<QString, QStringList>{{"DateCreated", exactly({"2021:08:09"})},
                                               {"TimeCreated", {"^10:11:12[+-]\\d\\d:\\d\\d$"}}};
         }},
        // Over the ends of the years a date holds: ExifTool keeps four digits of the year.
        {"a day forward", [](BatchJob &job) { job.shift[ShiftDays] = "1"; app().isStatic = 1; }, false,
         [](const QMap<QString, QStringList> &before) { return movedTo(before, "0000:01:01"); }},
        {"a day back", [](BatchJob &job) { job.shift[ShiftDays] = "-1"; app().isStatic = 1; }, false,
         [](const QMap<QString, QStringList> &before) { return movedTo(before, "0000:12:31"); }},
    };
    return all;
}

// What the IPTC the files hold before the batch: values ending in Latin-1 letters (and one
// inside), beside a date and a time.
const QMap<QString, QByteArray> &datedContents()
{
    static const QMap<QString, QByteArray> all = [] {
        const QByteArray dated = dataset(2, 55, "20200101") + dataset(2, 60, "101010+0000");
        const QByteArray recordVersion = dataset(2, 0, QByteArray("\x00\x04", 2));
        // A dataset whose length claims `claimed` bytes where the block ends after `value`.
        const auto cutShort = [](int record, int number, const QByteArray &value, quint32 claimed) {
            return QByteArray(1, 0x1c) + char(record) + char(number) + bigEndian(claimed, 2) + value;
        };
        QByteArray latin1 = dated + city("Bogot\xe1") + dataset(2, 25, "M\xe1laga");
        for (const char *word : {"Jos\xe9", "Aj\xed", "Le\xf3", "Per\xfa", "Espa\xf1", "Cura\xe7", "M\xfc", "K\xf6"})
            latin1 += dataset(2, 25, word);
        return QMap<QString, QByteArray>{
            {"Latin-1", latin1},
            {"unmarked UTF-8", dated + city("Bogot\xc3\xa1") + dataset(2, 25, "Jos\xc3\xa9")},
            {"marked UTF-8", designation("\x1b%G") + dated + city("Bogot\xc3\xa1") + dataset(2, 25, "Jos\xc3\xa9")},
            {"year 9999", dataset(2, 55, "99991231") + dataset(2, 60, "101010+0000") + city("Bogot\xe1")},
            {"year 1", dataset(2, 55, "00010101") + dataset(2, 60, "101010+0000") + city("Bogot\xe1")},
            // IPTC whose last value runs past the end of its block, which ExifTool does not read.
            // Where ExifTool rewrites such a block, it moves its dates in place and adds its
            // record version (2:00) at the end where the block holds none: inside that value.
            {"cut, no date", city("K\xf6ln") + cutShort(2, 25, "Str", 45)},
            {"cut, the only value", cutShort(2, 25, "Str", 45)},
            {"cut, a date", city("K\xf6ln") + cutShort(2, 55, "2020", 20)},
            {"cut, in its extended length", city("K\xf6ln") + QByteArray("\x1c\x02\x19\x80\x04\x00\x00", 7)},
            {"cut, dated", dated + city("K\xf6ln") + cutShort(2, 120, "Sunset over", 60)},
            // The record version ExifTool adds ends the value and is read as part of it.
            {"cut a byte short, dated", dated + cutShort(2, 25, "Str", 4)},
            {"cut a byte short, dated, with a record version", recordVersion + dated + cutShort(2, 25, "Str", 4)},
            // ExifTool adds no version to a record that holds one, cut short or not, nor to a
            // record other than the one cut short.
            {"the record version cut 2 bytes short", cutShort(2, 0, "", 2)},
            {"the record version cut a byte short", cutShort(2, 0, QByteArray(1, '\0'), 2)},
            {"envelope records only, cut", dataset(1, 0, QByteArray("\x00\x04", 2)) + cutShort(1, 30, "ABCDEFG", 10)},
            // A cut time that ExifTool reads, it moves and writes whole: it reads where none did.
            {"cut time, with a record version", recordVersion + city("K\xf6ln") + cutShort(2, 60, "101010+0000", 13)},
        };
    }();
    return all;
}

// The generator's places, and further ones that keep IPTC twice.
const QList<Place> &datedShapes()
{
    static const QList<Place> all = [] {
        QList<Place> shapes = places();
        shapes << QList<Place>{
            {"two APP13 segments with IPTC",
             [](const QByteArray &b) {
                 return QList<QByteArray>{photoshopSegment(iptcResource(b)), segment(0xfe, "note"),
                                          photoshopSegment(iptcResource(b))};
             }},
            {"two IPTC resources",
             [](const QByteArray &b) { return QList<QByteArray>{photoshopSegment(iptcResource(b) + iptcResource(b))}; }},
            {"TIFF Photoshop tag, little-endian", {},
             [](const QByteArray &b) { return tiffBytes(true, {photoshopTag(b)}, {}, {}, true); }},
            // IPTC resources too short for a dataset, where ExifTool reads no IPTC.
            {"IPTC resource of 1 byte",
             [](const QByteArray &) { return QList<QByteArray>{photoshopSegment(iptcResource("\x1c"))}; }},
            {"IPTC resource of 4 bytes",
             [](const QByteArray &) {
                 return QList<QByteArray>{photoshopSegment(iptcResource(QByteArray("\x1c\x02\x19\x00", 4)))};
             }},
        };
        return shapes;
    }();
    return all;
}

// One row of the table: a batch over every shape holding one content, and over the sample
// NEF where `withNef`. Each row runs as a test of its own, so the table runs in parallel.
struct RefusalRow {
    std::string batch, content;
    bool withNef = false;
    bool damageHarmless = false;  // no file is refused for its damaged IPTC
};

void PrintTo(const RefusalRow &row, std::ostream *out) { *out << row.batch << ", " << row.content; }

QList<RefusalRow> refusalRows()
{
    QList<RefusalRow> rows;
    for (const char *batch : {"date set", "shift", "side file", "Latin-1 text", "text beyond Latin-1"})
        for (const char *content : {"Latin-1", "marked UTF-8", "unmarked UTF-8"})
            rows << RefusalRow{batch, content, qstrcmp(content, "Latin-1") == 0};
    rows << RefusalRow{"now", "Latin-1", true} << RefusalRow{"now", "marked UTF-8"}
         << RefusalRow{"dates with #", "Latin-1", true} << RefusalRow{"dates with #", "marked UTF-8"}
         << RefusalRow{"a day forward", "year 9999"} << RefusalRow{"a day back", "year 1"};
    for (const char *content : {"cut, no date", "cut, the only value", "cut, a date", "cut, in its extended length",
                                "cut, dated", "cut a byte short, dated, with a record version",
                                "the record version cut 2 bytes short", "the record version cut a byte short",
                                "envelope records only, cut"})
        rows << RefusalRow{"shift", content, false, true};
    rows << RefusalRow{"shift", "cut a byte short, dated"} << RefusalRow{"shift", "cut time, with a record version"};
    return rows;
}

std::string rowName(const ::testing::TestParamInfo<RefusalRow> &info)
{
    std::string name = info.param.batch + "_" + info.param.content;
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

} // namespace

class IptcTrialRefusalBatchTest : public BatchTest, public ::testing::WithParamInterface<RefusalRow> {};

// Every refusal is held against plain ExifTool: the commands the batch log shows for a refused
// file, run by plain ExifTool on a copy of it, get something wrong there (a copy without the
// new value, a copy added, an earlier value changed). A file the batch writes has every copy as
// asked. Over date batches (a date set, a shift, a date from a side file, "now", dates named
// with "#", shifts over the ends of the years), text with Latin-1 letters at the end of a value,
// the shapes that keep IPTC twice, and IPTC resources too short for a dataset.
TEST_P(IptcTrialRefusalBatchTest, IsHeldAgainstPlainExifTool)
{
    const RefusalRow &row = GetParam();
    const DatedBatch &batch = *std::find_if(datedBatches().begin(), datedBatches().end(),
                                            [&](const DatedBatch &b) { return row.batch == b.name; });
    const QString contentName = QString::fromStdString(row.content);
    const QByteArray content = datedContents().value(contentName);
    ASSERT_FALSE(content.isEmpty());
    const QString samples = testsupport::samplesDir();

    int written = 0, heldAgainstExifTool = 0;
    QStringList paths;
    for (const Place &shape : datedShapes()) {
        const QByteArray whole = shape.tiff ? shape.tiff(content) : QByteArray();
        const char *suffix = !shape.tiff ? ".jpg" : whole.startsWith("\x89PNG") ? ".png" : ".tif";
        paths << dir.file(QStringLiteral("%1, %2, %3").arg(batch.name, shape.name, contentName) + suffix);
        ASSERT_TRUE(shape.tiff ? testsupport::writeFile(paths.last(), whole) : makeJpegWith(paths.last(), shape.jpeg(content)));
    }
    if (row.withNef && !samples.isEmpty()) {
        paths << dir.file(QStringLiteral("%1, Nikon.nef").arg(batch.name));
        ASSERT_TRUE(QFile::copy(samples + "/Nikon.nef", paths.last()));
    }
    QMap<QString, QByteArray> bytesBefore;
    for (const QString &path : std::as_const(paths)) {
        bytesBefore[path] = testsupport::contentOf(path);
        if (batch.sideFiles) {
            ASSERT_TRUE(testsupport::writeFile(path + ".json", R"({"photoTakenTime": {"timestamp": "1625375167"}})"));
        }
    }
    const QMap<QString, Copies> meantBefore = readingsOf(paths).meant;

    app().theFiles = paths;
    BatchJob job;
    job.overwrite = true;
    job.createDateTags = true;
    batch.job(job);
    run(job);
    ASSERT_TRUE(recorder.problems.isEmpty()) << recorder.problems.join("|").toStdString();
    const QMap<QString, QString> headlines = headlinesOf(recorder.notes, paths);
    const QMap<QString, QList<QStringList>> commands = loggedCommands();

    // Plain ExifTool runs the logged commands of each refused file on a copy of it.
    const testsupport::TempDir plainDir;
    QMap<QString, QString> plainCopies;  // refused file -> its copy
    const Readings after = readingsOf(paths);
    for (const QString &path : std::as_const(paths)) {
        const QString file = QFileInfo(path).fileName();
        SCOPED_TRACE(file.toStdString());
        const QString headline = headlines.value(path);
        // The sample NEF, whose IPTC is checked on a trial copy, is written by every batch.
        if (path.endsWith(QLatin1String(".nef"))) {
            EXPECT_EQ(headline, App::ltProcessed());
        }
        if (headline == App::ltProcessed()) {
            ++written;
            EXPECT_EQ(whatWentWrongWith(meantBefore[file], after.read[file], after.meant[file], batch.asked), QString());
            continue;
        }
        EXPECT_EQ(testsupport::contentOf(path), bytesBefore[path]) << headline.toStdString();
        if (row.damageHarmless) {
            EXPECT_NE(headline, App::ltError() + ": " + iptcRefusalText(IptcRefusal::Damaged));
        }
        // The plan refuses some shapes of several copies before any run: no command to hold.
        if (!commands.contains(path)) {
            EXPECT_TRUE(headline == App::ltError() + ": " + iptcRefusalText(IptcRefusal::CopiesToConvert)
                        || headline == App::ltError() + ": " + iptcRefusalText(IptcRefusal::Copies))
                << headline.toStdString();
            continue;
        }
        const QString copy = plainDir.file(QStringLiteral("%1 %2").arg(plainCopies.size()).arg(file));
        ASSERT_TRUE(QFile::copy(path, copy));
        for (QStringList arguments : commands[path]) {
            arguments.last() = copy;
            testsupport::exiftool(arguments);
        }
        plainCopies[path] = copy;
    }
    const Readings plain = readingsOf(plainCopies.values());
    for (auto it = plainCopies.begin(); it != plainCopies.end(); ++it) {
        const QString file = QFileInfo(it.key()).fileName(), copy = QFileInfo(*it).fileName();
        SCOPED_TRACE(file.toStdString() + ": " + headlines.value(it.key()).toStdString());
        ++heldAgainstExifTool;
        EXPECT_NE(whatWentWrongWith(meantBefore[file], plain.read[copy], plain.meant[copy], batch.asked), QString());
    }
    EXPECT_GT(written, 0);
    if (!row.damageHarmless) {
        EXPECT_GT(heldAgainstExifTool, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryIptcTrialRefusal, IptcTrialRefusalBatchTest, ::testing::ValuesIn(refusalRows()), rowName);
