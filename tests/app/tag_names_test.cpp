#include "app/tag_names.h"

#include <gtest/gtest.h>

TEST(TagNames, AcceptsExifToolFormsAndRefusesEverythingElse)
{
    for (const char *ok : {"Artist", "XMP-dc:Subject", "EXIF:IFD0:Make", "GPSAltitudeRef#", "Lens_Info-2"})
        EXPECT_TRUE(isValidTagName(QString::fromUtf8(ok))) << ok;
    for (const char *bad : {"", ":Artist", "Artist:", "-Artist", "Art ist", "Artist=x", "a;rm",
                            "$(x)", "Artist##", "-tagsFromFile", "@", "Ärtist"})
        EXPECT_FALSE(isValidTagName(QString::fromUtf8(bad))) << bad;
}

TEST(TagNames, OperatorsAreTheThreeAssignments)
{
    EXPECT_TRUE(isValidTagOperator("="));
    EXPECT_TRUE(isValidTagOperator("+="));
    EXPECT_TRUE(isValidTagOperator("-="));
    for (const char *bad : {"", "==", "<", "=-", " =", "+"})
        EXPECT_FALSE(isValidTagOperator(QString::fromUtf8(bad))) << bad;
}

TEST(TagNames, OnlyNamesExifToolCanWriteInGroupsItReports)
{
    const QStringList writable = {"artist", "keywords", "rating", "title"};
    const QStringList groups = {"author", "exif", "ifd0", "iptc", "json", "xmp", "xmp-dc"};
    for (const char *ok : {"Title", "XMP-dc:Title", "EXIF:Artist", "IPTC:Keywords", "Rating#", "xmp-DC:TITLE",
                           "EXIF:IFD0:Artist", "Author:Artist", "json:Title"})
        EXPECT_TRUE(isWritableTagName(QString::fromUtf8(ok), writable, groups)) << ok;
    // Options of ExifTool, unknown groups and tags, and the wrong form.
    for (const char *bad : {"TagsFromFile", "csv", "json", "j", "progress:Title", "Titel", "Foo:Title",
                            "XMP-dc:", ":Title", "Title##", "-Title", "EXIF:Bogus:Artist", ""})
        EXPECT_FALSE(isWritableTagName(QString::fromUtf8(bad), writable, groups)) << bad;
    EXPECT_FALSE(isWritableTagName(QStringLiteral("Title"), {}, groups)) << "nothing is known to be writable";
}
