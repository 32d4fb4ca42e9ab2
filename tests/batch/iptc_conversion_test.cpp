// A file whose IPTC is converted to UTF-8 is measured as it will be written, and is written
// whole or not at all: refused files and failed runs leave it byte for byte as it was.
#include "batch_fixture.h"

#include "../platform/exiftool_stand_in.h"
#include "exiftool_proxy.h"
#include "batch/iptc_text_plan.h"
#include "formats/jpeg_metadata_segments.h"
#include "platform/file_dates.h"
#include "platform/format_files.h"

#include <QFile>
#include <QRegularExpression>

namespace {

const QString kTooLong = App::ltError() + QStringLiteral(": ") + App::ltErrorTooLongJpeg();

// A JPEG whose IPTC ExifTool stores in Latin-1, its default, with the given values (beyond
// the lengths the IPTC standard sets, as other programs write them).
QString latin1Jpeg(const testsupport::TempDir &dir, const QString &name, const QStringList &values)
{
    const QString path = dir.file(name);
    EXPECT_TRUE(testsupport::makeJpeg(path));
    if (!values.isEmpty())
        testsupport::exiftool(QStringList{"-m", "-q", "-overwrite_original"} + values + QStringList{"--", path});
    // An old date, so that a write that is undone would show in it.
    EXPECT_TRUE(setModificationTime(path, QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6, 789))));
    return path;
}

// Stands in for ExifTool in a kept-open session: every command goes to the real ExifTool,
// but for a run that writes the file at `failing` in place (no copy, no conversion), which
// fails as a full disk would make it fail.
QString writeFailingProxy(const QString &folder, const QString &failing)
{
    QByteArray answer = R"(
my $failing = '@FAILING@';
sub answer {
    return () if $_[-1] ne $failing || grep { $_ eq '-o' || $_ eq '-tagsFromFile' } @_;
    return ("Error: Error writing output file - $failing\n", 1);
}
)";
    answer.replace("@FAILING@", perlQuoted(failing));
    return writeExifToolProxy(folder + QStringLiteral("/exiftool-proxy"), answer);
}

} // namespace

TEST_F(BatchTest, IptcThatOutgrowsItsSegmentOnceConvertedIsRefusedAndTheFileStaysAsItWas)
{
    // Two such values pass the form's check together, but not once the file's own Latin-1
    // text (400 bytes in UTF-8) joins them.
    const QString cyrillic = QStringLiteral("ж").repeated(16300);
    const QString city = "-City=" + QStringLiteral("ö").repeated(200);
    // EXIF of the file's own, so that a caption the form lets through fills the EXIF segment.
    const QString software = "-EXIF:Software=" + QString(2000, 's');
    const QString longCaption = QStringLiteral("ł") + QString(12700, 'x');
    struct Case {
        const char *name;
        QStringList metadata;  // the file's own, its IPTC in Latin-1
        BatchJob job;
    } cases[] = {
        // 20,000 bytes in Latin-1 become a 40,000-byte dataset, beyond the plain dataset form.
        {"caption of 20,000 é, a keyword added", {"-Caption-Abstract=" + QStringLiteral("é").repeated(20000)},
         [] { BatchJob j; j.keywords = QStringLiteral("Москва"); return j; }()},
        // Each value fits a dataset; together with the file's IPTC, no longer one segment.
        {"two values of 16,300 ж", {city},
         [&] { BatchJob j; j.ownTags = {{"IPTC:Caption-Abstract", "=", cyrillic}, {"IPTC:Headline", "=", cyrillic}};
               return j; }()},
        // The caption fits IPTC, but its EXIF copies need a second segment.
        {"caption ł and 12,700 x", {"-City=Köln", software}, [&] { BatchJob j; j.caption = longCaption; return j; }()},
        // The same without IPTC to convert: ExifTool refuses the file, and says so in our words.
        {"caption ł and 12,700 x, no IPTC", {software}, [&] { BatchJob j; j.caption = longCaption; return j; }()},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        recorder = {};
        const QString path = latin1Jpeg(dir, QStringLiteral("refused.jpg"), c.metadata);
        const QByteArray before = testsupport::contentOf(path);
        const QDateTime modified = modificationTime(path);
        app().theFiles = {path};
        c.job.overwrite = true;
        c.job.preserve = true;
        c.job.artist = QStringLiteral("Łukasz Żak");
        run(c.job);

        EXPECT_EQ(testsupport::contentOf(path), before);
        EXPECT_EQ(modificationTime(path), modified);
        ASSERT_TRUE(recorder.problems.isEmpty()) << recorder.problems.join("").toStdString();
        ASSERT_EQ(recorder.notes.size(), 2);
        EXPECT_EQ(recorder.notes[0], QStringList({kTooLong, "1 of 1: refused.jpg"}));
        EXPECT_EQ(recorder.notes[1].value(1), App::ltProcessedNone() + " 1 file(s) not written.");
        QFile::remove(path);
    }
}

TEST_F(BatchTest, ARunThatFailsAfterTheConversionPutsTheFileBack)
{
    for (const bool overwrite : {true, false}) {
        SCOPED_TRACE(overwrite ? "in place" : "without overwrite");
        recorder = {};
        const testsupport::TempDir folder;
        const QString path = latin1Jpeg(folder, QStringLiteral("latin.jpg"), {"-City=Köln", "-Keywords=Straße"});
        const QByteArray before = testsupport::contentOf(path);
        const QDateTime modified = modificationTime(path);
        app().pathToExiftool = writeFailingProxy(folder.file({}), path);
        ASSERT_FALSE(app().pathToExiftool.isEmpty());
        app().theFiles = {path};
        BatchJob job;
        job.overwrite = overwrite;
        job.artist = QStringLiteral("Łukasz Żak");
        run(job);

        EXPECT_EQ(testsupport::contentOf(path), before);
        EXPECT_EQ(modificationTime(path), modified);
        // Without "overwrite" the conversion put a new file under the name: the copy went into
        // that file, and ExifTool's backup of the file stays beside it.
        EXPECT_EQ(QFile::exists(path + "_original"), !overwrite);
        if (!overwrite) {
            EXPECT_EQ(testsupport::contentOf(path + "_original"), before);
        }
        ASSERT_EQ(recorder.notes.size(), 2);
        EXPECT_EQ(recorder.notes[0], QStringList({"Error: Error writing output file - " + path + "\n", "1 of 1: latin.jpg"}));
        EXPECT_EQ(recorder.notes[1].value(1), App::ltProcessedNone() + " 1 file(s) not written.");
        // The conversion ran and was undone.
        QFile log(batchLogPath());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        EXPECT_EQ(text.count(QRegularExpression("^shellCmd : .*-tagsFromFile @ -IPTC:all",
                                                QRegularExpression::MultilineOption)),
                  1);
        EXPECT_EQ(text.count("Shell error : 0"), 1);
        EXPECT_EQ(text.count("Shell error : 1"), 1);
    }
}

// The refusal of a JPEG whose IPTC would need a second segment says what Tarvelin refuses and
// why, and nothing about JPEG that plain ExifTool disproves: it writes the same file, 40 kB of
// Latin-1 keywords converted to 80 kB of UTF-8, as two APP13 segments, and reads every keyword
// back whole.
TEST_F(BatchTest, AJpegRefusedForItsSegmentsIsRefusedInWordsThatPlainExifToolBearsOut)
{
    QStringList keywords;
    for (int i = 0; i < 40; ++i)
        keywords << "-Keywords=" + QString::number(i) + QStringLiteral("é").repeated(1000);
    const QString path = latin1Jpeg(dir, QStringLiteral("keywords.jpg"), keywords);
    ASSERT_EQ(readJpegSegments(path).value_or(JpegSegments{}).iptc, 1);
    const QByteArray before = testsupport::contentOf(path);
    app().theFiles = {path};
    BatchJob job;
    job.overwrite = true;
    job.artist = QStringLiteral("Łukasz Żak");
    run(job);

    EXPECT_EQ(testsupport::contentOf(path), before);
    ASSERT_EQ(recorder.notes.size(), 2);
    EXPECT_EQ(recorder.notes[0], QStringList({kTooLong, "1 of 1: keywords.jpg"}));
    const QString words = App::ltErrorTooLongJpeg();
    EXPECT_FALSE(words.contains(QStringLiteral("which holds"))) << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("Tarvelin")) && words.contains(QStringLiteral("segments of 64 kB"))
                && words.contains(QStringLiteral("ExifTool can spread")))
        << words.toStdString();

    // Plain ExifTool, with the same two runs.
    const QString plain = dir.file(QStringLiteral("plain.jpg"));
    ASSERT_TRUE(testsupport::writeFile(plain, before));
    testsupport::exiftool(QStringList{"-m", "-q", "-q", "-overwrite_original"} + convertToUtf8IptcArguments()
                          + QStringList{"--", plain});
    testsupport::exiftool({"-m", "-q", "-q", "-overwrite_original", "-Artist=Łukasz Żak", "--", plain});
    EXPECT_EQ(readJpegSegments(plain).value_or(JpegSegments{}).iptc, 2);
    const QStringList read = testsupport::exiftool({"-s3", "-sep", "|", "-Keywords", "--", plain}).trimmed().split('|');
    ASSERT_EQ(read.size(), 40);
    EXPECT_EQ(read.last(), "39" + QStringLiteral("é").repeated(1000));
    EXPECT_EQ(tag(plain, "Artist"), QStringLiteral("Łukasz Żak"));
}
