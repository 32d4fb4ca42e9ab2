#include "app/app.h"
#include "app/metadata_listing.h"
#include "app/tag_reading.h"
#include "platform/interactive_run.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

const QStringList kEight0(8, QStringLiteral("0"));

QStringList listing(const char *text) { return splitListingLines(QString::fromUtf8(text)); }

TEST(MetadataListing, LinesSplitAtAnyLineEnd)
{
    EXPECT_EQ(splitListingLines(QStringLiteral("a: 1\r\nb: 2\rc: 3\nd: 4\n")),
              (QStringList{"a: 1", "b: 2", "c: 3", "d: 4", ""}));
    // CR LF line ends: every line still starts with its tag name.
    EXPECT_EQ(dateOfTag(listing("---- EXIF ----\r\nDateTimeOriginal: 2021:06:15 14:03:27\r\n"),
                        QStringLiteral("DateTimeOriginal"))
                  .at(0),
              QStringLiteral("2021:06:15 14:03:27"));
}

TEST(MetadataListing, SingleTagDates)
{
    const struct {
        const char *lines;
        const char *tag;
        const char *item0;
    } cases[] = {
        {"DateTimeOriginal: 2021:06:15 14:03:27", "datetimeoriginal", "2021:06:15 14:03:27"},
        {"DateCreated: 2021:06:15", "DateCreated", "2021:06:15 12:00:00"},
        {"DateTimeOriginal: 2021:06:15 14:03:27+02:00", "DateTimeOriginal", "2021:06:15 14:03:27"},
        {"GPSDateTime: 2021:06:15 12:03:27Z", "GPSDateTime", "2021:06:15 12:03:27"},
        {"FileModifyDate: 2021:06:15 14:03:27-05:00", "FileModifyDate", "2021:06:15 14:03:27"},
        {"Stamp: 2021:06:15 14:03:27 CEST", "Stamp", "2021:06:15 12:00:00"},
        // The first line of the tag decides.
        {"ModifyDate: 2020:01:01 01:01:01\nModifyDate: 2022:02:02 02:02:02", "ModifyDate", "2020:01:01 01:01:01"},
        // A zero date is no date; the next line of the same tag may still give one.
        {"ModifyDate: 0000:00:00 00:00:00\nModifyDate: 2022:02:02 02:02:02", "ModifyDate", "2022:02:02 02:02:02"},
        {"DateTimeOriginal: 0000:00:00 00:00:00", "DateTimeOriginal", "0"},
        // No date at all, a longer tag name, a group prefix, a leading blank: nothing.
        {"Make: Canon", "Make", "0"},
        {"DateTimeOriginalX: 2021:06:15 14:03:27", "DateTimeOriginal", "0"},
        {"DateTimeOriginal: 2021:06:15 14:03:27", "EXIF:DateTimeOriginal", "0"},
        {"DateTimeOriginal: 2021:06:15 14:03:27", " DateTimeOriginal", "0"},
        {"DateTimeOriginal:", "DateTimeOriginal", "0"},
    };
    for (const auto &c : cases) {
        const QStringList r = dateOfTag(listing(c.lines), QString::fromUtf8(c.tag));
        ASSERT_EQ(r.size(), 8) << c.lines;
        EXPECT_EQ(r.at(0), QString::fromUtf8(c.item0)) << c.lines;
        EXPECT_EQ(r.mid(1), QStringList(7, QStringLiteral("0")));
    }
}

ListingSearchOrder order(const QString &digits = QStringLiteral("0-3"))
{
    return {{"0-SequenceNumber", "1-ShutterCount", "2-ImageNumber", "3-", "4-", "5-", "6-", "8-"},
            {"0-DateTimeOriginal", "1-CreateDate", "2-FileModifyDate", "3-GPSDateTime", "4-", "5-", "8-"},
            digits};
}

TEST(MetadataListing, SearchModeNumbersAndDates)
{
    const struct {
        const char *lines;
        const char *digits;
        QStringList result;
    } cases[] = {
        {"SequenceNumber: 7\nDateTimeOriginal: 2021:06:15 14:03:27", "0-3",
         {"007", "2021", "06", "15", "14", "03", "27", "0"}},
        {"ShutterCount: 12345\nCreateDate: 2021:06:15", "0-3",
         {"12345", "2021", "06", "15", "12", "00", "00", "0"}},
        {"ImageNumber: 1\nCreateDate: 2021", "3-6", {"000001", "2021", "01", "01", "12", "00", "00", "0"}},
        // Without any number tag: zeros; an empty value: zeros as well.
        {"CreateDate: 2021:06:15 14:03:27", "3-6", {"000000", "2021", "06", "15", "14", "03", "27", "0"}},
        {"SequenceNumber: \nCreateDate: 2021:06:15 14:03:27", "0-3",
         {"000", "2021", "06", "15", "14", "03", "27", "0"}},
        // A value of three parts is passed over for the next tag; zones go.
        {"DateTimeOriginal: 2021:06:15 14:03:27 CEST\nFileModifyDate: 2024:01:02 03:04:05+02:00", "0-3",
         {"000", "2024", "01", "02", "03", "04", "05", "0"}},
        {"GPSDateTime: 2021:06:15 12:03:27Z", "0-3", {"000", "2021", "06", "15", "12", "03", "27", "0"}},
        // Sub-seconds stay with the seconds, as the value gives them.
        {"DateTimeOriginal: 2021:06:15 14:03:27.45+02:00", "0-3",
         {"000", "2021", "06", "15", "14", "03", "27.45", "0"}},
        // The last line of a tag counts; a zero date is passed over.
        {"CreateDate: 2020:01:01 01:01:01\nCreateDate: 2022:02:02 02:02:02", "0-3",
         {"000", "2022", "02", "02", "02", "02", "02", "0"}},
        {"DateTimeOriginal: 0000:00:00 00:00:00", "0-3", {"000", "0", "0", "0", "0", "0", "0", "0"}},
        // Date tags present but none usable: zeros; no date tag at all: the number alone.
        {"ShutterCount: 5\nDateTimeOriginal: not a date", "0-3", {"005", "0", "0", "0", "0", "0", "0", "0"}},
        {"SequenceNumber: 3\nMake: Canon", "0-3", {"003"}},
        // An entry of two characters names no tag.
        {"8-: 2021:06:15 14:03:27\n: 2021:06:15 14:03:27", "0-3", {"000"}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(numberAndDate(listing(c.lines), order(QString::fromUtf8(c.digits))), c.result) << c.lines;
    }
}

TEST(TagReading, TheTagsAReadingLooksAt)
{
    EXPECT_EQ(tagsReadFor(QStringLiteral("CreateDate"), order()), QStringList{"CreateDate"});
    // The entries the search uses, without those naming no tag or a tag twice.
    EXPECT_EQ(tagsReadFor(QString(), order()), (QStringList{"SequenceNumber", "ShutterCount", "ImageNumber",
                                                            "DateTimeOriginal", "CreateDate", "FileModifyDate",
                                                            "GPSDateTime"}));
    // DateTimeOriginal joins, for the file-date pass; an eighth date entry is never used.
    const ListingSearchOrder dates{{"0-ImageNumber", "1-imagenumber"},
                                   {"0-CreateDate", "1-", "2-", "3-", "4-", "5-", "6-", "7-ModifyDate"},
                                   "0-3"};
    EXPECT_EQ(tagsReadFor(QString(), dates), (QStringList{"ImageNumber", "CreateDate", "DateTimeOriginal"}));
}

TEST(TagReading, OnlyTagsExifToolKnowsAreAskedForByName)
{
    const QStringList writable{"createdate", "datetimeoriginal", "description", "geotag", "sequencenumber"};
    const QString path = QStringLiteral("/photos/-x.jpg");
    const QStringList every{"-S", "-g0", "--", path};
    const struct {
        QStringList tags;
        QStringList arguments;
    } cases[] = {
        {{"DateTimeOriginal", "createdate"}, {"-S", "-g0", "-DateTimeOriginal", "-createdate", "--", path}},
        // Anything ExifTool could read as an option, or does not report as a tag: every tag
        // is listed, so the reading finds what it always found.
        {{"DateTimeOriginal", "Geotag"}, every},
        {{"DateTimeOriginal", "FileAccessDate"}, every},
        {{"EXIF:DateTimeOriginal"}, every},
        {{"DateTimeOriginal#"}, every},
        {{" DateTimeOriginal"}, every},
        {{"-DateTimeOriginal"}, every},
        {{}, every},
    };
    for (const auto &c : cases)
        EXPECT_EQ(listingArguments(c.tags, writable, path), c.arguments) << c.tags.join(',').toStdString();
}

TEST(TagReading, ACutReadingIsToldWithItsCause)
{
    EXPECT_EQ(listingCutText(QStringLiteral("a b.jpg"), ListingCut::None), QString());
    EXPECT_EQ(listingCutText(QStringLiteral("a b.jpg"), ListingCut::OutputLimit),
              QStringLiteral("The tags of 'a b.jpg' could not be read: ExifTool listed more than 8 MB for this file."));
    EXPECT_EQ(listingCutText(QStringLiteral("%2.jpg"), ListingCut::TimeLimit),
              QStringLiteral("The tags of '%2.jpg' could not be read: ExifTool took too long to read them."));
}

class MetadataReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::resetApplication();
        app().pathToExiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
        app().setNumbers = order().setNumbers;
        app().setDates = order().setDates;
        app().setDigits = QStringLiteral("0-3");
    }
    void TearDown() override { testsupport::resetApplication(); }
    testsupport::TempDir dir;
};

TEST_F(MetadataReader, ReadsRealFilesWithAwkwardNames)
{
    ASSERT_FALSE(app().pathToExiftool.isEmpty());
    // Every character a shell would act on, in one name to keep the test quick.
    const QStringList names{QStringLiteral("with blank \"quote\" 'single' $(touch pwned) `touch tick` Bücher Ærø.jpg")};
    for (const QString &name : names) {
        const QString path = dir.file(name);
        ASSERT_TRUE(testsupport::makeJpeg(path));
        testsupport::exiftool({"-q", "-overwrite_original", "-DateTimeOriginal=2021:06:15 14:03:27",
                               "-OffsetTimeOriginal=+02:00", "-SubSecTimeOriginal=45", "-XMP:DateCreated=2019:03:04",
                               "-XMP-aux:ImageNumber=7", "--", path});
        app().theFiles = QStringList{path};

        EXPECT_EQ(app().readEXIF(0, QStringLiteral("DateTimeOriginal")).at(0),
                  QStringLiteral("2021:06:15 14:03:27"))
            << name.toStdString();
        EXPECT_EQ(app().readEXIF(0, QStringLiteral("datecreated")).at(0), QStringLiteral("2019:03:04 12:00:00"));
        // The composite date carries the sub-seconds and the zone; the zone goes.
        EXPECT_EQ(app().readEXIF(0, QStringLiteral("SubSecDateTimeOriginal")).at(0),
                  QStringLiteral("2021:06:15 14:03:27.45"));
        EXPECT_EQ(app().readEXIF(0, QString()),
                  (QStringList{"007", "2021", "06", "15", "14", "03", "27", "0"}))
            << name.toStdString();
        EXPECT_TRUE(app().metaLines.contains(QStringLiteral("DateTimeOriginal: 2021:06:15 14:03:27")));
        EXPECT_TRUE(app().metaLines.contains(QStringLiteral("FileName: ") + name)) << name.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("pwned"))));
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("pwned"))));
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("tick"))));
}

TEST_F(MetadataReader, FileWithoutDatesGivesTheNumberAlone)
{
    const QString path = dir.file(QStringLiteral("-n no date.jpg"));
    ASSERT_TRUE(testsupport::makeJpeg(path));
    testsupport::exiftool({"-q", "-overwrite_original", "-XMP-aux:ImageNumber=12", "--", path});
    app().theFiles = QStringList{path};
    // FileModifyDate is in every listing; leave it out of the order for this case.
    app().setDates = QStringList{"0-DateTimeOriginal", "1-CreateDate", "2-", "3-", "4-", "5-", "6-"};
    EXPECT_EQ(app().readEXIF(0, QString()), QStringList{QStringLiteral("012")});
    EXPECT_EQ(app().readEXIF(0, QStringLiteral("DateTimeOriginal")), kEight0);
}

TEST_F(MetadataReader, MissingFileOrToolGivesNoDate)
{
    app().theFiles = QStringList{dir.file(QStringLiteral("gone.jpg"))};
    EXPECT_EQ(app().readEXIF(0, QStringLiteral("DateTimeOriginal")), kEight0);
    EXPECT_EQ(app().readEXIF(0, QString()), QStringList{QStringLiteral("000")});
    app().pathToExiftool.clear();
    EXPECT_EQ(app().readEXIF(0, QString()), QStringList{QStringLiteral("000")});
    EXPECT_EQ(app().readEXIF(5, QString()), QStringList{QStringLiteral("000")}); // row outside the list
}

// A one-off reading whose ExifTool hangs after its first line ends at its time limit and
// takes nothing of the cut listing.
TEST_F(MetadataReader, OneOffReadingThatTimesOutListsNothing)
{
    const QString tool = dir.file(QStringLiteral("exiftool"));
    ASSERT_TRUE(testsupport::writeFile(tool, "#!/bin/sh\necho 'DateTimeOriginal: 2021:06:15 14:03:27'\nexec sleep 1000\n"));
    QFile(tool).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    app().pathToExiftool = tool;
    app().theFiles = QStringList{dir.file(QStringLiteral("a.jpg"))};
    app().metaLines = QStringList{QStringLiteral("FileName: before.jpg")};
    setRunLimitForTesting(tool, 300);
    const auto unlimited = qScopeGuard([&] { setRunLimitForTesting(tool, 0); });
    EXPECT_EQ(app().readEXIF(0, QStringLiteral("DateTimeOriginal")), kEight0);
    EXPECT_TRUE(app().metaLines.join("").isEmpty()) << "a cut listing is no listing";
}

} // namespace
