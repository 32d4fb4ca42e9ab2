// Every value a batch hands ExifTool is set once through ExifTool before any file is touched:
// one ExifTool would write into no tag stops the batch with ExifTool's reason; everything
// plain ExifTool writes is written as it writes it.

#include "platform/name_text.h"
#include "batch/value_check.h"
#include "batch_fixture.h"

#include <QDir>
#include <QFile>

namespace {

enum class Verdict { Written, Warned, Refused };

struct ValueCase {
    const char *name;
    const char *op;
    const char *value;
    Verdict verdict;
    const char *words = "";     // part of ExifTool's reason (refused) or warning (warned)
    bool changesEachRun = false;  // "now": plain ExifTool and the batch write different times
};

void PrintTo(const ValueCase &c, std::ostream *out) { *out << c.name << ' ' << c.op << ' ' << c.value; }

// The metadata of a file as ExifTool lists it, every tag of every group, the file system's
// own (dates, permissions) and the listing's own left out.
QJsonObject listing(const QString &path, const QString &without = {})
{
    QJsonObject all = QJsonDocument::fromJson(testsupport::exiftool({"-j", "-a", "-G1", "-n", "--", path}).toUtf8())
                          .array()
                          .at(0)
                          .toObject();
    for (const QString &key : all.keys())
        if (key.startsWith("System:") || key.startsWith("ExifTool:") || key == "SourceFile"
            || (!without.isEmpty() && key.endsWith(':' + without)))
            all.remove(key);
    return all;
}

class ValueCheckBatch : public BatchTest, public ::testing::WithParamInterface<ValueCase> {
protected:
    // A generated JPEG, a camera JPEG when the samples are there, and a video: each kind
    // holds other tags, and a video holds tags no photo has.
    QStringList makeFiles()
    {
        QStringList paths = jpegs({"made.jpg"});
        if (const QString samples = testsupport::samplesDir(); !samples.isEmpty()) {
            paths << dir.file("camera.jpg");
            EXPECT_TRUE(QFile::copy(samples + "/Canon.jpg", paths.last()));
        }
        paths << dir.file("clip.mp4");
        EXPECT_TRUE(testsupport::makeVideo(paths.last()));
        app().theFiles = paths;
        return paths;
    }
};

} // namespace

TEST_P(ValueCheckBatch, IsWrittenAsPlainExifToolWritesItOrStopsTheBatchNamed)
{
    const ValueCase c = GetParam();
    const QStringList files = makeFiles();
    QStringList plainCopies;
    QList<QByteArray> before;
    for (const QString &path : files) {
        before << testsupport::contentOf(path);
        plainCopies << dir.file("plain-" + QFileInfo(path).fileName());
        ASSERT_TRUE(QFile::copy(path, plainCopies.last()));
    }
    const QString argument = QStringLiteral("-%1%2%3").arg(c.name, c.op, c.value);
    testsupport::exiftool(QStringList{"-m", "-q", "-q", "-wm", "wcg", "-overwrite_original", argument, "--"}
                          << plainCopies);

    BatchJob job;
    job.overwrite = true;
    job.ownTags = {{c.name, c.op, c.value}};
    run(job);

    if (c.verdict == Verdict::Refused) {
        ASSERT_EQ(recorder.problems.size(), 1);
        const QString problem = recorder.problems.first();
        // One line, naming the tag and the value as the user typed it, with ExifTool's reason.
        EXPECT_EQ(problem.count('\r'), 1) << problem;
        EXPECT_FALSE(problem.contains('\n')) << problem;
        EXPECT_TRUE(problem.startsWith(QStringLiteral("%1 %2 %3 : ").arg(c.name, c.op, displayedName(c.value))))
            << problem;
        EXPECT_TRUE(problem.contains(c.words)) << problem;
        for (qsizetype i = 0; i < files.size(); ++i)
            EXPECT_EQ(testsupport::contentOf(files[i]), before[i]) << files[i];
        EXPECT_TRUE(recorder.notes.isEmpty());
        return;
    }
    EXPECT_TRUE(recorder.problems.isEmpty()) << recorder.problems.join('\n');
    for (qsizetype i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].toStdString());
        if (c.changesEachRun) {
            // The same tags, each with the same value but the one that holds the time.
            EXPECT_EQ(listing(files[i]).keys(), listing(plainCopies[i]).keys());
            EXPECT_EQ(listing(files[i], c.name), listing(plainCopies[i], c.name));
        } else {
            EXPECT_EQ(listing(files[i]), listing(plainCopies[i]));
        }
    }
    const QString after = recorder.afterBatch.join('\n');
    if (c.verdict == Verdict::Warned) {
        EXPECT_TRUE(after.startsWith(App::ltValueWarnedHead() + '\n')) << after;
        EXPECT_TRUE(after.contains(QStringLiteral("%1 %2 %3 : ").arg(c.name, c.op, c.value) + c.words)) << after;
    } else {
        EXPECT_FALSE(after.contains(App::ltValueWarnedHead())) << after;
    }
}

INSTANTIATE_TEST_SUITE_P(
    PlainExifToolTable, ValueCheckBatch,
    ::testing::Values(
        // Dates with a zone, with sub-seconds, "now", and shifts both ways.
        ValueCase{"DateTimeOriginal", "=", "2024:05:01 10:00:00+02:00", Verdict::Written},
        ValueCase{"SubSecDateTimeOriginal", "=", "2024:05:01 10:00:00.123+02:00", Verdict::Written},
        ValueCase{"DateTimeOriginal", "=", "2024:05:01 10:00:00.45", Verdict::Written},
        ValueCase{"DateTimeOriginal", "=", "now", Verdict::Written, "", true},
        ValueCase{"DateTimeOriginal", "+=", "0:0:1 2:00:00", Verdict::Written},
        ValueCase{"CreateDate", "-=", "1:30", Verdict::Written},
        // List values added and taken away.
        ValueCase{"Keywords", "+=", "sea", Verdict::Written},
        ValueCase{"Keywords", "-=", "sea", Verdict::Written},
        ValueCase{"XMP-dc:Subject", "+=", "sky", Verdict::Written},
        // Numbers in ExifTool's printed forms.
        ValueCase{"ExposureTime", "=", "1/250", Verdict::Written},
        ValueCase{"FNumber", "=", "2.8", Verdict::Written},
        ValueCase{"Orientation", "=", "Rotate 90 CW", Verdict::Written},
        // Tags only videos hold, tags only XMP holds.
        ValueCase{"Keys:Title", "=", "Clip", Verdict::Written},
        ValueCase{"Rotation", "=", "90", Verdict::Written},
        ValueCase{"XMP:Rating", "=", "5", Verdict::Written},
        // A warning, and the value written all the same.
        ValueCase{"XMP-iptcExt:LocationShown", "=", "{City=Paris", Verdict::Warned, "Missing closing brace"},
        // Values ExifTool writes into no tag.
        ValueCase{"DateTimeOriginal", "=", "01/05/2024 10:00", Verdict::Refused, "Invalid date/time"},
        ValueCase{"ISO", "=", "high", Verdict::Refused, "Not an integer for IFD0:ISO"},
        ValueCase{"XMP:Rating", "=", "five", Verdict::Refused, "Not a floating point number"},
        ValueCase{"Orientation", "=", "sideways", Verdict::Refused, "Can't convert IFD0:Orientation"},
        ValueCase{"GPSAltitude", "=", "abc", Verdict::Refused, "Error converting value"},
        ValueCase{"ExposureTime", "=", "fast", Verdict::Refused, "Not a floating point number"},
        ValueCase{"FNumber", "=", "f/2,8", Verdict::Refused, "Not a floating point number"},
        ValueCase{"IPTC:Urgency", "=", "12", Verdict::Refused, "Can't convert IPTC:Urgency"},
        ValueCase{"DateTimeOriginal", "+=", "garbage", Verdict::Refused, "Invalid shift string"},
        // A line break in the value: shown as \n, the whole problem still one line.
        ValueCase{"DateTimeOriginal", "+=", "garb\nage", Verdict::Refused, "Invalid shift string"}));

TEST_F(BatchTest, RefusedValuesStopTheBatchBeforeAnyFileOneLineEach)
{
    const QStringList files = jpegs({"a.jpg", "b.jpg"});
    QList<QByteArray> before;
    for (const QString &path : files)
        before << testsupport::contentOf(path);
    BatchJob job;
    job.caption = "Harbour";
    job.ownTags = {{"DateTimeOriginal", "=", "01/05/2024 10:00"},
                   {"Artist", "=", "Jane"},
                   {"ISO", "=", "high"}};
    run(job);

    ASSERT_EQ(recorder.problems.size(), 1);
    const QStringList lines = recorder.problems.first().split('\r', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << recorder.problems.first();
    EXPECT_TRUE(lines[0].startsWith("DateTimeOriginal = 01/05/2024 10:00 : ")) << lines[0];
    EXPECT_TRUE(lines[0].contains(App::ltCheckValue().arg("Invalid date/time"))) << lines[0];
    EXPECT_TRUE(lines[1].startsWith("ISO = high : ")) << lines[1];
    for (qsizetype i = 0; i < files.size(); ++i)
        EXPECT_EQ(testsupport::contentOf(files[i]), before[i]);
    EXPECT_TRUE(recorder.notes.isEmpty());
}

TEST_F(BatchTest, EveryValueOfTheFormReachesTheCheckOnce)
{
    BatchJob job;
    job.caption = "Harbour";
    job.keywords = "sea, sky";
    job.createDateTags = true;
    job.shift[ShiftDays] = "1";
    job.ownTags = {{"Rating", "=", "3"}, {"Rating", "=", "3"}};
    BatchState s;
    s.isStatic = 1;
    prepareJob(job, s);
    ASSERT_TRUE(s.problemText.isEmpty()) << s.problemText.toStdString();

    const QStringList values = batchValueArguments(job, s);
    EXPECT_EQ(QStringList(values).removeDuplicates(), 0);
    for (const char *expected : {"-caption-abstract=Harbour", "-keywords=sky", "-datetimeoriginal+=::01 00:00:00",
                                 "-MediaCreateDate+=::01 00:00:00", "-Rating=3"})
        EXPECT_TRUE(values.contains(expected)) << expected << '\n' << values.join('\n').toStdString();
    // Dates that differ from file to file, and the file's own name, are the runs' alone.
    BatchJob named = job;
    named.autoFillDocname = true;
    EXPECT_FALSE(batchValueArguments(named, s).join('\n').contains("-documentname="));
}

TEST(ValueCheckAnswer, EachValueGetsWhatStandsBetweenItsMarkersAndAnIncompleteAnswerJudgesNothing)
{
    const QString token = "ab12";
    auto marker = [&](int i) { return "Warning: Tag '" + valueMarker(token, i) + "' is not defined\n"; };
    // The second value's warning repeats a line break of the value; a marker of another
    // check in a value is no marker.
    const QString answer = marker(0) + marker(1)
        + "Warning: Invalid shift string (a\nb) for ExifIFD:DateTimeOriginal\nWarning: second\n" + marker(2)
        + "Warning: Tag '" + valueMarker("ffff", 3) + "'\n" + marker(3);
    EXPECT_EQ(warningsPerValue(answer, token, 3),
              std::optional<QStringList>({"", "Invalid shift string (a\nb) for ExifIFD:DateTimeOriginal; second",
                                          "Tag '" + valueMarker("ffff", 3) + "'"}));
    // ExifTool ended before the last value: no verdict at all.
    EXPECT_EQ(warningsPerValue(answer, token, 4), std::nullopt);

    auto listed = [&](int i) { return "Tag '" + valueMarker(token, i) + "' is not defined\n"; };
    const QString creation = listed(0) + "Writing XMP-exif:DateTimeOriginal if tag exists\n" + listed(1)
        + "Writing XMP-iptcExt:LocationShown\nMissing closing brace for structure\n" + listed(2)
        + "+Adding IPTC:Keywords\n" + listed(3);
    EXPECT_EQ(creationPerValue(creation, token, 3), std::optional<QList<bool>>({false, true, true}));
    // ExifTool's error line written into the middle of a line of its listing: nothing holds.
    const QString split = listed(0) + "Writing XMP-iptcExt:LocaError: File not found - /dev/null/no-file\ntionShown\n"
        + listed(1);
    EXPECT_EQ(creationPerValue(split, token, 1), std::nullopt);
}
