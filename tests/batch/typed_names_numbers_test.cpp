// Free-tag names in ExifTool's own forms and lens numbers with a decimal comma, through whole
// batches with real ExifTool: written as plain ExifTool writes them, or named before any file.
#include "batch_fixture.h"

#include "batch/batch_run.h"
#include "batch/job_validation.h"

#include <QFile>
#include <algorithm>

namespace {

// Reads the batch log as UTF-8. A log that cannot be opened reads as an empty string, so a
// "contains" expectation on it fails while a "does not contain" one passes.
QString logText()
{
    QFile log(batchLogPath());
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

} // namespace

// Both language forms, Title-de and Description-x-default, and the AllDates shortcut must go into
// the ExifTool command for the JPEG and for the MP4 alike, and then read back from each file.
TEST_F(BatchTest, LanguageFormsAndShortcutsInTheGridReachAPhotoAndAVideo)
{
    QStringList files = jpegs({"photo.jpg"});
    const QString video = dir.file("clip.mp4");
    ASSERT_TRUE(testsupport::makeVideo(video));
    files << video;
    app().theFiles = files;
    BatchJob job;
    job.overwrite = true;
    job.ownTags = {{"AllDates", "=", "2024:05:01 10:00:00"},
                   {"XMP-dc:Title-de", "=", "Hafen"},
                   {"XMP-dc:Description-x-default", "=", "Bucht"}};
    run(job);

    ASSERT_TRUE(recorder.problems.isEmpty()) << recorder.problems.join("|").toStdString();
    const QStringList log = logText().split('\n');
    for (const QString &path : files) {
        SCOPED_TRACE(path.toStdString());
        // Finds this file's own command by its ending " -- " plus the path. An argument seen in
        // another file's run therefore does not count.
        const auto run = std::find_if(log.begin(), log.end(), [&](const QString &line) {
            return line.startsWith("shellCmd : ") && line.endsWith(" -- " + path);
        });
        ASSERT_NE(run, log.end());
        for (const char *argument : {"-AllDates=2024:05:01 10:00:00", "-XMP-dc:Title-de=Hafen",
                                     "-XMP-dc:Description-x-default=Bucht"})
            EXPECT_TRUE(run->contains(QString::fromUtf8(argument))) << argument;
        // The x-default row is read back under the plain Description key, and AllDates is read
        // back through CreateDate.
        const auto t = tags(path, {"CreateDate", "XMP-dc:Title-de", "XMP-dc:Description"});
        EXPECT_EQ(t["CreateDate"], "2024:05:01 10:00:00");
        EXPECT_EQ(t["Title-de"], "Hafen");
        EXPECT_EQ(t["Description"], "Bucht");
    }
    // DateTimeOriginal is checked on files[0], the JPEG, only.
    EXPECT_EQ(tag(files[0], "DateTimeOriginal"), "2024:05:01 10:00:00");
}

TEST_F(BatchTest, AMarkedRowWithAValueStopsTheBatchNamingRowNameAndValue)
{
    const QStringList files = jpegs({"a.jpg"});
    const QByteArray before = testsupport::contentOf(files[0]);
    BatchJob job;
    job.caption = "Harbour";
    // The empty second row still counts, so "? Titel" is row 3, and its "? " mark is left out of
    // the problem text. The marked "? Ratng" row, whose value is only a space, raises no problem.
    job.ownTags = {{"Rating", "=", "3"}, {"", "=", ""}, {"? Titel", "=", "Hafen"}, {"? Ratng", "=", " "}};
    run(job);

    ASSERT_EQ(recorder.problems.size(), 1);
    // The single problem line ends with a carriage return. The file is left byte for byte as it
    // was, and no note is recorded.
    EXPECT_EQ(recorder.problems[0], App::ltErrorTagRow().arg("3", "Titel = Hafen") + " : " + App::ltErrorTag() + "\r");
    EXPECT_EQ(testsupport::contentOf(files[0]), before);
    EXPECT_TRUE(recorder.notes.isEmpty());
}

TEST_F(BatchTest, ALanguageOnATagThatHoldsNoneIsRefusedByExifToolBeforeAnyFile)
{
    const QStringList files = jpegs({"a.jpg"});
    const QByteArray before = testsupport::contentOf(files[0]);
    BatchJob job;
    // LensInfo takes no language suffix. ExifTool's own refusal is the problem text, and the file
    // is never written.
    job.ownTags = {{"LensInfo-de", "=", "24-70mm f/2.8-4"}};
    run(job);

    ASSERT_EQ(recorder.problems.size(), 1);
    EXPECT_TRUE(recorder.problems[0].contains("does not support alternate languages")) << recorder.problems[0].toStdString();
    EXPECT_EQ(testsupport::contentOf(files[0]), before);
}

TEST(OwnTagValidation, MarkedRowsWithAValueAreNamedWithTheirReason)
{
    BatchJob job;
    // Row 2 is a known name but is marked, so it gets its own reason, and its value " 3 " is shown
    // trimmed. Row 4's value is only spaces, so it gets no line.
    job.ownTags = {{"? Titel", "=", "Hafen"},   {"? Rating", "+=", " 3 "}, {"?Bogus", "=", "two\nlines"},
                   {"? Titel", "=", "  "},      {"? FileName", "=", "x"}};
    BatchState s;
    // The known names are passed in lower case, yet "? Rating" and "? FileName" still match them.
    checkOwnTagNames(job, s, {"rating", "filename"}, {}, {});
    const QString row = App::ltErrorTagRow();
    // Problems are separated by carriage returns. "?Bogus", with no space after the mark, keeps it
    // in the text, and its two-line value is shown quoted as $'two\nlines'.
    EXPECT_EQ(s.problemText.split('\r', Qt::SkipEmptyParts),
              (QStringList{row.arg("1", "Titel = Hafen") + " : " + App::ltErrorTag(),
                           row.arg("2", "Rating += 3") + " : " + App::ltErrorTagMarked(),
                           row.arg("3", "?Bogus = $'two\\nlines'") + " : " + App::ltErrorTag(),
                           row.arg("5", "FileName = x") + " : " + App::ltErrorTagFile()}));
}

// The lens numbers as typed, through a batch: what the log holds and the file keeps, or the
// field named before any file.
TEST_F(BatchTest, LensNumbersTakeADecimalCommaOrAreRefusedByTheirCaption)
{
    struct Case {
        const char *focalMin, *focalMax, *apertureMin, *apertureMax;
        // An empty string means no -LensInfo argument may appear in the log at all.
        const char *logged;    // the LensInfo argument; empty: none
        const char *stored;    // the file's LensInfo afterwards
        // Called with an empty argument to get the caption that must open the problem line.
        QString (*refused)(const QString &);  // the field named; nullptr: written
    };
    // Traced through the cases: "24,5" is logged as 24.5, while "70,0" is logged as 70.0 but
    // stored as 70. With " 35 " and empty maxima, each minimum stands in for its maximum, giving
    // 35-35mm f/2-2, which is stored as "35mm f/2".
    const Case cases[] = {
        {"24,5", "70", "2,8", "4", "-LensInfo=24.5-70mm f/2.8-4", "24.5-70mm f/2.8-4", nullptr},
        {"24.5", "70,0", "2.8", "4", "-LensInfo=24.5-70.0mm f/2.8-4", "24.5-70mm f/2.8-4", nullptr},
        {" 35 ", "", "2", "", "-LensInfo=35-35mm f/2-2", "35mm f/2", nullptr},
        {"abc", "70", "2.8", "4", "", "", &App::ltTab3LensMinF},
        {"24,5,1", "70", "2.8", "4", "", "", &App::ltTab3LensMinF},
        {"24", "70mm", "2.8", "4", "", "", &App::ltTab3LensMaxF},
        {"24", "70", "2,8,1", "4", "", "", &App::ltTab3LensMaxA1},
        {"24", "70", "2.8", "f4", "", "", &App::ltTab3LensMaxA2},
        // Without a focal minimum no LensInfo is written, and the others are not judged.
        {"", "abc", "x", "", "", "", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.focalMin) + " " + c.focalMax + " " + c.apertureMin + " " + c.apertureMax);
        // Each case starts from a fresh recorder, a fresh JPEG and no log. Without this, an
        // earlier case's -LensInfo argument would satisfy this case's log check.
        recorder = BatchRecorder();
        const QStringList files = jpegs({"lens.jpg"});
        const QByteArray before = testsupport::contentOf(files[0]);
        QFile::remove(batchLogPath());
        BatchJob job;
        job.overwrite = true;
        job.caption = "Lens";
        job.focalMin = c.focalMin;
        job.focalMax = c.focalMax;
        job.apertureMin = c.apertureMin;
        job.apertureMax = c.apertureMax;
        run(job);

        if (c.refused) {
            ASSERT_EQ(recorder.problems.size(), 1);
            const QStringList lines = recorder.problems[0].split('\r', Qt::SkipEmptyParts);
            ASSERT_EQ(lines.size(), 1) << recorder.problems[0].toStdString();
            EXPECT_TRUE(lines[0].startsWith(c.refused(QString()) + " : ")) << lines[0].toStdString();
            EXPECT_TRUE(lines[0].endsWith(App::ltCheckLensNumber())) << lines[0].toStdString();
            EXPECT_EQ(testsupport::contentOf(files[0]), before);
            continue;
        }
        ASSERT_TRUE(recorder.problems.isEmpty()) << recorder.problems.join("|").toStdString();
        const QString log = logText();
        // An empty logged text is tested through its first character.
        if (*c.logged)
            EXPECT_TRUE(log.contains(QString::fromUtf8(c.logged))) << log.toStdString();
        else
            EXPECT_FALSE(log.contains("-LensInfo=")) << log.toStdString();
        EXPECT_EQ(tag(files[0], "LensInfo"), QString::fromUtf8(c.stored));
    }
}
