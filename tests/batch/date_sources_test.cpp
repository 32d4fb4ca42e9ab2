// Dates from names, side files, the file system and metadata tags.
#include "batch/date_sources.h"
#include "batch/name_dates.h"
#include "batch/side_file.h"
#include "batch/file_args.h"
#include "qt_printers.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>


// %Y takes four digits, %y two. 39 becomes 2039 and 40 becomes 1940. A leading number in the
// pattern gives the 1-based start position: "7" on IMG_210415 starts at "0415", so 04 is the year
// and 15 the month. Pattern separators need not match the name. Parts that run out stay 0; on
// IMG_2021.mp4 the 4 of the extension is taken as the month.
TEST(NameDates, FileNamePatterns)
{
    struct Case {
        const char *pattern, *name;
        qint64 year, month, day, hour, minute, second, subsec;
    };
    const Case cases[] = {
        {"%Y%m%d%h%i%s%x", "20210415_142207123.jpg", 2021, 4, 15, 14, 22, 7, 123},
        {"%y%m%d", "IMG_210415.jpg", 2021, 4, 15, 0, 0, 0, 0},
        {"%y", "39", 2039, 0, 0, 0, 0, 0, 0},
        {"%y", "40", 1940, 0, 0, 0, 0, 0, 0},
        {"%y", "00", 2000, 0, 0, 0, 0, 0, 0},
        {"%Y", "0100", 100, 0, 0, 0, 0, 0, 0},
        {"%Y-%m-%d", "2021_04_15", 2021, 4, 15, 0, 0, 0, 0},
        {"5%y%m%d", "IMG_210415.jpg", 2021, 4, 15, 0, 0, 0, 0},
        {"7%y%m%d", "IMG_210415.jpg", 2004, 15, 0, 0, 0, 0, 0},
        {"%Y%m%d", "IMG_2021.mp4", 2021, 4, 0, 0, 0, 0, 0},
        {"%Y%M%D", "2021-04-15", 2021, 4, 15, 0, 0, 0, 0},
        {"x%Y%m", "2021-04", 2021, 4, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        const NameScan r = scanNamePattern(QString::fromLatin1(c.pattern), QString::fromLatin1(c.name), false);
        EXPECT_EQ((std::array{r.year, r.month, r.day, r.hour, r.minute, r.second, r.subsec}),
                  (std::array{c.year, c.month, c.day, c.hour, c.minute, c.second, c.subsec}))
            << c.pattern << " on " << c.name;
    }
}

TEST(NameDates, DefaultsSeriesAndInvalidDates)
{
    BatchJob job;
    job.setTo[SetHour] = QStringLiteral("10");
    job.setTo[SetMinute] = QStringLiteral("0");
    job.setTo[SetSecond] = QStringLiteral("0");
    job.setTo[SetSubSecond] = QStringLiteral("0");
    BatchState s;
    s.namePattern = QStringLiteral("%Y%m%d");
    s.isStatic = 1;
    s.shiftTotal = 60;
    // The name date gives the day; setTo supplies the hour 10:00:00 and shiftTotal the 60-second
    // step.
    s.shSubsec = 1;
    QStringList dates;
    for (const char *name : {"/p/20210415_a.jpg", "/p/20210415_b.jpg", "/p/20210416_c.jpg"}) {
        dateFromFileName(job, s, QString::fromLatin1(name));
        s.dateArgs.clear();
        makeDateArgs(job, s);
        dates << s.dateArgs.value(0);
    }
    // Two files named 15 April get 10:00:00 and 10:01:00. The 16 April file starts again at
    // 10:00:00, and isStatic ends at 0.
    EXPECT_EQ(dates, (QStringList{"-datetimeoriginal=2021:04:15 10:00:00", "-datetimeoriginal=2021:04:15 10:01:00",
                                  "-datetimeoriginal=2021:04:16 10:00:00"}));
    EXPECT_EQ(s.isStatic, 0);

    // Parts that form no date (30 February, month 13) give that file no date.
    for (const char *name : {"/p/20210230.jpg", "/p/20211301.jpg"}) {
        BatchState bad;
        bad.namePattern = QStringLiteral("%Y%m%d");
        // dateValue is filled first to show that a name forming no date clears it.
        bad.dateValue = QStringLiteral("2000:01:01 00:00:00");
        dateFromFileName(job, bad, QString::fromLatin1(name));
        EXPECT_TRUE(bad.dateValue.isEmpty()) << name;
    }
}

TEST(NameDates, FolderNames)
{
    BatchJob job;
    struct Case {
        const char *pattern, *path, *date;
    };
    // The cases show that the inner folder with a valid date wins. An hour of 25 makes "2019-07-04
    // 25" invalid, so the outer 2018 folder is used. A year and month alone give day 1. The two
    // cases expecting an empty date cover a %y pattern and a %Y-%m pattern on a folder that also
    // holds a day.
    const Case cases[] = {
        {"%Y-%m-%d", "/Users/a/Photos/2019-07-04 Party/img.jpg", "2019:07:04 00:00:00"},
        {"%y-%m-%d", "/Photos/19-07-04/img.jpg", ""},
        {"%Y-%m", "/Photos/2019-07-04/img.jpg", ""},
        {"%Y-%m-%d", "/2018-01-02/2019-07/img.jpg", "2019:07:01 00:00:00"},
        {"%Y-%m-%d %h", "/2018-01-02 10/2019-07-04 25/img.jpg", "2018:01:02 10:00:00"},
    };
    for (const Case &c : cases) {
        BatchState s;
        s.namePattern = QString::fromLatin1(c.pattern);
        // "stale" shows that a path with no match leaves dateValue empty.
        s.dateValue = QStringLiteral("stale");
        dateFromFolderNames(job, s, QString::fromLatin1(c.path));
        EXPECT_EQ(s.dateValue, QString::fromLatin1(c.date)) << c.path;
    }
}

TEST(SideFile, NamesTriedInOrder)
{
    testsupport::TempDir dir;
    const QString media = dir.file("IMG_1.jpg");
    ASSERT_TRUE(testsupport::writeFile(media, "x"));
    EXPECT_TRUE(findSideFile(media).isEmpty());
    // Each candidate written later takes over. Preference runs IMG_1.json, then
    // IMG_1.supplemental-metadata.json, then IMG_1.jpg.supplemental-metadata.json.
    ASSERT_TRUE(testsupport::writeFile(dir.file("IMG_1.jpg.supplemental-metadata.json"), "{}"));
    EXPECT_EQ(findSideFile(media), dir.file("IMG_1.jpg.supplemental-metadata.json"));
    ASSERT_TRUE(testsupport::writeFile(dir.file("IMG_1.supplemental-metadata.json"), "{}"));
    EXPECT_EQ(findSideFile(media), dir.file("IMG_1.supplemental-metadata.json"));
    ASSERT_TRUE(testsupport::writeFile(dir.file("IMG_1.json"), "{}"));
    EXPECT_EQ(findSideFile(media), dir.file("IMG_1.json"));
    QDir(dir.path()).mkdir("IMG_1.jpg.json");  // a folder is no side file
    EXPECT_EQ(findSideFile(media), dir.file("IMG_1.json"));
    QDir(dir.path()).mkdir("p.d");
    ASSERT_TRUE(testsupport::writeFile(dir.file("p.d/scan.supplemental-metadata.json"), "{}"));
    // The dot here is in the folder name. The file "scan" has no extension, so its side-file name
    // keeps the whole name.
    EXPECT_EQ(findSideFile(dir.file("p.d/scan")), dir.file("p.d/scan.supplemental-metadata.json"));
}

TEST(SideFile, DateDescriptionPositionAndNothingInherited)
{
    const testsupport::TimeZoneScope newYork("America/New_York");
    testsupport::TempDir dir;
    BatchState s;
    // args starts as a copy of batchArgs and gains the side file's values. Each file starts again
    // from batchArgs.
    s.batchArgs = {QStringLiteral("-artist=Form")};
    s.args = s.batchArgs;
    s.isStatic = 5;

    const QString first = dir.file("a.jpg");
    ASSERT_TRUE(testsupport::writeFile(first, "x"));
    ASSERT_TRUE(testsupport::writeFile(first + ".json", R"({"description": "  Sea \"$(x)\"\nline  ",
        "photoTakenTime": {"timestamp": "86400"},
        "geoData": {"latitude": 1.5, "longitude": -2.25},
        "geoDataExif": {"latitude": 0, "longitude": 0, "altitude": -3}})"));
    // readSideFile returns an empty report on success. The timestamp 86400 gives 1970:01:02
    // 00:00:00 even in New York time, so it is read as UTC.
    EXPECT_TRUE(readSideFile(s, first).isEmpty());
    EXPECT_EQ(s.isStatic, 0);
    EXPECT_EQ(s.dateValue, QStringLiteral("1970:01:02 00:00:00"));
    const QString d = QStringLiteral("Sea \"$(x)\"\nline");
    // The description is trimmed at both ends but keeps its quotes, $(x) and line break, and goes
    // into six tags.
    EXPECT_EQ(s.args, (QStringList{"-artist=Form", "-caption-abstract=" + d, "-description=" + d,
                                   "-imagedescription=" + d, "-title=" + d, "-xptitle=" + d, "-xpsubject=" + d}));
    // The position comes from geoDataExif, zeros included, and not from geoData.
    EXPECT_EQ(s.gpsText, QStringLiteral(".000000, .000000, -3.000000"));

    // The next file has no side file: no date, no description, no position of the file before.
    const QString second = dir.file("b.jpg");
    ASSERT_TRUE(testsupport::writeFile(second, "x"));
    EXPECT_TRUE(readSideFile(s, second).isEmpty());
    EXPECT_TRUE(s.dateValue.isEmpty());
    EXPECT_EQ(s.args, QStringList{"-artist=Form"});
    EXPECT_TRUE(s.gpsText.isEmpty());
    EXPECT_TRUE(s.xmpGps.isEmpty());

    // Only a latitude; 9999 means absent.
    const QString third = dir.file("c.jpg");
    ASSERT_TRUE(testsupport::writeFile(third, "x"));
    // Timestamp 0 gives no date, and latitude 9999 is left out, so only the longitude is written,
    // as 4.000000E.
    ASSERT_TRUE(testsupport::writeFile(dir.file("c.json"), R"({"photoTakenTime": {"timestamp": 0}, "geoData": {"latitude": 9999, "longitude": 4}})"));
    EXPECT_TRUE(readSideFile(s, third).isEmpty());
    EXPECT_TRUE(s.dateValue.isEmpty());
    EXPECT_EQ(s.xmpGps, QStringList{"-XMP:GPSLongitude=4.000000E"});

    // What the side files gave when the batch's values were checked: a side file that gives
    // more now (the longitude) is refused and gives the file nothing; one within it is read.
    SideFileParts judged;
    // judged records what the side files gave when the batch was checked. Here axes[1] stands for
    // the longitude.
    judged.date = true;
    judged.axes[0] = true;
    EXPECT_FALSE(readSideFile(s, third, judged).isEmpty());
    EXPECT_TRUE(s.xmpGps.isEmpty());
    judged.axes[1] = true;
    EXPECT_TRUE(readSideFile(s, third, judged).isEmpty());
    EXPECT_EQ(s.xmpGps, QStringList{"-XMP:GPSLongitude=4.000000E"});

    // Malformed side files are reported and give the file nothing.
    const char *const broken[] = {"", "{\"photoTakenTime\": 5}", "[1]", "{not json", "\"text\""};
    for (const char *content : broken) {
        const QString media = dir.file("m.jpg");
        ASSERT_TRUE(testsupport::writeFile(media, "x"));
        ASSERT_TRUE(testsupport::writeFile(media + ".json", content));
        s.dateValue = QStringLiteral("stale");
        EXPECT_FALSE(readSideFile(s, media).isEmpty()) << content;
        EXPECT_TRUE(s.dateValue.isEmpty()) << content;
        EXPECT_EQ(s.args, QStringList{"-artist=Form"}) << content;
    }
}

TEST(FileSystemAndTagDates, ValuesAndFlags)
{
    // The output is read as month/day/year and a time, with or without a trailing newline.
    EXPECT_EQ(dateFromGetfileOutput(QStringLiteral("04/15/2021 14:22:07\n")), QStringLiteral("2021:04:15 14:22:07"));
    EXPECT_EQ(dateFromGetfileOutput(QStringLiteral("04/15/2021 14:22:07")), QStringLiteral("2021:04:15 14:22:07"));
    EXPECT_TRUE(dateFromGetfileOutput(QStringLiteral("error")).isEmpty());

    testsupport::TempDir dir;
    const QString path = dir.file("f.jpg");
    ASSERT_TRUE(testsupport::writeFile(path, "x"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2021, 4, 15), QTime(14, 22, 7)), QFileDevice::FileModificationTime));
    f.close();
    BatchState s;
    s.subsecValue = 4;
    s.isStatic = 1;
    // A file-system date also resets subsecValue and isStatic to 0.
    dateFromFileSystem(s, FileDateKind::Modification, path, QString());
    EXPECT_EQ(s.dateValue, QStringLiteral("2021:04:15 14:22:07"));
    EXPECT_EQ(s.subsecValue, 0);
    EXPECT_EQ(s.isStatic, 0);

    BatchState t;
    t.isStatic = 7;
    // Dashes in the date turn into colons. The isStatic of 7 becomes 0 when a date is accepted.
    dateFromExifTag(t, QStringLiteral("2019-05-12 14:33:10"));
    EXPECT_EQ(t.dateValue, QStringLiteral("2019:05:12 14:33:10"));
    EXPECT_EQ(t.isStatic, 0);
    dateFromExifTag(t, QStringLiteral("2019:05:12 14:33:10+02"));
    EXPECT_EQ(t.dateValue, QStringLiteral("2019:05:12 14:33:10+02"));
    // Zero, an all-zero date, a date with no time, 30 February and garbage all give no date and
    // leave isStatic as it was.
    for (const char *none : {"0", "0000:00:00 00:00:00", "2019:05:12", "2019:02:30 12:00:00", "garbage"}) {
        t.isStatic = 7;
        dateFromExifTag(t, QString::fromLatin1(none));
        EXPECT_TRUE(t.dateValue.isEmpty()) << none;
        EXPECT_EQ(t.isStatic, 7) << none;
    }
}
