/*
 * Tests the rules for tag names that a user may write. isValidTagName checks a name's form,
 * isValidTagOperator checks the operator, isWritableTagName checks a name against lists of
 * writable tags, groups and shortcuts, and isRefusedFreeTag covers names that are refused
 * outright. The early tests pass small fixed lists. One test parses the real ExifTool listing and
 * compares each verdict with what plain ExifTool actually writes into copies of a generated JPEG
 * and MP4.
 */
#include "app/tag_names.h"
#include "app/writable_tags.h"
#include "test_support.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

TEST(TagNames, AcceptsExifToolFormsAndRefusesEverythingElse)
{
    // A single trailing "#" is allowed, as in "GPSAltitudeRef#", but "Artist##" below is refused.
    for (const char *ok : {"Artist", "XMP-dc:Subject", "EXIF:IFD0:Make", "GPSAltitudeRef#", "Lens_Info-2"})
        EXPECT_TRUE(isValidTagName(QString::fromUtf8(ok))) << ok;
    // The refused forms include an empty or dangling group separator, a leading dash that would
    // read as an ExifTool option, spaces, "=", shell characters and non-ASCII letters.
    for (const char *bad : {"", ":Artist", "Artist:", "-Artist", "Art ist", "Artist=x", "a;rm",
                            "$(x)", "Artist##", "-tagsFromFile", "@", "Ärtist"})
        EXPECT_FALSE(isValidTagName(QString::fromUtf8(bad))) << bad;
}

TEST(TagNames, OperatorsAreTheThreeAssignments)
{
    EXPECT_TRUE(isValidTagOperator("="));
    EXPECT_TRUE(isValidTagOperator("+="));
    EXPECT_TRUE(isValidTagOperator("-="));
    // Only the exact three strings pass, so padding, reversed order or a lone "+" are refused.
    for (const char *bad : {"", "==", "<", "=-", " =", "+"})
        EXPECT_FALSE(isValidTagOperator(QString::fromUtf8(bad))) << bad;
}

TEST(TagNames, OnlyNamesExifToolCanWriteInGroupsItReports)
{
    // The lists are lower case, yet "xmp-DC:TITLE" passes, so matching ignores case.
    const QStringList writable = {"artist", "keywords", "rating", "title"};
    const QStringList groups = {"author", "exif", "ifd0", "iptc", "json", "xmp", "xmp-dc"};
    // Two groups may precede a tag, as in "EXIF:IFD0:Artist". A group on its own, such as "json",
    // is not a tag.
    for (const char *ok : {"Title", "XMP-dc:Title", "EXIF:Artist", "IPTC:Keywords", "Rating#", "xmp-DC:TITLE",
                           "EXIF:IFD0:Artist", "Author:Artist", "json:Title"})
        EXPECT_TRUE(isWritableTagName(QString::fromUtf8(ok), writable, groups, {})) << ok;
    // Options of ExifTool, unknown groups and tags, and the wrong form.
    for (const char *bad : {"TagsFromFile", "csv", "json", "j", "progress:Title", "Titel", "Foo:Title",
                            "XMP-dc:", ":Title", "Title##", "-Title", "EXIF:Bogus:Artist", ""})
        EXPECT_FALSE(isWritableTagName(QString::fromUtf8(bad), writable, groups, {})) << bad;
    // With an empty writable list, even a well-formed name is refused.
    EXPECT_FALSE(isWritableTagName(QStringLiteral("Title"), {}, groups, {})) << "nothing is known to be writable";
}

// Each name as the grid and the batch judge it with what ExifTool reports at start-up, held
// against plain ExifTool writing it into a JPEG and into an MP4: taken exactly where ExifTool
// writes it into one of them.
TEST(TagNames, TakenExactlyWhereExifToolWritesThemIntoAJpegOrAnMp4)
{
    const QString listing = testsupport::exiftool(exifToolListArguments());
    // If the listing cannot be parsed, the list is empty and every case expected as written fails,
    // so the test does not quietly pass.
    const QStringList writable = parseWritableTags(listing).value_or(QStringList());
    const QStringList groups = parseTagGroups(listing);
    const QStringList shortcuts = parseShortcuts(listing);
    // The AllDates cases below depend on shortcuts being parsed from the same listing.
    ASSERT_TRUE(shortcuts.contains("alldates")) << "ExifTool's shortcuts are learned with its tags";

    const testsupport::TempDir dir;
    const QString jpeg = dir.file("plain.jpg"), video = dir.file("plain.mp4");
    ASSERT_TRUE(testsupport::makeJpeg(jpeg));
    ASSERT_TRUE(testsupport::makeVideo(video));
    // Whether plain ExifTool changes a fresh copy of `original` with the assignment.
    const auto writes = [&](const QString &original, const QString &assignment) {
        const QString copy = dir.file("copy." + QFileInfo(original).suffix());
        // The copy path is reused for each suffix, and QFile::copy fails when the target already
        // exists, so the old copy is removed first.
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(original, copy));
        // "--" ends the options, so the file path cannot be read as one.
        const QString said = testsupport::exiftool({"-overwrite_original", assignment, "--", copy});
        // Success is judged by ExifTool's summary line. An unknown tag leaves nothing updated, so
        // this text does not appear.
        return said.contains("1 image files updated");
    };

    struct Case {
        const char *name;
        const char *value;
        bool written;  // by plain ExifTool into the JPEG or the MP4
    };
    const Case cases[] = {
        // Languages of a tag that holds them, shortcuts, family numbers, the "All" group.
        {"XMP-dc:Title-de", "Hafen", true},
        {"Title-de", "Hafen", true},
        {"XMP-dc:Description-x-default", "Hafen", true},
        {"Title-de-CH", "Hafen", true},
        {"XMP-dc:Rights-en_GB", "Jo", true},
        {"AllDates", "2024:05:01 10:00:00", true},
        {"xmp:alldates", "2024:05:01 10:00:00", true},
        {"AllDates#", "2024:05:01 10:00:00", true},
        {"1IPTC:Keywords", "sea", true},
        {"0XMP:Title", "Hafen", true},
        {"2Author:Artist", "Jo", true},
        {"All:Artist", "Jo", true},
        {"XMP-dc:Title", "Hafen", true},
        {"Rating#", "3", true},
        // Names ExifTool writes nowhere.
        {"Titel", "Hafen", false},
        {"Title-deutsch", "Hafen", false},
        {"AllDates-de", "2024:05:01 10:00:00", false},
        {"Caption-Abstract-de", "Hafen", false},
        {"IPTC1:Keywords", "sea", false},
        {"3XMP:Title", "Hafen", false},
        {"Bogus:Title", "Hafen", false},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        SCOPED_TRACE(c.name);
        const QString assignment = "-" + name + "=" + QString::fromUtf8(c.value);
        // Because of the short-circuit "||", the MP4 is tried only when the JPEG was not changed.
        EXPECT_EQ(writes(jpeg, assignment) || writes(video, assignment), c.written) << "plain ExifTool";
        // Unlike the fixed-list tests, shortcuts are passed here, which lets "AllDates" count as
        // writable.
        EXPECT_EQ(isWritableTagName(name, writable, groups, shortcuts), c.written);
    }
}

TEST(TagNames, ShortcutsThatRenameTheFileAreRefusedAsFreeTags)
{
    for (const char *refused : {"Common", "XMP:canon", "ls-l", "FileName-de", "FileName#"})
        EXPECT_TRUE(isRefusedFreeTag(QString::fromUtf8(refused))) << refused;
    // "CommonIFD0" and "FilePermissions" are accepted, so a refused name has to match in full, not
    // just as a prefix.
    for (const char *taken : {"AllDates", "Title-de", "FilePermissions", "CommonIFD0"})
        EXPECT_FALSE(isRefusedFreeTag(QString::fromUtf8(taken))) << taken;
}
