// A block whose text a batch must encode anew (converted to UTF-8, or declared so) keeps every
// value reading as it did, and ends with each tag in one encoding; where a conversion would
// lose a value, the file is left as it was.
#include "batch_fixture.h"
#include "iptc_bytes.h"

#include "formats/iptc_block.h"
#include "batch/iptc_text_plan.h"
#include "batch/iptc_conversion_check.h"
#include "formats/jpeg_metadata_segments.h"
#include "platform/file_dates.h"
#include "platform/format_files.h"

#include <algorithm>

using namespace iptcbytes;

namespace {

constexpr int kKeywords = 25, kCity = 90, kHeadline = 105;
const QByteArray kUtf8Mark("\x1b%G");

// The application record's values as stored, each dataset's sorted (where ExifTool puts an
// added keyword among the kept ones is its own affair), and the declared set.
struct Stored {
    QMap<int, QList<QByteArray>> values;
    QByteArray designation;
    bool operator==(const Stored &) const = default;
};

Stored storedIn(const QByteArray &block)
{
    Stored found;
    for (const IptcDataset &d : iptcDatasets(block)) {
        if (d.record == 1 && d.number == 90)
            found.designation = d.value;
        else if (d.record == 2 && d.number != 0)
            found.values[d.number] << d.value;
    }
    for (QList<QByteArray> &values : found.values)
        std::sort(values.begin(), values.end());
    return found;
}

void PrintTo(const Stored &stored, std::ostream *os)
{
    for (auto it = stored.values.begin(); it != stored.values.end(); ++it) {
        *os << it.key() << ":";
        for (const QByteArray &value : it.value())
            *os << " [" << value.toHex(' ').toStdString() << "]";
        *os << "; ";
    }
    *os << "designation [" << stored.designation.toHex(' ').toStdString() << "]";
}

// The block ExifTool reads in the file, as stored.
QByteArray exiftoolsBlock(const QString &path)
{
    ProcessResult read;
    read.exitCode = 0;
    read.output = testsupport::exiftool(iptcBlockReadArguments({}, path));
    return iptcBlocksFromRead(read).value_or(QList<QByteArray>{"unread"}).value(0);
}

// The block in the second of two Photoshop directories: a shape ExifTool reads, not this reader.
QByteArray twoDirectories(const QByteArray &block)
{
    return photoshopSegment(resource(0x03ed, "abcd")) + segment(0xfe, "hi") + photoshopSegment(iptcResource(block));
}

QByteArray latin1(const char *text) { return QString::fromUtf8(text).toLatin1(); }

} // namespace

TEST_F(BatchTest, ABlockEncodedAnewKeepsEveryValueAndEachTagInOneEncoding)
{
    const QString beyondLatin1 = QStringLiteral("Łódź"), withinLatin1 = QStringLiteral("Jörg Müller");
    const QByteArray köln = latin1("Köln"), düren = latin1("Düren"), jörg = latin1("Jörg");
    const QByteArray kraków = "Kraków", łódź = "Łódź";
    const QByteArray cityTwice = city(köln) + city(düren);
    struct Case {
        const char *name;
        QByteArray segments;  // after the first segment
        QString keyword;  // added to the file's keywords
        Stored after;     // none: the file is left as it was, for `why`
        QString why = App::ltErrorIptcConversionLoses();
    } cases[] = {
        // A city stored twice: converting keeps one.
        {"city twice in Latin-1, text beyond it", photoshopSegment(iptcResource(cityTwice)), beyondLatin1, {}},
        // In a shape only ExifTool reads, its trial copy shows that it would write a second
        // copy of the block (into each directory), whatever the block holds.
        {"city twice, in a shape ExifTool reads", twoDirectories(cityTwice), beyondLatin1, {},
         App::ltErrorIptcTrialCopy()},
        // Keywords take any number of values: all are converted.
        {"keywords twice in Latin-1, text beyond it",
         photoshopSegment(iptcResource(dataset(2, kKeywords, köln) + dataset(2, kKeywords, düren))), beyondLatin1,
         {{{kKeywords, {"Düren", "Köln", łódź}}}, kUtf8Mark}},
        {"keywords twice, in a shape ExifTool reads",
         twoDirectories(dataset(2, kKeywords, köln) + dataset(2, kKeywords, düren)), beyondLatin1, {},
         App::ltErrorIptcTrialCopy()},
        // No conversion: both cities stay.
        {"city twice in Latin-1, text within it", photoshopSegment(iptcResource(cityTwice)), withinLatin1,
         {{{kCity, {düren, köln}}, {kKeywords, {latin1("Jörg Müller")}}}, {}}},
        {"city twice in ASCII, text beyond Latin-1", photoshopSegment(iptcResource(city("Koln") + city("Duren"))),
         beyondLatin1, {{{kCity, {"Duren", "Koln"}}, {kKeywords, {łódź}}}, kUtf8Mark}},
        // Undeclared keywords in UTF-8 beside a headline in Latin-1: Latin-1 text would join
        // the UTF-8 keywords; each tag is converted by its own bytes instead.
        {"UTF-8 keywords, Latin-1 headline, text within Latin-1",
         photoshopSegment(iptcResource(dataset(2, kKeywords, kraków) + dataset(2, kKeywords, łódź)
                                       + dataset(2, kHeadline, jörg))),
         withinLatin1, {{{kKeywords, {"Jörg Müller", kraków, łódź}}, {kHeadline, {"Jörg"}}}, kUtf8Mark}},
        // Undeclared Latin-1 alone keeps Latin-1; undeclared UTF-8 alone is declared.
        {"Latin-1 only, text within it",
         photoshopSegment(iptcResource(dataset(2, kKeywords, latin1("Straße")) + dataset(2, kHeadline, jörg))),
         withinLatin1, {{{kKeywords, {latin1("Jörg Müller"), latin1("Straße")}}, {kHeadline, {jörg}}}, {}}},
        {"UTF-8 only, text within Latin-1",
         photoshopSegment(iptcResource(dataset(2, kKeywords, kraków) + dataset(2, kKeywords, łódź))), withinLatin1,
         {{{kKeywords, {"Jörg Müller", kraków, łódź}}}, kUtf8Mark}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        recorder = {};
        const QString path = dir.file(QStringLiteral("%1.jpg").arg(&c - cases));
        ASSERT_TRUE(makeJpegWith(path, {c.segments}));
        ASSERT_TRUE(setModificationTime(path, QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6, 789))));
        const QByteArray before = testsupport::contentOf(path);
        const QDateTime modified = modificationTime(path);
        app().theFiles = {path};
        BatchJob job;
        job.overwrite = true;
        job.keywordsAppend = true;
        job.keywords = c.keyword;
        run(job);
        if (c.after == Stored{}) {
            EXPECT_EQ(recorder.notes.value(0).value(0), App::ltError() + QStringLiteral(": ") + c.why);
            EXPECT_EQ(testsupport::contentOf(path), before);
            EXPECT_EQ(modificationTime(path), modified);
            continue;
        }
        EXPECT_EQ(recorder.notes.value(0).value(0), App::ltProcessed());
        EXPECT_EQ(storedIn(exiftoolsBlock(path)), c.after);
    }
}

TEST(IptcConversionCheck, EachValueIsReadAsExifToolReadsItBeforeAndAfter)
{
    // Each block converted by ExifTool as a batch would convert it, and judged by the block it
    // made; the Latin-2 and the mixed block are converted by their set and tags.
    testsupport::TempDir dir;
    struct Case {
        const char *name;
        QByteArray block;
        bool kept;
    } cases[] = {
        // ExifTool's Latin reads 0x80 as "€" and keeps 0x81, which the code page lacks, as it is.
        {"Latin-1 with code page bytes, NUL-padded",
         city(QByteArray("K\xf6ln \x80\x81\0\0", 9)) + dataset(2, kKeywords, "Stra\xdf" "e"), true},
        {"ISO 8859-2", designation("\x1b-B") + city("\xa3\xf3" "d"), true},
        // Only the Latin-1 tag is converted; the UTF-8 one keeps its bytes.
        {"UTF-8 keywords, Latin-1 headline",
         dataset(2, kKeywords, "Krak\xc3\xb3w") + dataset(2, kHeadline, "J\xf6rg"), true},
        // Values that are no text, and the record's version, keep their bytes.
        {"binary preview, date, version",
         dataset(2, 0, QByteArray("\0\4", 2)) + city("K\xf6ln") + dataset(2, 55, "20240102")
             + dataset(2, 202, QByteArray("\xff\xd8\xff\xe0\x80\0", 6)),
         true},
        {"city twice", city("K\xf6ln") + city("D\xfcren"), false},
        {"headline twice", dataset(2, kHeadline, "J\xf6rg") + dataset(2, kHeadline, "Zo\xeb"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(QStringLiteral("%1.jpg").arg(&c - cases));
        ASSERT_TRUE(makeJpegWith(path, {photoshopSegment(iptcResource(c.block))}));
        const IptcPlan plan = iptcPlan({c.block}, IptcTextNeed::BeyondLatin1);
        ASSERT_EQ(plan.step, IptcStep::Convert);
        testsupport::exiftool(QStringList{"-m", "-q", "-q", "-overwrite_original"}
                              + convertToUtf8IptcArguments(plan.charset, plan.tags) + QStringList{"--", path});
        const std::optional<QByteArray> after = readJpegIptc(path);
        ASSERT_TRUE(after);
        EXPECT_EQ(conversionKeptEveryValue({c.block, plan.charset, plan.tags}, *after), c.kept);
    }
}
