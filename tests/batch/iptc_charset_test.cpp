// Text beyond Latin-1 on its way to IPTC: which runs need UTF-8, what the file's IPTC asks for,
// and whole batches on files without IPTC, with Latin-1 IPTC, with UTF-8 IPTC that says so and
// with UTF-8 IPTC that does not, read back
// byte by byte.
#include "batch_fixture.h"
#include "iptc_bytes.h"

#include "batch/iptc_text_plan.h"
#include "formats/jpeg_metadata_segments.h"
#include "platform/format_files.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <optional>
#include <algorithm>

using namespace iptcbytes;

TEST(IptcCharset, TextThatRunsTakeToIptc)
{
    using enum IptcTextNeed;
    struct Case {
        QStringList arguments;
        IptcTextNeed need;
    };
    const Case cases[] = {
        // Form tags ExifTool keeps in IPTC, with every operator.
        {{"-by-line=Jörg Müller-Łęcki"}, BeyondLatin1},
        {{"-keywords+=Москва"}, BeyondLatin1},
        {{"-keywords-=東京"}, BeyondLatin1},
        {{"-caption-abstract=東京の夜"}, BeyondLatin1},
        {{"-exifcamerainfo=Ω"}, BeyondLatin1},
        // Latin-1 in IPTC, and text beyond it that goes elsewhere only.
        {{"-by-line=Jörg Müller", "-creator=Łęcki", "-usercomment=東京", "-XMP-dc:Title=Москва"}, Latin1},
        {{"-by-line=Joerg", "-creator=Łęcki"}, Ascii},
        {{"-keywords="}, Ascii},
        // Characters ExifTool's Latin table gives other meanings to, and ones it lacks.
        {{"-caption-abstract=5 €"}, BeyondLatin1},
        {{"-caption-abstract=a\u0085b"}, BeyondLatin1},
        {{"-caption-abstract=\u00a0\u00ff"}, Latin1},
        // Free tags: a group that is IPTC or a category keeps IPTC possible; a name with a
        // trailing "#" is the same tag.
        {{"-City=Łódź"}, BeyondLatin1},
        {{"-IPTC:City=Łódź"}, BeyondLatin1},
        {{"-iptc:sub-location#=Łódź"}, BeyondLatin1},
        {{"-Location:City=Łódź"}, BeyondLatin1},
        {{"-XMP-photoshop:City=Łódź"}, None},
        {{"-XMP:City=Łódź"}, None},
        // Shifts of a date or time: ExifTool works them out from what the file holds. An
        // assignment, a shift by nothing, or a value added to a list, writes.
        {{"-timecreated+=01:00:00", "-datecreated-=0000:00:01 01:00:00", "-IPTC:DateCreated#+=1"}, DateShifts},
        {{"-datecreated+=0:0:1", "-keywords+=sea"}, Ascii},
        {{"-datecreated=2021:07:04"}, Ascii},
        {{"-datecreated+="}, Ascii},
        {{"-referencedate+=2021:07:04"}, Ascii},
        {{"-timecreated+=01:00:00", "-by-line=Łęcki"}, BeyondLatin1},
        // Options, removal, the path after "--".
        {{"-api", "largefilesupport=1", "-IPTC:all=", "--", "/p/-by-line=Łęcki.jpg"}, None},
        {{}, None},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(iptcTextNeed(c.arguments), c.need) << c.arguments.join(' ');
        EXPECT_EQ(needsUtf8Iptc(c.arguments), c.need == BeyondLatin1) << c.arguments.join(' ');
    }
}

TEST(IptcCharset, StepFromTheBytesOfTheFilesIptc)
{
    using enum IptcStep;
    using enum IptcRefusal;
    const QByteArray utf8Mark = dataset(1, 90, "\x1b%G"), version = dataset(2, 0, QByteArray("\0\4", 2));
    const QByteArray latin2 = dataset(1, 90, "\x1b-B");
    const QByteArray kraków = city("Krak\xc3\xb3w"), köln = city("K\xf6ln");
    // A step, and for LeaveUntouched the reason.
    struct Outcome {
        Outcome(IptcStep step, IptcRefusal refusal = None) : step(step), refusal(refusal) {}
        IptcStep step;
        IptcRefusal refusal;
    };
    struct Case {
        const char *name;
        QList<QByteArray> blocks;
        Outcome latin1Text;  // for text within Latin-1
        Outcome beyond;      // and for text beyond it
        QString charset = {};
        QStringList tags = {};  // the tags a conversion converts; empty for all
    };
    const Case cases[] = {
        {"no IPTC", {}, AsItIs, Declare},
        {"ASCII", {version + city("Harbour") + dataset(2, 25, "sea")}, AsItIs, Declare},
        {"declared UTF-8", {utf8Mark + version + city("K\xc3\xb6ln")}, AsItIs, AsItIs},
        {"declared UTF-8, ASCII", {utf8Mark + city("Koln")}, AsItIs, AsItIs},
        {"Latin-1", {version + köln}, AsItIs, Convert},
        // Undeclared UTF-8 takes any text beyond ASCII only in UTF-8, and declared.
        {"undeclared UTF-8", {kraków + dataset(2, 25, "\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0")}, Declare,
         Declare},
        {"undeclared UTF-8 beyond the BMP", {city("\xf0\x9f\x98\x80")}, Declare, Declare},
        // Undeclared values of both kinds: for any text beyond ASCII, each tag is converted or
        // kept by its own bytes, unless one holds both.
        {"UTF-8 and Latin-1", {kraków + dataset(2, 25, "Stra\xdf" "e") + dataset(2, 80, "M\xfcller")}, Convert, Convert,
         {}, {"Keywords", "By-line"}},
        {"UTF-8 and Latin-1 in one tag", {dataset(2, 25, "Krak\xc3\xb3w") + dataset(2, 25, "Stra\xdf" "e")},
         {LeaveUntouched, MixedTag}, {LeaveUntouched, MixedTag}},
        // Byte runs that only look like UTF-8.
        {"overlong", {city("\xc0\xaf")}, AsItIs, Convert},
        {"surrogate", {city("\xed\xa0\x80")}, AsItIs, Convert},
        {"cut short", {city("ab\xe6\x9d")}, AsItIs, Convert},
        {"beyond U+10FFFF", {city("\xf4\x90\x80\x80")}, AsItIs, Convert},
        {"stray continuation", {city("a\x80z")}, AsItIs, Convert},
        // Only text decides: binary data and numbers say nothing about the encoding, nor do
        // the envelope's strings, which ExifTool passes on as their bytes.
        {"binary preview", {city("Koln") + dataset(2, 202, "\xff\xd8\xff\xe0\x80")}, AsItIs, Declare},
        {"rasterized caption", {kraków + dataset(2, 125, "\xff\x00\x81\xfe")}, Declare, Declare},
        {"digits", {kraków + dataset(2, 55, "2024\xe9")}, Declare, Declare},
        {"unknown dataset", {kraków + dataset(2, 99, "\xe9")}, Declare, Declare},
        {"envelope string", {dataset(1, 30, "Z\xfcrich") + kraków}, Declare, Declare},
        {"NUL-padded text", {city(QByteArray("Krak\xc3\xb3w\0\0", 9))}, Declare, Declare},
        // A declared ISO set is converted by the one of ExifTool's sets that reads each of the
        // file's bytes alike, and the file is left as it is where none does.
        {"ISO 8859-2, bytes ExifTool's Latin2 reads alike", {latin2 + city("\xa3\xf3" "d")}, Convert, Convert,
         "Latin2"},
        {"ISO 8859-2, ź", {latin2 + city("\xa3\xf3" "d\xbc")}, {LeaveUntouched, Charset}, {LeaveUntouched, Charset}},
        {"ISO 8859-1", {dataset(1, 90, "\x1b-A") + city("K\xc3\xb6ln")}, Convert, Convert, "Latin"},
        {"ISO 8859-1, a control code", {dataset(1, 90, "\x1b-A") + city("K\x85ln")}, {LeaveUntouched, Charset},
         {LeaveUntouched, Charset}},
        {"unknown set", {dataset(1, 90, "\x1b(B") + köln}, {LeaveUntouched, Charset}, {LeaveUntouched, Charset}},
        // ASCII under another declaration takes new text once UTF-8 is declared over it.
        {"another declaration, ASCII", {latin2 + city("Koln")}, Declare, Declare},
        // UTF-8 declared at another level: its bytes decide.
        {"UTF-8 level 3, UTF-8 bytes", {dataset(1, 90, "\x1b%/I") + city("K\xc3\xb6ln")}, Declare, Declare},
        {"UTF-8 level 3, Latin-1 bytes", {dataset(1, 90, "\x1b%/I") + köln}, {LeaveUntouched, Charset},
         {LeaveUntouched, Charset}},
        {"UCS-2", {dataset(1, 90, "\x1b%/@") + city("K\xc3\xb6ln")}, {LeaveUntouched, Charset},
         {LeaveUntouched, Charset}},
        // Text on both sides of a declaration is read in two sets.
        {"declared after Latin-1 text", {köln + utf8Mark + dataset(2, 25, "\xc3\xa9")}, {LeaveUntouched, Charset},
         {LeaveUntouched, Charset}},
        // A block whose last dataset runs past its end takes nothing; one whose last dataset
        // header is cut short loses it in any rewrite.
        {"a value cut short", {köln + QByteArray("\x1c\x02\x19\x00\x10Str", 8)}, {LeaveUntouched, Damaged},
         {LeaveUntouched, Damaged}},
        {"an extended length cut short", {köln + QByteArray("\x1c\x02\x19\x80\x04\x00", 6)},
         {LeaveUntouched, Damaged}, {LeaveUntouched, Damaged}},
        {"more length bytes than a length takes", {köln + QByteArray("\x1c\x02\x19\x80\x09", 5) + QByteArray(9, '\2')},
         {LeaveUntouched, Damaged}, {LeaveUntouched, Damaged}},
        {"a dataset header cut short", {köln + QByteArray("\x1c\x02\x19", 3)}, AsItIs, Convert},
        // Copies: each takes the text in its own encoding, or none is written.
        {"two copies, UTF-8 declared and undeclared", {utf8Mark + köln, kraków}, Declare, Declare},
        {"two copies, Latin-1 and declared UTF-8", {köln, utf8Mark + kraków}, AsItIs,
         {LeaveUntouched, CopiesToConvert}},
        {"two copies, Latin-1 and undeclared UTF-8", {köln, kraków}, {LeaveUntouched, Copies},
         {LeaveUntouched, CopiesToConvert}},
        {"two copies, ASCII and Latin-1", {city("Koln"), köln}, AsItIs, {LeaveUntouched, CopiesToConvert}},
        {"two copies, both Latin-1", {köln, city("M\xfcnchen")}, AsItIs, {LeaveUntouched, CopiesToConvert}},
        {"two copies, one cut short", {kraków, köln + QByteArray("\x1c\x02\x19\x00\x10Str", 8)},
         {LeaveUntouched, Damaged}, {LeaveUntouched, Damaged}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A run that writes no IPTC needs nothing; ASCII needs only IPTC that is not damaged.
        EXPECT_EQ(iptcPlan(c.blocks, IptcTextNeed::None).step, AsItIs);
        const bool damaged = c.latin1Text.refusal == Damaged;
        EXPECT_EQ(iptcPlan(c.blocks, IptcTextNeed::Ascii).step, damaged ? LeaveUntouched : AsItIs);
        for (const auto &[need, expected] : {std::pair{IptcTextNeed::Latin1, c.latin1Text}, {IptcTextNeed::BeyondLatin1, c.beyond}}) {
            const IptcPlan plan = iptcPlan(c.blocks, need);
            EXPECT_EQ(plan.step, expected.step);
            EXPECT_EQ(plan.refusal, expected.refusal);
            EXPECT_EQ(plan.charset, expected.step == Convert ? c.charset : QString());
            EXPECT_EQ(plan.tags, expected.step == Convert ? c.tags : QStringList());
        }
    }
}

// A run that only shifts dates and times makes ExifTool write nothing into a block but the dates
// it moves in place and, where the record of a value cut short at the end has no version, that
// record's version after it: inside the value. The block is left as it is only where that
// addition makes the value read; where what ExifTool does is not worked out, a trial copy shows
// it.
TEST(IptcCharset, ShiftsAloneRefuseADamagedBlockOnlyWhereTheDamageWouldRead)
{
    const QByteArray version = dataset(2, 0, QByteArray("\0\4", 2)), köln = city("K\xf6ln");
    const QByteArray dated = dataset(2, 55, "20200101") + dataset(2, 60, "101010+0000");
    const auto claiming = [](quint16 length, const QByteArray &value, int record = 2, int number = 25) {
        return QByteArray(1, 0x1c) + char(record) + char(number) + bigEndian(length, 2) + value;
    };
    enum Outcome { Written, Refused, Tried };
    struct Case {
        const char *name;
        QList<QByteArray> blocks;
        Outcome outcome;
    } cases[] = {
        {"whole", {köln + dated}, Written},
        {"far past the end", {köln + claiming(45, "Str")}, Written},
        {"the addition one byte short of the end", {dated + claiming(11, "Str")}, Written},
        {"the addition reaching the end", {dated + claiming(10, "Str")}, Refused},
        {"a byte past the end", {köln + claiming(4, "Str")}, Refused},
        {"a byte past the end, with a record version", {version + dated + claiming(4, "Str")}, Written},
        {"the record version itself cut short", {köln + QByteArray("\x1c\x02\x00\x00\x03\x00", 6)}, Written},
        {"the record version alone, two bytes short", {QByteArray("\x1c\x02\x00\x00\x02", 5)}, Written},
        {"an extended length cut short", {köln + QByteArray("\x1c\x02\x19\x80\x04\x00", 6)}, Written},
        {"an extended length, its value two bytes short", {köln + QByteArray("\x1c\x02\x19\x80\x02\x00\x04St", 9)}, Refused},
        {"more length bytes than a length takes", {köln + QByteArray("\x1c\x02\x19\x80\x09", 5)}, Written},
        {"one copy of two", {köln, dated + claiming(4, "Str")}, Refused},
        // Each record has a version of its own; the application record's counts for no other.
        {"envelope records only, with their version",
         {dataset(1, 0, QByteArray("\0\4", 2)) + claiming(10, "ABCDEFG", 1, 30)}, Written},
        {"envelope records without their version", {claiming(10, "ABCDEFG", 1, 30)}, Refused},
        {"envelope cut, the application record's version before it",
         {version + dataset(1, 90, "\x1b%G") + claiming(10, "ABCDEFG", 1, 30)}, Refused},
        {"the news photo record without its version", {claiming(10, "ABCDEFG", 3, 25)}, Refused},
        {"a record without a version", {dataset(7, 10, "ab") + claiming(10, "ABCDEFG", 7, 90)}, Written},
        // ExifTool moves a cut date it can read, and writes it whole.
        {"a cut date", {version + claiming(10, "20200101", 2, 55)}, Tried},
        {"a cut time in the envelope", {claiming(45, "101010", 1, 80)}, Tried},
        // ExifTool rewrites nothing of a block past a record 0 that follows another record.
        {"record 0 after another", {köln + dataset(0, 5, "x") + claiming(4, "Str")}, Tried},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const IptcPlan plan = iptcPlan(c.blocks, IptcTextNeed::DateShifts);
        EXPECT_EQ(plan.step, c.outcome == Refused ? IptcStep::LeaveUntouched : IptcStep::AsItIs);
        EXPECT_EQ(plan.refusal, c.outcome == Refused ? IptcRefusal::Damaged : IptcRefusal::None);
        EXPECT_EQ(plan.onTrialCopy, c.outcome == Tried);
    }
}

TEST(IptcCharset, BlocksFromExifToolsRead)
{
    struct Case {
        int exitCode;
        const char *output;
        std::optional<QList<QByteArray>> blocks;
    };
    const QByteArray köln("\x1c\x02\x5a\x00\x04K\xf6ln", 9);
    const Case cases[] = {
        {0, R"([{"SourceFile": "/p/a.tif", "IPTC:IPTC": "base64:HAJaAARL9mxu"}])", QList<QByteArray>{köln}},
        {0, R"([{"SourceFile": "/p/a.tif", "IPTC:IPTC": "base64:HAJaAARL9mxu", "IPTC2:IPTC": "base64:"}])",
         QList<QByteArray>{{}, köln}},
        {0, R"([{"SourceFile": "/p/a.tif"}])", QList<QByteArray>{}},
        {0, R"([{"SourceFile": "/p/a.tif", "IPTC:IPTC": "K\u00f6ln"}])", std::nullopt},
        {0, R"([{"SourceFile": "/p/a.tif", "IPTC:IPTC": "base64:%%"}])", std::nullopt},
        {0, R"([{"SourceFile": "/p/a.tif", "IPTC:Other": "base64:HAJaAARL9mxu"}])", std::nullopt},
        {0, "not JSON", std::nullopt},
        {1, "Error: File not found", std::nullopt},
    };
    for (const Case &c : cases) {
        ProcessResult r;
        r.exitCode = c.exitCode;
        r.output = QString::fromUtf8(c.output);
        // In any order: each block is judged on its own.
        std::optional<QList<QByteArray>> blocks = iptcBlocksFromRead(r);
        if (blocks)
            std::sort(blocks->begin(), blocks->end());
        EXPECT_EQ(blocks, c.blocks) << c.output;
    }
}

namespace {

struct Dataset {
    int record;
    int number;
    QByteArray bytes;
};

// The file's IPTC datasets exactly as stored.
QList<Dataset> iptcDatasets(const QString &path)
{
    QProcess p;
    p.start(app().pathToExiftool, {"-b", "-IPTC", "--", path});
    p.waitForFinished(-1);
    const QByteArray b = p.readAllStandardOutput();
    QList<Dataset> out;
    qsizetype i = 0;
    while (i + 5 <= b.size() && b.at(i) == 0x1c) {
        const int length = (uchar(b.at(i + 3)) << 8) | uchar(b.at(i + 4));
        out << Dataset{uchar(b.at(i + 1)), uchar(b.at(i + 2)), b.mid(i + 5, length)};
        i += 5 + length;
    }
    return out;
}

// The stored values of one application-record dataset, in file order.
QList<QByteArray> stored(const QList<Dataset> &datasets, int number)
{
    QList<QByteArray> values;
    for (const Dataset &d : datasets)
        if (d.record == 2 && d.number == number)
            values << d.bytes;
    return values;
}

QByteArray codedCharacterSet(const QList<Dataset> &datasets)
{
    for (const Dataset &d : datasets)
        if (d.record == 1 && d.number == 90)
            return d.bytes;
    return {};
}

QList<QByteArray> utf8(const QStringList &values)
{
    QList<QByteArray> out;
    for (const QString &v : values)
        out << v.toUtf8();
    return out;
}

QList<QByteArray> latin1(const QStringList &values)
{
    QList<QByteArray> out;
    for (const QString &v : values)
        out << v.toLatin1();
    return out;
}

constexpr int kKeywords = 25, kByLine = 80, kCity = 90, kCaption = 120;
const QByteArray kUtf8Designation("\x1b%G");

const QString kArtist = QStringLiteral("Jörg Müller-Łęcki");
const QString kRussian = QStringLiteral("Москва");
const QString kCaptionText = QStringLiteral("東京の夜");

} // namespace

class IptcBatchTest : public BatchTest {
protected:
    // Four JPEGs: no IPTC, IPTC in Latin-1 (as ExifTool stores it by default), IPTC that
    // declares UTF-8, and IPTC in UTF-8 that does not say so (as many programs store it); the
    // last three hold a city, two keywords and a by-line.
    void makeFiles()
    {
        files = jpegs({"none.jpg", "latin.jpg", "utf8.jpg", "unmarked.jpg"});
        const QStringList old{"-City=Köln", "-Keywords=Straße", "-Keywords=alt", "-By-line=Müller"};
        testsupport::exiftool(QStringList{"-q", "-overwrite_original"} + old + QStringList{"--", files[1]});
        testsupport::exiftool(QStringList{"-q", "-overwrite_original", "-CodedCharacterSet=UTF8"} + old
                              + QStringList{"--", files[2]});
        testsupport::exiftool(QStringList{"-q", "-overwrite_original", "-charset", "iptc=utf8"} + old
                              + QStringList{"--", files[3]});
        ASSERT_EQ(stored(iptcDatasets(files[1]), kCity), QList<QByteArray>{"K\xf6ln"});
        ASSERT_EQ(stored(iptcDatasets(files[2]), kCity), QList<QByteArray>{"K\xc3\xb6ln"});
        ASSERT_EQ(stored(iptcDatasets(files[3]), kCity), QList<QByteArray>{"K\xc3\xb6ln"});
        ASSERT_TRUE(codedCharacterSet(iptcDatasets(files[3])).isEmpty());
    }

    // Every file now declares UTF-8, holds the batch's values as UTF-8 and its old city
    // converted; every reader gets the same text. Keywords in any order: where ExifTool puts
    // an added one among the kept ones is its own affair.
    void expectUtf8(const QString &path, QStringList keywords, const QString &city)
    {
        const QList<Dataset> d = iptcDatasets(path);
        EXPECT_EQ(codedCharacterSet(d), kUtf8Designation) << path;
        EXPECT_EQ(stored(d, kByLine), utf8({kArtist})) << path;
        EXPECT_EQ(stored(d, kCaption), utf8({kCaptionText})) << path;
        QList<QByteArray> storedKeywords = stored(d, kKeywords);
        std::sort(storedKeywords.begin(), storedKeywords.end());
        keywords.sort();
        EXPECT_EQ(storedKeywords, utf8(keywords)) << path;
        EXPECT_EQ(stored(d, kCity), city.isEmpty() ? QList<QByteArray>{} : utf8({city})) << path;
        for (const char *assumed : {"Latin", "UTF8"}) {
            const QString read = testsupport::exiftool(
                {"-charset", QStringLiteral("iptc=") + assumed, "-s3", "-IPTC:By-line", "-IPTC:Caption-Abstract",
                 "-IPTC:Keywords", "--", path});
            QStringList lines = read.split('\n');
            QStringList readKeywords = lines.mid(2).join(", ").split(", ");
            readKeywords.sort();
            EXPECT_EQ(lines.mid(0, 2), QStringList({kArtist, kCaptionText})) << path << assumed;
            EXPECT_EQ(readKeywords, keywords) << path << assumed;
        }
    }

    // Polish artist, Japanese caption, Russian keyword.
    static BatchJob jobBeyondLatin1()
    {
        BatchJob job;
        job.overwrite = true;
        job.artist = kArtist;
        job.caption = kCaptionText;
        job.keywords = kRussian;
        return job;
    }

    QString logText()
    {
        QFile log(batchLogPath());
        EXPECT_TRUE(log.open(QIODevice::ReadOnly));
        return QString::fromUtf8(log.readAll());
    }

    QStringList files;
};

TEST_F(IptcBatchTest, TextBeyondLatin1ReplacesKeywordsAndConvertsOldText)
{
    makeFiles();
    BatchJob job = jobBeyondLatin1();
    run(job);
    ASSERT_EQ(recorder.notes.size(), 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(recorder.notes.at(i).first(), "EXIF Data processed") << i;

    // The batch's keywords and by-line replace the old ones; the old city stays, converted
    // where it was Latin-1 and as it was where it was UTF-8 already.
    expectUtf8(files[0], {kRussian}, {});
    expectUtf8(files[1], {kRussian}, "Köln");
    expectUtf8(files[2], {kRussian}, "Köln");
    expectUtf8(files[3], {kRussian}, "Köln");
    EXPECT_EQ(tag(files[1], "XMP:Creator"), kArtist);

    // Only the Latin-1 file needs a run to convert its IPTC, logged before its own run; the
    // file without IPTC and the one with undeclared UTF-8 declare UTF-8 in their runs; the
    // declared UTF-8 file's run is the plain one.
    const QStringList commands = logText().split('\n').filter("shellCmd : ");
    ASSERT_EQ(commands.size(), 5);
    const QString declaring = " -overwrite_original_in_place -IPTC:CodedCharacterSet=UTF8 '-caption-abstract=";
    EXPECT_TRUE(commands[0].contains(declaring));
    EXPECT_TRUE(commands[1].endsWith(" -overwrite_original_in_place -tagsFromFile @ -IPTC:all "
                                     "-IPTC:CodedCharacterSet=UTF8 -api NoMultiExif=1 -- " + files[1]));
    EXPECT_TRUE(commands[2].endsWith(" -- " + files[1]));
    EXPECT_TRUE(commands[2].contains(" -overwrite_original_in_place '-caption-abstract="));
    EXPECT_TRUE(commands[3].contains(" -overwrite_original_in_place '-caption-abstract="));
    EXPECT_TRUE(commands[4].contains(declaring));
    EXPECT_EQ(logText().count("\nShell error : 0\n"), 5);
}

TEST_F(IptcBatchTest, KeywordsAddedAndTakenKeepTheOldOnesConverted)
{
    makeFiles();
    BatchJob job = jobBeyondLatin1();
    job.keywordsAppend = true;
    // Taking away an old keyword that is not ASCII finds it only when it was converted.
    job.ownTags = {{"Keywords", "-=", "Straße"}};
    run(job);
    expectUtf8(files[0], {kRussian}, {});
    expectUtf8(files[1], {"alt", kRussian}, "Köln");
    expectUtf8(files[2], {"alt", kRussian}, "Köln");
    expectUtf8(files[3], {"alt", kRussian}, "Köln");

    // A second batch on converted files needs no conversion and adds once more.
    app().theFiles = files;
    job.ownTags = {{"IPTC:City", "=", "Łódź"}};
    job.keywords = QStringLiteral("東京");
    run(job);
    expectUtf8(files[1], {"alt", kRussian, "東京"}, "Łódź");
    expectUtf8(files[3], {"alt", kRussian, "東京"}, "Łódź");
    EXPECT_EQ(logText().count("-tagsFromFile"), 0);
}

TEST_F(IptcBatchTest, AJpegsOwnIptcBytesAreWhatExifToolReads)
{
    makeFiles();
    if (!testsupport::samplesDir().isEmpty())
        files << testsupport::samplesDir() + "/IPTC.jpg";
    for (const QString &path : files) {
        QProcess p;
        p.start(app().pathToExiftool, {"-b", "-IPTC:IPTC", "--", path});
        ASSERT_TRUE(p.waitForFinished(-1));
        EXPECT_EQ(readJpegIptc(path), std::optional<QByteArray>(p.readAllStandardOutput())) << path;
    }
    // Not a JPEG file: its IPTC is for ExifTool to read.
    const QString text = dir.file("text.jpg");
    ASSERT_TRUE(testsupport::writeFile(text, "not a picture"));
    EXPECT_FALSE(readJpegIptc(text));
}

TEST_F(IptcBatchTest, UndeclaredUtf8IsDeclaredNeverConvertedInJpegAndTiff)
{
    // A JPEG's IPTC is read from its own bytes, a TIFF's from ExifTool: both are judged by
    // their bytes. Text stored as UTF-8 without saying so keeps its bytes; Latin-1 is converted.
    const QString kCityText = QStringLiteral("Kraków"), kPolish = QStringLiteral("Łukasz Żak");
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(Qt::blue);
    struct Case {
        const char *name;
        QStringList charset;
    } cases[] = {{"unmarked.jpg", {"-charset", "iptc=utf8"}},
                 {"unmarked.tif", {"-charset", "iptc=utf8"}},
                 {"latin.jpg", {}},
                 {"latin.tif", {}}};
    QStringList paths;
    for (const Case &c : cases) {
        const QString path = dir.file(c.name);
        ASSERT_TRUE(image.save(path));
        testsupport::exiftool(QStringList{"-q", "-overwrite_original"} + c.charset
                              + QStringList{"-City=" + kCityText, "-Keywords=Köln", "--", path});
        paths << path;
    }
    // Cyrillic does not fit Latin-1: only the UTF-8 files can hold it before the batch.
    testsupport::exiftool({"-q", "-overwrite_original", "-charset", "iptc=utf8", "-Keywords+=" + kRussian, "--",
                           paths[0], paths[1]});
    app().theFiles = paths;
    BatchJob job;
    job.overwrite = true;
    job.artist = kPolish;
    run(job);

    for (int i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QList<Dataset> d = iptcDatasets(paths[i]);
        EXPECT_EQ(codedCharacterSet(d), kUtf8Designation);
        EXPECT_EQ(stored(d, kCity), utf8({kCityText}));
        EXPECT_EQ(stored(d, kByLine), utf8({kPolish}));
        EXPECT_EQ(stored(d, kKeywords), utf8(i < 2 ? QStringList{"Köln", kRussian} : QStringList{"Köln"}));
        EXPECT_EQ(recorder.notes.value(i).value(0), App::ltProcessed());
    }
    // Two conversions ran on the files (a trial copy's command names the copy it wrote).
    const QStringList onFiles = logText().split('\n').filter(QRegularExpression("^shellCmd : (?!#)(?!.* -o )"));
    EXPECT_EQ(onFiles.filter("-tagsFromFile").size(), 2) << logText().toStdString();
}

TEST_F(IptcBatchTest, Latin1TextLeavesTheRunAsItWas)
{
    makeFiles();
    // Text beyond Latin-1 in tags outside IPTC changes nothing for IPTC.
    BatchJob job;
    job.overwrite = true;
    job.artist = QStringLiteral("Jörg Müller");
    job.comment = kCaptionText;
    job.ownTags = {{"XMP-dc:Title", "=", kRussian}, {"City", "=", "Düsseldorf"}};
    const QString copy = dir.file("copy.jpg");
    ASSERT_TRUE(QFile::copy(files[1], copy));
    app().theFiles = {files[1]};
    run(job);

    const QList<Dataset> d = iptcDatasets(files[1]);
    EXPECT_TRUE(codedCharacterSet(d).isEmpty());
    EXPECT_EQ(stored(d, kByLine), latin1({"Jörg Müller"}));
    EXPECT_EQ(stored(d, kCity), latin1({"Düsseldorf"}));
    EXPECT_EQ(stored(d, kKeywords), latin1({"Straße", "alt"}));

    // Byte for byte what ExifTool makes of the same arguments on its own.
    testsupport::exiftool({"-m", "-q", "-q", "-wm", "wcg", "-overwrite_original_in_place",
                           "-XMP-dc:Title=" + kRussian, "-City=Düsseldorf", "-artist=Jörg Müller", "-author=Jörg Müller",
                           "-creator=Jörg Müller", "-by-line=Jörg Müller", "-ownername=Jörg Müller",
                           "-usercomment=" + kCaptionText, "-xpcomment=" + kCaptionText, "--", copy});
    EXPECT_EQ(testsupport::contentOf(files[1]), testsupport::contentOf(copy));
    EXPECT_FALSE(logText().contains("CodedCharacterSet"));
}

TEST_F(IptcBatchTest, VideoWithoutIptcStillTakesTheText)
{
    const QString path = dir.file("clip.mp4");
    ASSERT_TRUE(testsupport::makeVideo(path));
    app().theFiles = {path};
    BatchJob job;
    job.overwrite = true;
    job.artist = kArtist;
    run(job);
    ASSERT_FALSE(recorder.notes.isEmpty());
    EXPECT_EQ(recorder.notes.first().first(), "EXIF Data processed");
    EXPECT_EQ(tag(path, "XMP:Creator"), kArtist);
}

TEST_F(IptcBatchTest, SideFileDescriptionAndFileNameReachIptcWhole)
{
    makeFiles();
    // The Latin-1 file under a name beyond Latin-1, with a side file describing it.
    const QString path = dir.file("Łódź.jpg");
    ASSERT_TRUE(QFile::rename(files[1], path));
    ASSERT_TRUE(testsupport::writeFile(path + ".json", QStringLiteral(R"({"description": "%1"})").arg(kRussian).toUtf8()));
    app().theFiles = {path};
    BatchJob job;
    job.overwrite = true;
    job.useDate = 6;
    run(job);
    QList<Dataset> d = iptcDatasets(path);
    EXPECT_EQ(codedCharacterSet(d), kUtf8Designation);
    EXPECT_EQ(stored(d, kCaption), utf8({kRussian}));
    EXPECT_EQ(stored(d, kCity), utf8({"Köln"}));

    app().theFiles = {path};
    job.useDate = 0;
    job.autoFillCaption = true;
    run(job);
    d = iptcDatasets(path);
    EXPECT_EQ(stored(d, 5), utf8({"Łódź"}));  // object name
    EXPECT_EQ(stored(d, kCaption), utf8({"Łódź"}));
    EXPECT_EQ(stored(d, kByLine), utf8({"Müller"}));
}

TEST_F(IptcBatchTest, UndeclaredUtf8TakesEveryTextInUtf8BatchAfterBatch)
{
    // City "Kraków" in UTF-8 that does not say so; in the second file beside a rasterized
    // caption, whose binary bytes are no UTF-8 and say nothing about the text.
    files = jpegs({"unmarked.jpg", "rasterized caption.jpg"});
    testsupport::exiftool({"-q", "-overwrite_original", "-charset", "iptc=utf8", "-City=Kraków", "--", files[0]});
    const QByteArray raster("\xff\x00\x81\xfe\xc3\x28\x80\x7f", 8);
    ASSERT_TRUE(makeJpegWith(files[1], {photoshopSegment(iptcResource(city("Krak\xc3\xb3w") + dataset(2, 125, raster)))}));

    // Text within Latin-1 first, then text beyond it: each goes in UTF-8, and the block says so.
    BatchJob job;
    job.overwrite = true;
    job.artist = QStringLiteral("Jörg Müller");
    run(job);
    app().theFiles = files;
    job = {};
    job.overwrite = true;
    job.keywordsAppend = true;
    job.keywords = kRussian;
    run(job);

    for (const QString &path : files) {
        SCOPED_TRACE(path.toStdString());
        const QList<Dataset> d = iptcDatasets(path);
        EXPECT_EQ(codedCharacterSet(d), kUtf8Designation);
        EXPECT_EQ(stored(d, kCity), utf8({"Kraków"}));
        EXPECT_EQ(stored(d, kByLine), utf8({"Jörg Müller"}));
        EXPECT_EQ(stored(d, kKeywords), utf8({kRussian}));
        EXPECT_EQ(tags(path, {"IPTC:City", "IPTC:By-line", "IPTC:Keywords"}),
                  (QMap<QString, QString>{{"SourceFile", path}, {"City", "Kraków"}, {"By-line", "Jörg Müller"},
                                          {"Keywords", kRussian}}));
    }
    EXPECT_EQ(stored(iptcDatasets(files[1]), 125), QList<QByteArray>{raster});
    EXPECT_FALSE(logText().contains("-tagsFromFile"));
}
