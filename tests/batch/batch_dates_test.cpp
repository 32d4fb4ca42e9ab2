// Whole batches that take each file's date from a source, rename files and set file dates.
#include "batch_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

void setModified(const QString &path, const QDateTime &when)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// A copy, at `path`, of a JPEG whose DateTimeOriginal is 2021:06:15 14:03:27 and whose XMP
// description has 9 MB, which ExifTool keeps as extended XMP: its whole tag listing runs over
// the output limit. ExifTool writes the original once per test program.
bool copyLargeDescriptionJpeg(const QString &path)
{
    static testsupport::TempDir dir;
    static const QString original = [] {
        const QString jpeg = dir.file(QStringLiteral("large description.jpg"));
        const QString text = dir.file(QStringLiteral("description.txt"));
        if (!testsupport::makeJpeg(jpeg) || !testsupport::writeFile(text, QByteArray(9'000'000, 'x')))
            return QString();
        testsupport::exiftool({"-q", "-overwrite_original", "-DateTimeOriginal=2021:06:15 14:03:27",
                               "-XMP-dc:Description<=" + text, "--", jpeg});
        return QFileInfo(jpeg).size() > 9'000'000 ? jpeg : QString();
    }();
    return !original.isEmpty() && QFile::copy(original, path);
}

// The three passes that read a file's dates: renaming by date and file dates, or pass 1 with
// the date of `tag` (written to the creation-date tags as well).
BatchJob renameByDateWithFileDates()
{
    BatchJob job;
    job.rename = true;
    job.docname = QStringLiteral("%d_%n");
    job.modifyDateFile = true;
    return job;
}
BatchJob dateFromTag(const QString &tag)
{
    BatchJob job;
    job.overwrite = true;
    job.useDate = 5;
    job.exifDateField = tag;
    job.createDateTags = true;
    return job;
}


} // namespace

TEST_F(BatchTest, DatesFromTheFileSystemAndFromNames)
{
    // Source 2: the modification date; source 3: the file name; source 4: a folder name.
    QDir(dir.path()).mkpath("2019-07-04 Party");
    const QString modified = jpegs({"m.jpg"}).first();
    setModified(modified, QDateTime(QDate(2021, 4, 15), QTime(14, 22, 7)));
    BatchJob job;
    job.overwrite = true;
    job.useDate = 2;
    run(job);
    EXPECT_EQ(tag(modified, "DateTimeOriginal"), "2021:04:15 14:22:07");

    // Source 1: the creation (birth) time where the file system keeps one, otherwise no date.
    const QString created = jpegs({"c.jpg"}).first();
    const QDateTime birth = QFileInfo(created).birthTime();
    BatchJob byCreation;
    byCreation.overwrite = true;
    byCreation.useDate = 1;
    byCreation.caption = QStringLiteral("c");
    run(byCreation);
    EXPECT_EQ(tag(created, "DateTimeOriginal"),
              birth.isValid() ? birth.toLocalTime().toString("yyyy:MM:dd HH:mm:ss") : QString());

    const QStringList named = jpegs({"20210415_142207123 'x'.jpg", "IMG_20210416.jpg", "IMG_20211316.jpg"});
    BatchJob byName;
    byName.overwrite = true;
    byName.useDate = 3;
    byName.filenamePattern = QStringLiteral("%Y%m%d%h%i%s%x");
    byName.setTo[SetHour] = "9";
    run(byName);
    ASSERT_TRUE(recorder.problems.isEmpty()) << recorder.problems.join("|").toStdString();
    EXPECT_EQ(tag(named[0], "DateTimeOriginal"), "2021:04:15 14:22:07");
    EXPECT_EQ(tag(named[1], "DateTimeOriginal"), "2021:04:16 09:00:00");
    EXPECT_EQ(tag(named[2], "DateTimeOriginal"), "");  // month 13: no date rather than a wrong one

    const QString inFolder = dir.file("2019-07-04 Party/img.jpg");
    ASSERT_TRUE(testsupport::makeJpeg(inFolder));
    const QString nowhere = jpegs({"n.jpg"}).first();
    app().theFiles = {inFolder, nowhere};
    BatchJob byFolder;
    byFolder.overwrite = true;
    byFolder.useDate = 4;
    byFolder.filenamePattern = QStringLiteral("%Y-%m-%d");
    byFolder.caption = QStringLiteral("c");
    run(byFolder);
    EXPECT_EQ(tag(inFolder, "DateTimeOriginal"), "2019:07:04 00:00:00");
    EXPECT_EQ(tag(nowhere, "DateTimeOriginal"), "");
    EXPECT_EQ(tag(nowhere, "ImageDescription"), "c");
}

TEST_F(BatchTest, DatesDescriptionsAndPositionsFromSideFiles)
{
    const QStringList files = jpegs({"a \"1\".jpg", "b.jpg", "c.jpg"});
    ASSERT_TRUE(testsupport::writeFile(files[0] + ".json", R"json({"description": "Beach $(x)", "photoTakenTime": {"timestamp": "1625375167"},
        "geoDataExif": {"latitude": -33.5, "longitude": 151.25, "altitude": -2}})json"));
    ASSERT_TRUE(testsupport::writeFile(dir.file("c.json"), "{broken"));
    BatchJob job;
    job.overwrite = true;
    job.useDate = 6;
    job.artist = QStringLiteral("Form");
    run(job);
    const auto a = tags(files[0], {"DateTimeOriginal", "ImageDescription", "GPSLatitude", "GPSAltitudeRef", "Artist"}, true);
    EXPECT_EQ(a["DateTimeOriginal"], "2021:07:04 05:06:07");
    EXPECT_EQ(a["ImageDescription"], "Beach $(x)");
    EXPECT_EQ(a["GPSLatitude"], "-33.5");  // south
    EXPECT_EQ(a["GPSAltitudeRef"], "1");
    const auto b = tags(files[1], {"DateTimeOriginal", "ImageDescription", "GPSLatitude", "Artist"});
    EXPECT_EQ(b.value("DateTimeOriginal"), "");
    EXPECT_EQ(b.value("ImageDescription"), "");
    EXPECT_EQ(b.value("GPSLatitude"), "");
    EXPECT_EQ(b.value("Artist"), "Form");
    // The broken side file is reported once, and its media file is left untouched.
    EXPECT_EQ(tag(files[2], "Artist"), "");
    int aboutC = 0;
    bool reported = false;
    for (const QStringList &n : recorder.notes) {
        aboutC += n.value(1).startsWith("3 of 3: c.jpg");
        reported = reported || (n.at(0).contains("c.json") && n.at(1).startsWith("3 of 3: c.jpg"));
    }
    EXPECT_TRUE(reported);
    EXPECT_EQ(aboutC, 1);
}

TEST_F(BatchTest, DateFromAnotherTag)
{
    const QStringList files = jpegs({"t1.jpg", "t2.jpg"});
    testsupport::exiftool({"-overwrite_original", "-CreateDate=2018:01:02 03:04:05", "--", files[0]});
    BatchJob job;
    job.overwrite = true;
    job.useDate = 5;
    job.exifDateField = QStringLiteral("CreateDate");
    run(job);
    EXPECT_EQ(tag(files[0], "DateTimeOriginal"), "2018:01:02 03:04:05");
    EXPECT_EQ(tag(files[1], "DateTimeOriginal"), "");
}

TEST_F(BatchTest, RenameWithPlaceholdersAndCollisions)
{
    const QStringList files = jpegs({"IMG_1234.JPG", "Bücher $(x).jpg", "nodate.jpg"});
    for (int i = 0; i < 2; ++i)
        testsupport::exiftool({"-overwrite_original", "-DateTimeOriginal=2019:05:12 14:33:10", "-SequenceNumber=7", "--",
                               files[i]});
    BatchJob job;
    job.rename = true;
    job.docname = QStringLiteral("%d-%-t_%.s %x %n");
    run(job);
    EXPECT_TRUE(QFileInfo::exists(dir.file("20190512-14-33_14.33.10 007 IMG_1234.JPG")));
    EXPECT_TRUE(QFileInfo::exists(dir.file("20190512-14-33_14.33.10 007 Bücher $(x).jpg")));
    EXPECT_TRUE(QFileInfo::exists(files[2]));
    ASSERT_EQ(recorder.notes.size(), 4);
    EXPECT_EQ(recorder.notes[0], (QStringList{"File renamed", "1 of 3: IMG_1234 -> 20190512-14-33_14.33.10 007 IMG_1234.JPG"}));
    EXPECT_EQ(recorder.notes[2].at(0), QStringLiteral("File not renamed"));
    EXPECT_TRUE(recorder.notes[2].at(1).endsWith("\nError 2=No valid dates found in EXIF data."));
    EXPECT_EQ(recorder.notes[3], (QStringList{"Processing finished", "3 file(s) processed. 1 file(s) not renamed."}));

    // The same wanted name for two files: the second is numbered, nothing is overwritten.
    const QStringList twins = jpegs({"x.jpg", "y.jpg"});
    for (const QString &f : twins)
        testsupport::exiftool({"-overwrite_original", "-DateTimeOriginal=2020:01:01 10:00:00", "--", f});
    job.docname = QStringLiteral("%-d");
    run(job);
    EXPECT_TRUE(QFileInfo::exists(dir.file("2020-01-01.jpg")));
    EXPECT_TRUE(QFileInfo::exists(dir.file("2020-01-01 1.jpg")));
}

TEST_F(BatchTest, FileDatesFollowTheMetadataWithTheShiftAppliedOnce)
{
    const QStringList files = jpegs({"d 1.jpg", "old.jpg", "created only.jpg"});
    testsupport::exiftool({"-overwrite_original", "-CreateDate=2021:01:01 10:00:00", "--", files[2]});
    testsupport::exiftool({"-overwrite_original", "-DateTimeOriginal=2021:07:04 05:06:07", "--", files[0]});
    testsupport::exiftool({"-overwrite_original", "-DateTimeOriginal=1969:12:31 22:00:00", "--", files[1]});
    BatchJob job;
    job.overwrite = true;
    job.modifyDateFile = true;
    job.shift[ShiftHours] = "1";
    run(job);
    // Pass 1 moved the tag by one hour; the file date follows it, and is not moved again.
    EXPECT_EQ(tag(files[0], "DateTimeOriginal"), "2021:07:04 06:06:07");
    EXPECT_EQ(QFileInfo(files[0]).lastModified(), QDateTime(QDate(2021, 7, 4), QTime(6, 6, 7)));
    // A date before 1970 (after the shift) is no file date: the file keeps the time of its writing.
    EXPECT_GT(QFileInfo(files[1]).lastModified(), QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
    // Only the creation tag, which pass 1 left alone (the box for it is off): moved here, once.
    EXPECT_EQ(tag(files[2], "CreateDate"), "2021:01:01 10:00:00");
    EXPECT_EQ(QFileInfo(files[2]).lastModified(), QDateTime(QDate(2021, 1, 1), QTime(11, 0, 0)));
    EXPECT_TRUE(recorder.notes.contains(QStringList{"File dates updated", "1 of 3: d 1.jpg"}));
}

// Renaming by date and file dates read the date tags alone: a large tag of another kind,
// which would take the whole listing past its output limit, stops neither.
TEST_F(BatchTest, DateReadsPassOverALargeDescription)
{
    const QString path = dir.file(QStringLiteral("IMG 1.jpg"));
    ASSERT_TRUE(copyLargeDescriptionJpeg(path));
    app().theFiles = {path};
    BatchJob job = renameByDateWithFileDates();
    run(job);
    const QString renamed = dir.file(QStringLiteral("20210615_IMG 1.jpg"));
    ASSERT_TRUE(QFileInfo::exists(renamed)) << recorder.notes.value(0).join('|').toStdString();
    EXPECT_EQ(QFileInfo(renamed).lastModified(), QDateTime(QDate(2021, 6, 15), QTime(14, 3, 27)));
    EXPECT_EQ(recorder.notes, (QList<QStringList>{{"File renamed", "1 of 1: IMG 1 -> 20210615_IMG 1.jpg"},
                                                  {"File dates updated", "1 of 1: 20210615_IMG 1.jpg"},
                                                  {"Processing finished", "1 file(s) processed."}}));

    // The date source "another tag" reads that one tag.
    recorder.notes.clear();
    app().theFiles = {renamed};
    job = dateFromTag(QStringLiteral("DateTimeOriginal"));
    run(job);
    EXPECT_EQ(tag(renamed, "CreateDate"), "2021:06:15 14:03:27") << recorder.notes.value(0).join('|').toStdString();
}

// A reading that does reach the output limit (the date order names the large tag) is told
// for its file, in every pass, and the file is left as it was.
TEST_F(BatchTest, AReadingCutAtTheOutputLimitIsToldForItsFile)
{
    const QString path = dir.file(QStringLiteral("big $(x).jpg"));
    ASSERT_TRUE(copyLargeDescriptionJpeg(path));
    const QDateTime written = QFileInfo(path).lastModified();
    app().theFiles = {path};
    app().setDates = {QStringLiteral("0-Description"), QStringLiteral("1-DateTimeOriginal")};
    const QString why = QStringLiteral("The tags of 'big $(x).jpg' could not be read: ExifTool listed more than 8 MB "
                                       "for this file.");
    BatchJob job = renameByDateWithFileDates();
    run(job);
    EXPECT_EQ(recorder.notes, (QList<QStringList>{{"File not renamed", "1 of 1: " + why},
                                                  {"File dates not modified", "1 of 1: " + why},
                                                  {"Processing finished", "No files processed. 1 file(s) not renamed. "
                                                                          "1 file(s) kept their file dates."}}));

    recorder.notes.clear();
    app().theFiles = {path};
    job = dateFromTag(QStringLiteral("Description"));
    run(job);
    EXPECT_EQ(recorder.notes.value(0), (QStringList{"Error", "1 of 1: big $(x).jpg\n" + why}));
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(QFileInfo(path).lastModified(), written);
}
