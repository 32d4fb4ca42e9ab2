// Whole batches with real ExifTool, read back from the files.
#include "batch_fixture.h"

#include "app/startup_steps.h"
#include "batch/batch_run.h"
#include "batch/file_outcomes.h"
#include "platform/test_seams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Six files named by testsupport::awkwardNames get every descriptive field in one batch. Each file
// is then read back with ExifTool and compared tag by tag.
TEST_F(BatchTest, DescriptiveTagsArriveExactlyWithAwkwardNamesAndValues)
{
    const QStringList files = jpegs(testsupport::awkwardNames());
    BatchJob job;
    job.overwrite = true;
    // The value mixes double and single quotes, backslashes (one of them trailing), a variable, a
    // command substitution, backticks and non-ASCII letters. Any quoting step between the job and
    // ExifTool would show up here as a changed value, or as a file named x appearing in the
    // folder.
    const QString value = QStringLiteral("a \"q\" \\ $HOME $(touch x) `id` 'single' Ærø\\");
    job.caption = value;
    job.artist = QStringLiteral("line one\nline two");
    job.copyright = QStringLiteral("\u00a9 2024 Jo");
    job.cameraMake = QStringLiteral("Maker");
    job.cameraModel = QStringLiteral("M1");
    job.lensModel = QStringLiteral("L 50");
    job.focalMin = QStringLiteral("24");
    job.focalMax = QStringLiteral("70");
    job.apertureMin = QStringLiteral("2.8");
    job.apertureMax = QStringLiteral("4");
    job.comment = value;
    // Each free tag is a tag name, an operator and a value; "=" sets the tag. Rating goes through
    // this list and not through a field of its own.
    job.ownTags = {{"XMP-dc:Source", "=", value}, {"Rating", "=", "3"}};
    run(job);

    // problems collects the messages of the checks made before any file is touched, so an empty
    // list means the job was accepted.
    ASSERT_TRUE(recorder.problems.isEmpty()) << recorder.problems.join("|").toStdString();
    // tagsOfAll returns one map per file in the order of files. That is why the size is checked
    // first and each map is found through indexOf.
    const auto all = tagsOfAll(files, {"Caption-Abstract", "XPTitle", "UserComment", "Source", "Rating", "Creator",
                                       "Copyright", "Model", "LensInfo", "Lens"});
    ASSERT_EQ(all.size(), files.size());
    for (const QString &path : files) {
        const auto &t = all.at(files.indexOf(path));
        EXPECT_EQ(t["Caption-Abstract"], value) << path;
        EXPECT_EQ(t["XPTitle"], value) << path;
        EXPECT_EQ(t["UserComment"], value) << path;
        EXPECT_EQ(t["Source"], value) << path;
        EXPECT_EQ(t["Rating"], "3") << path;
        EXPECT_EQ(t["Creator"], "line one\nline two") << path;
        EXPECT_EQ(t["Copyright"], "Copyright (c) 2024 Jo") << path;
        EXPECT_EQ(t["Model"], "M1") << path;
        // LensInfo is built from the four focal and aperture fields: 24, 70, 2.8 and 4 read back
        // as one range, "24-70mm f/2.8-4".
        EXPECT_EQ(t["LensInfo"], "24-70mm f/2.8-4") << path;
        // The read-back Lens tag is expected with a leading ", " before the model text.
        EXPECT_EQ(t["Lens"], ", L 50") << path;
    }
    // These checks show that none of the shell constructs ran: there is no x in the batch folder,
    // and no file named pwned there or in the current directory.
    EXPECT_FALSE(QFileInfo::exists(dir.file("x")));
    EXPECT_FALSE(QFileInfo::exists(dir.file("pwned")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("pwned")));

    // One notification per file, then the report; the list is reset.
    ASSERT_EQ(recorder.notes.size(), files.size() + 1);
    // Each note is a title and a detail. Index 2 is the note for the third file, counted from one
    // out of six.
    EXPECT_EQ(recorder.notes.at(2), (QStringList{"EXIF Data processed", "3 of 6: " + testsupport::awkwardNames().at(2)}));
    EXPECT_EQ(recorder.notes.last(), (QStringList{"Processing finished", "6 file(s) processed."}));
    // The progress display is opened once for the whole batch, not once per file.
    EXPECT_EQ(recorder.progressShown, 1);
    // A finished batch empties the selection in theFiles.
    EXPECT_TRUE(app().theFiles.isEmpty());

    // Four log lines per run; the command can be pasted into a shell.
    QFile log(batchLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly | QIODevice::Text));
    // (the artist's line break stays inside its quotes in the command line)
    const QString text = QString::fromUtf8(log.readAll());
    // Each file's command is logged on a shellCmd line that starts with the ExifTool path and the
    // fixed options. Six files give six such lines and six error-free results.
    EXPECT_EQ(text.count("\nshellCmd : " + app().pathToExiftool + " -m -q -q -wm wcg -overwrite_original_in_place "), 6);
    EXPECT_EQ(text.count("\nShell error : 0\nShell result : \n"), 6);
    // In the logged command the file path comes last, after " -- ".
    EXPECT_TRUE(text.contains(" -- " + dir.file("plain.jpg") + "\n"));
    // The log writes each single quote inside the value as '\'': close the quote, an escaped
    // quote, reopen. This is the POSIX shell form, so the line can be pasted as it is. The tag
    // name is logged in lower case.
    EXPECT_TRUE(text.contains(QString::fromUtf8(R"('-caption-abstract=a "q" \ $HOME $(touch x) `id` '\''single'\'' Ærø\')")));
}

// "sea; sky" is split at the semicolon and written as a list, which reads back joined with ", ".
TEST_F(BatchTest, KeywordsReplaceAppendAndRemove)
{
    const QString path = jpegs({"k.jpg"}).first();
    BatchJob job;
    job.overwrite = true;
    job.keywords = QStringLiteral("sea; sky");
    run(job);
    EXPECT_EQ(tag(path, "Keywords"), "sea, sky");

    // Each run empties theFiles, so the selection is set again before every later run.
    app().theFiles = {path};
    job.keywords = QStringLiteral("sun");
    // With keywordsAppend the new keyword is added to those the file already has. The XMP Subject
    // list gets the same entries.
    job.keywordsAppend = true;
    run(job);
    EXPECT_EQ(tag(path, "Keywords"), "sea, sky, sun");
    EXPECT_EQ(tag(path, "Subject"), "sea, sky, sun");

    app().theFiles = {path};
    job.keywords = QStringLiteral(" ; ");  // separators only: keeps what the file has
    run(job);
    EXPECT_EQ(tag(path, "Keywords"), "sea, sky, sun");

    // Free tags with each operator.
    app().theFiles = {path};
    job.keywords.clear();
    // "-=" removes one entry and "+=" adds one. The result is sorted before comparing because the
    // test does not rely on the order after a removal and an addition.
    job.ownTags = {{"Keywords", "-=", "sea"}, {"Keywords", "+=", "wind"}, {"XMP-dc:Rights", "=", "mine"}};
    run(job);
    QStringList kept = tag(path, "Keywords").split(", ");
    kept.sort();
    EXPECT_EQ(kept, (QStringList{"sky", "sun", "wind"}));
    EXPECT_EQ(tag(path, "Rights"), "mine");

    app().theFiles = {path};
    job.ownTags.clear();
    // removeKeywords clears both IPTC Keywords and XMP Subject. The tag helper returns an empty
    // string for a tag that is absent.
    job.removeKeywords = true;
    run(job);
    EXPECT_EQ(tag(path, "Keywords"), "");
    EXPECT_EQ(tag(path, "Subject"), "");
}

// Two positions, one north-east and one south-west, are read back with -n so the reference tags
// come back unconverted.
TEST_F(BatchTest, GpsPositionsWithEveryReference)
{
    struct Case {
        const char *lat, *lon, *alt;
        const char *exifLat, *exifLon, *altRef;
    };
    // "52,5" shows that a decimal comma is accepted like a point. A negative latitude or longitude
    // becomes S or W with a positive magnitude. A negative elevation gives altitude reference 1
    // and a positive one gives 0.
    const Case cases[] = {
        {"52,5", "13.25", "-12", "52.5 N", "13.25 E", "1"},
        {"-33.5", "-70.25", "12", "33.5 S", "70.25 W", "0"},
    };
    for (const Case &c : cases) {
        const QString path = jpegs({"g.jpg"}).first();
        BatchJob job;
        job.overwrite = true;
        job.latitude = c.lat;
        job.longitude = c.lon;
        job.elevation = c.alt;
        run(job);
        const QString read = testsupport::exiftool({"-n", "-s3", "-GPS:GPSLatitude", "-GPS:GPSLatitudeRef",
                                                    "-GPS:GPSLongitude", "-GPS:GPSLongitudeRef", "-GPS:GPSAltitudeRef",
                                                    "-XMP:GPSAltitudeRef", "--", path});
        // The output lines are joined with spaces: latitude and its reference, longitude and its
        // reference, then the altitude reference twice, once from GPS and once from XMP, and both
        // must match.
        EXPECT_EQ(read.split('\n').join(' '), QStringLiteral("%1 %2 %3 %3").arg(c.exifLat, c.exifLon, c.altRef)) << c.lat;
    }
}

TEST_F(BatchTest, VideoGetsQuickTimeDatesAndCoordinates)
{
    // The $(x) in the movie's name checks again that no shell expands the path.
    const QString path = dir.file("clip $(x).mov");
    ASSERT_TRUE(testsupport::makeVideo(path));
    app().theFiles = {path};
    BatchJob job;
    job.overwrite = true;
    job.createDateTags = true;
    job.latitude = QStringLiteral("1.5");
    job.longitude = QStringLiteral("-2.5");
    // 29 February is a valid day because 2020 is a leap year. The minute and second are left blank
    // and read back as zero.
    job.setTo[SetYear] = "2020";
    job.setTo[SetMonth] = "2";
    job.setTo[SetDay] = "29";
    job.setTo[SetHour] = "23";
    // isStatic is set to 0 before runs that set dates; the fixed-shift test below reads it back
    // after a run as the shift in seconds.
    app().isStatic = 0;
    run(job);
    const auto t = tags(path, {"QuickTime:CreateDate", "MediaModifyDate", "Keys:GPSCoordinates"}, true);
    EXPECT_EQ(t["CreateDate"], "2020:02:29 23:00:00");
    EXPECT_EQ(t["MediaModifyDate"], "2020:02:29 23:00:00");
    // No elevation is given, so GPSCoordinates holds only the latitude and longitude, separated by
    // a space.
    EXPECT_EQ(t["GPSCoordinates"], "1.5 -2.5");
}

// setTo gives the first file's date and shift gives the step from each file to the next.
TEST_F(BatchTest, SetDatesIntervalsAndSequenceNumbers)
{
    const QStringList files = jpegs({"1.jpg", "2.jpg", "3.jpg"});
    app().theFiles.insert(1, dir.file("missing.jpg"));  // skipped, and counts nothing
    app().isStatic = 0;
    BatchJob job;
    job.overwrite = true;
    job.createDateTags = true;
    job.setTo[SetYear] = "2021";
    job.setTo[SetMonth] = "7";
    job.setTo[SetDay] = "4";
    job.setTo[SetHour] = "23";
    job.setTo[SetMinute] = "59";
    job.setTo[SetSubSecond] = "5";
    job.shift[ShiftMinutes] = "1";
    job.shift[ShiftSubSeconds] = "2";
    run(job);
    // The run writes "0" into the blank second field of the job itself, so it changes the job it
    // is given.
    EXPECT_EQ(job.setTo[SetSecond], "0");
    // The start is 23:59:00 with a one-minute step. The second real file crosses midnight to 5
    // July 00:00:00 and the third gets 00:01:00. The missing file takes no step.
    const QStringList expected{"2021:07:04 23:59:00", "2021:07:05 00:00:00", "2021:07:05 00:01:00"};
    for (int i = 0; i < 3; ++i) {
        const auto t = tags(files[i], {"DateTimeOriginal", "CreateDate", "SequenceNumber", "SubSecTimeOriginal",
                                       "TimeCreated"});
        EXPECT_EQ(t["DateTimeOriginal"], expected[i]) << i;
        EXPECT_EQ(t["CreateDate"], expected[i]) << i;
        // The sub-second starts at 5 and steps by 2, giving 5, 7 and 9. SequenceNumber follows the
        // same values.
        EXPECT_EQ(t["SequenceNumber"], QString::number(5 + 2 * i)) << i;
        EXPECT_EQ(t["SubSecTimeOriginal"], QString::number(5 + 2 * i)) << i;
        // TimeCreated is the time part of the date, taken from character 11 on, with a "+00:00"
        // offset.
        EXPECT_EQ(t["TimeCreated"], expected[i].mid(11) + "+00:00") << i;
    }
    // The report counts written files and the one unwritten (missing) file separately.
    EXPECT_EQ(recorder.notes.last(), (QStringList{"Processing finished", "3 file(s) processed. 1 file(s) not written."}));
}

TEST_F(BatchTest, IntervalAcrossDaylightSavingChange)
{
    // TimeZoneScope sets the process time zone for this scope, so the interval arithmetic follows
    // Berlin's rules on the night summer time ended.
    const testsupport::TimeZoneScope berlin("Europe/Berlin");
    const QStringList files = jpegs({"a.jpg", "b.jpg"});
    app().isStatic = 0;
    BatchJob job;
    job.overwrite = true;
    job.setTo[SetYear] = "2021";
    job.setTo[SetMonth] = "10";
    job.setTo[SetDay] = "31";
    job.setTo[SetHour] = "1";
    job.setTo[SetMinute] = "30";
    job.shift[ShiftHours] = "1";
    run(job);
    EXPECT_EQ(tag(files[0], "DateTimeOriginal"), "2021:10:31 01:30:00");
    // An hour later by the clock on the wall is still 02:30 (summer time ends at 03:00).
    EXPECT_EQ(tag(files[1], "DateTimeOriginal"), "2021:10:31 02:30:00");
}

TEST_F(BatchTest, FixedShiftsForwardAndBackward)
{
    const QStringList files = jpegs({"f.jpg", "b.jpg"});
    // Both files first get the same DateTimeOriginal directly from ExifTool. A shift with no set
    // date then moves the date each file already has.
    testsupport::exiftool({"-overwrite_original", "-DateTimeOriginal=2021:07:04 05:06:07", "--", files[0]});
    testsupport::exiftool({"-overwrite_original", "-DateTimeOriginal=2021:07:04 05:06:07", "--", files[1]});
    BatchJob job;
    job.overwrite = true;
    job.shift[ShiftDays] = "12";
    job.shift[ShiftHours] = "-2";
    app().theFiles = {files[0]};
    run(job);
    // The minus on the hours does not turn them backward here. Twelve days and "-2" hours is
    // 12*86400 + 7200 = 1044000 seconds forward, which isStatic holds after the run. 4 July
    // 05:06:07 moved by 12 days and 2 hours gives 16 July 07:06:07.
    EXPECT_EQ(app().isStatic, 12 * 86400 + 7200);
    EXPECT_EQ(tag(files[0], "DateTimeOriginal"), "2021:07:16 07:06:07");

    app().isStatic = 1;
    app().theFiles = {files[1]};
    BatchJob back;
    back.overwrite = true;
    back.shift[ShiftDays] = "-1";
    back.shift[ShiftHours] = "-2";
    back.shift[ShiftSeconds] = "-3";
    run(back);
    // The second job moves the date back 1 day, 2 hours and 3 seconds: from 4 July 05:06:07 to 3
    // July 03:06:04. Afterwards the job's hours field reads "2", without its sign.
    EXPECT_EQ(back.shift[ShiftHours], "2");
    EXPECT_EQ(tag(files[1], "DateTimeOriginal"), "2021:07:03 03:06:04");
}

TEST_F(BatchTest, AutoFillAndBothRemovalModes)
{
    const QStringList files = jpegs({"Bücher $(x).jpg"});
    BatchJob job;
    job.overwrite = true;
    // With both auto-fill flags set, DocumentName is taken from the full file name and ObjectName
    // from the name without its extension. The typed docname is not used.
    job.autoFillDocname = true;
    job.autoFillCaption = true;
    job.docname = QStringLiteral("ignored");
    run(job);
    EXPECT_EQ(tag(files[0], "DocumentName"), "Bücher $(x).jpg");
    EXPECT_EQ(tag(files[0], "ObjectName"), "Bücher $(x)");

    for (int mode : {1, 2}) {
        app().theFiles = files;
        // Before each removal mode the file gets Artist, XMP Title and IPTC Keywords, so there is
        // something to remove.
        testsupport::exiftool({"-overwrite_original", "-Artist=A", "-XMP:Title=T", "-IPTC:Keywords=K", "--", files[0]});
        BatchJob removal;
        removal.overwrite = true;
        removal.removeData = mode;
        // The caption shows that a removal mode writes none of the other fields.
        removal.caption = QStringLiteral("not written");
        removal.rename = true;  // the pattern is not checked in a removal mode
        run(removal);
        EXPECT_TRUE(recorder.problems.isEmpty());
        const auto t = tags(files[0], {"Artist", "Title", "Keywords", "Caption-Abstract"});
        // Absent tags give no entries; the map may hold SourceFile alone. An empty or
        // SourceFile-only map therefore means all four tags are gone.
        EXPECT_TRUE(t.isEmpty() || (t.size() == 1 && t.contains("SourceFile"))) << mode;
    }
}

TEST_F(BatchTest, ValidationStopsBeforeAnyFileAndKeepsTheLog)
{
    const QStringList files = jpegs({"v.jpg"});
    {
        // The log is given earlier content so the test can see that a refused batch leaves it
        // untouched.
        QFile log(batchLogPath());
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write("earlier batch\n");
    }
    app().isStatic = 0;
    // Every checked field is invalid: 31 April, hour 24, a 75-minute shift, a rename whose docname
    // "ab" is refused, and a free tag name that contains a semicolon.
    BatchJob job;
    job.caption = QStringLiteral("never written");
    job.setTo[SetYear] = "2024";
    job.setTo[SetMonth] = "4";
    job.setTo[SetDay] = "31";
    job.setTo[SetHour] = "24";
    job.shift[ShiftMinutes] = "75";
    job.rename = true;
    job.docname = QStringLiteral("ab");
    job.ownTags = {{"Bad;Name", "=", "x"}};
    run(job);
    ASSERT_EQ(recorder.problems.size(), 1);
    // All the problems arrive as one message whose lines are separated by '\r'; this job yields
    // five of them.
    EXPECT_EQ(recorder.problems.first().count('\r'), 5) << recorder.problems.first().toStdString();
    EXPECT_TRUE(recorder.notes.isEmpty());
    EXPECT_EQ(tag(files[0], "Caption-Abstract"), "");
    // Unlike a finished batch, a refused one keeps the selection in theFiles.
    EXPECT_EQ(app().theFiles, files);
    QFile log(batchLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), QByteArray("earlier batch\n"));
}

TEST_F(BatchTest, NothingToWriteAndFailedRuns)
{
    const QStringList files = jpegs({"n.jpg"});
    BatchJob job;
    // A job with no field set writes nothing. The report says no files were processed and the log
    // stays empty.
    run(job);
    EXPECT_EQ(recorder.notes, (QList<QStringList>{{"Processing finished", "No files processed."}}));
    QFile log(batchLogPath());
    EXPECT_EQ(QFileInfo(log).size(), 0);

    // A file ExifTool cannot write: the failure is the headline, the file's position the detail.
    const QString notImage = dir.file("text.jpg");
    QFile f(notImage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not an image");
    f.close();
    app().theFiles = {notImage};
    recorder.notes.clear();
    job.caption = QStringLiteral("x");
    run(job);
    ASSERT_EQ(recorder.notes.size(), 2);
    // The headline is ExifTool's own message and is checked only for being present. The detail
    // gives the file's position and name.
    EXPECT_FALSE(recorder.notes.at(0).at(0).isEmpty());
    EXPECT_EQ(recorder.notes.at(0).at(1), QStringLiteral("1 of 1: text.jpg"));
    EXPECT_EQ(recorder.notes.at(1), (QStringList{"Processing finished", "No files processed. 1 file(s) not written."}));

    // A program that fails without a word still names its exit code, and that it wrote nothing.
    app().pathToExiftool = QStandardPaths::findExecutable(QStringLiteral("false"));
    app().theFiles = files;
    recorder.notes.clear();
    run(job);
    // It tells no version, so its commands run on their own: its exit code is all it says.
    EXPECT_TRUE(recorder.notes.at(0).at(0).startsWith(
        errorHeadline(App::ltErrorSilent().arg(QStringLiteral("1"), App::ltErrorSilentUnwritten()))))
        << recorder.notes.at(0).at(0).toStdString();
}

TEST_F(BatchTest, ALogThatIsNoRegularFileIsReportedOnceAndTheBatchGoesOn)
{
    const QString logPath = batchLogPath();
    const QByteArray encoded = QFile::encodeName(logPath);
    // Each case has a label, a step that creates something at the log path, and the reason
    // expected after the path in the note.
    const struct {
        const char *what;
        std::function<void()> make;
        const char *reason;
    } cases[] = {
        {"a pipe nobody reads", [&] { ASSERT_EQ(::mkfifo(encoded.constData(), 0600), 0); }, "not a regular file"},
        // (opened for reading below: the open succeeds, the kind is refused)
        {"a pipe somebody reads", [&] { ASSERT_EQ(::mkfifo(encoded.constData(), 0600), 0); }, "not a regular file"},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkdir(logPath)); }, "Is a directory"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Whatever the last case left is removed first, a file or pipe with remove and a folder
        // with rmdir, so that mkfifo and mkdir find the path free.
        QFile::remove(logPath);
        QDir().rmdir(logPath);
        c.make();
        // In the "somebody reads" case a reader opens the pipe non-blocking before the run. An
        // open for writing then has a reader, so the refusal must come from the check of the
        // file's kind.
        const int reader = QByteArray(c.what).contains("somebody")
            ? ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        const QStringList files = jpegs({"a.jpg", "b.jpg"});
        recorder.notes.clear();
        BatchJob job;
        job.caption = QStringLiteral("written all the same");
        run(job);

        EXPECT_TRUE(recorder.problems.isEmpty());
        // There are four notes: the log failure first, then one note per file, then the report.
        ASSERT_EQ(recorder.notes.size(), 4);
        EXPECT_EQ(recorder.notes.at(0), (QStringList{"Error: trv.log", logPath + ": " + c.reason}));
        EXPECT_EQ(recorder.notes.at(2), (QStringList{"EXIF Data processed", "2 of 2: b.jpg"}));
        EXPECT_EQ(recorder.notes.at(3), (QStringList{"Processing finished", "2 file(s) processed."}));
        const auto written = tagsOfAll(files, {"Caption-Abstract"});
        ASSERT_EQ(written.size(), files.size());
        for (const auto &file : written)
            EXPECT_EQ(file.value("Caption-Abstract"), job.caption);
        if (reader >= 0) {
            char byte = 0;
            // A read of 0 or -1 on the non-blocking pipe shows that no byte arrived.
            EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing reaches the pipe";
            ::close(reader);
        }
    }
    // The log path is cleared so later tests find it free.
    QFile::remove(logPath);
    QDir().rmdir(logPath);
}

// A soft file-size limit for the test process and the programs it starts, lifted again at
// the end of the scope.
class FileSizeLimit {
public:
    // The old limits are saved, and only the soft limit is changed. set() reports whether
    // setrlimit accepted the new value; a soft limit above the hard limit is refused.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        struct rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // The saved limits, soft and hard, are restored when the scope ends.
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_old); }
    bool set() const { return m_set; }

private:
    struct rlimit m_old {};
    bool m_set = false;
};

TEST_F(BatchTest, UnderAFileSizeLimitWritesFailWithErrorsInsteadOfEndingTheProgram)
{
    // As the application does at start.
    prepareProcess();
    // At 16 KiB, the log of 30 commands with 300-character captions outgrows the limit part-way,
    // and the noise image saved at quality 100 is larger than it.
    constexpr rlim_t kLimit = 16 * 1024;

    // The preference file: the write fails, is reported, and the old file stays.
    ASSERT_TRUE(app().Preferences(QStringLiteral("S")));
    const QString prefs = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/trv-prefs.ini";
    QFile before(prefs);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray stored = before.readAll();
    before.close();
    // The stored file is over 64 bytes, so a 64-byte limit must cut its write short.
    ASSERT_GT(stored.size(), 64);
    // One scripted answer is given for the message the failed save shows, so the test never waits
    // for input.
    seams::scriptMessageAnswers({1});
    {
        const FileSizeLimit limit(64);
        ASSERT_TRUE(limit.set());
        // The limited save returns false and shows exactly one message. The file then still holds
        // the earlier bytes.
        EXPECT_FALSE(app().Preferences(QStringLiteral("S")));
    }
    EXPECT_EQ(seams::messagesShown().size(), 1);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    EXPECT_EQ(before.readAll(), stored);

    // A batch of 30 files whose log reaches the limit part-way, and one file larger than the
    // limit: the log's failure is reported once and every other file is written; ExifTool
    // reports its own failure for the large file, which stays as it was.
    QStringList names;
    for (int i = 0; i < 30; ++i)
        names << QStringLiteral("f%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
    const QStringList files = jpegs(names);
    const QString large = dir.file("large.jpg");
    // Random pixels compress poorly, which keeps the JPEG above kLimit; the assert below checks
    // this.
    QImage noise(160, 160, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, QRandomGenerator::global()->generate());
    ASSERT_TRUE(noise.save(large, "JPEG", 100));
    ASSERT_GT(QFileInfo(large).size(), qint64(kLimit));
    const auto contents = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray largeBefore = contents(large);
    // Inserting the large file at index 15 numbers it 16 of 31 in the notes.
    app().theFiles.insert(15, large);

    BatchJob job;
    job.overwrite = true;
    job.caption = QString(300, QLatin1Char('c'));  // a long command line per file
    {
        // The limit covers this process and the ExifTool runs it starts during the scope. The
        // destructor lifts it before the files are read back.
        const FileSizeLimit limit(kLimit);
        run(job);
    }

    const auto isLogFailure = [](const QStringList &note) { return note.at(0) == "Error: trv.log"; };
    // The log failure is reported once, even though every later log write also fails.
    ASSERT_EQ(std::count_if(recorder.notes.begin(), recorder.notes.end(), isLogFailure), 1);
    const QStringList logFailure = *std::find_if(recorder.notes.begin(), recorder.notes.end(), isLogFailure);
    EXPECT_EQ(logFailure.at(1), batchLogPath() + ": File too large");
    // The log ends at or under the limit but past half of it, which shows it grew until the limit
    // stopped it.
    EXPECT_LE(QFileInfo(batchLogPath()).size(), qint64(kLimit));
    EXPECT_GT(QFileInfo(batchLogPath()).size(), qint64(kLimit) / 2);

    const auto largeNote = std::find_if(recorder.notes.begin(), recorder.notes.end(),
                                        [](const QStringList &note) { return note.at(1) == "16 of 31: large.jpg"; });
    ASSERT_NE(largeNote, recorder.notes.end());
    EXPECT_TRUE(largeNote->at(0).contains("Error writing")) << largeNote->at(0).toStdString();
    // The large file must be unchanged byte for byte.
    EXPECT_EQ(contents(large), largeBefore);
    EXPECT_EQ(recorder.notes.last(),
              (QStringList{"Processing finished", "30 file(s) processed. 1 file(s) not written."}));
    const auto written = tagsOfAll(files, {"Caption-Abstract"});
    ASSERT_EQ(written.size(), files.size());
    for (int i = 0; i < files.size(); ++i)
        EXPECT_EQ(written.at(i).value("Caption-Abstract"), job.caption) << i;
    // No file matching *_exiftool_tmp is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList({"*_exiftool_tmp"}, QDir::Files), QStringList());
}
