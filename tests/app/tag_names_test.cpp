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
