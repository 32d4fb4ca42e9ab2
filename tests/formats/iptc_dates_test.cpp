// What a run leaves in IPTC's date and time datasets is foreseen as ExifTool stores it: held
// here against ExifTool itself, writing and shifting each value on a file of its own.
#include "formats/iptc_block.h"
#include "batch/iptc_text_plan.h"
#include "formats/iptc_dates.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

// The values ExifTool stored in the file's first IPTC copy for the dataset, as stored.
QStringList storedValues(const QString &path, const IptcDateTimeDataset &dataset)
{
    const ProcessResult read{0, testsupport::exiftool(iptcBlockReadArguments({}, path))};
    QStringList values;
    for (const IptcDataset &d : iptcDatasets(iptcBlocksFromRead(read).value_or(QList<QByteArray>{}).value(0)))
        if (d.record == dataset.record && d.number == dataset.number)
            values << QString::fromLatin1(withoutTrailingNuls(d.value));
    return values;
}

} // namespace

TEST(IptcDates, AValueIsStoredAsExifToolStoresIt)
{
    // Away from UTC, so that a time given without an offset takes the system's.
    const testsupport::TimeZoneScope zone("Asia/Kolkata");
    const testsupport::TempDir dir;
    struct Case {
        const char *tag;
        QString value;
    } cases[] = {
        {"TimeCreated", "05:06:07"},           {"TimeCreated", "5:06:07"},
        {"TimeCreated", "050607"},             {"TimeCreated", "05:06:07+02:00"},
        {"TimeCreated", "05:06:07-0530"},      {"TimeCreated", "05:06:07Z"},
        {"TimeCreated", "05:06:07.25+02:00"},  {"TimeCreated", "2021:07:04 05:06:07"},
        {"TimeCreated", "05:0607"},            {"TimeCreated", "noon"},
        {"DateCreated", "2021:07:04 05:06:07"}, {"DateCreated", "2021-07-04"},
        {"DateCreated", "20210704"},           {"DateSent", "on 2021.07.04"},
        {"DateCreated", "July"},               {"ReleaseTime", "23:59:59+14:00"},
        // The date and time at which ExifTool runs; "#" skips only that reading.
        {"DateCreated", "now"},                {"TimeCreated", "NOW"},
        {"DateCreated#", "2021:08:09"},        {"TimeCreated#", "10:11:12"},
        {"DateCreated#", "now"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1=%2").arg(c.tag, c.value).toStdString());
        const QString name = QString::fromLatin1(c.tag);
        const bool asGiven = name.endsWith(QLatin1Char('#'));
        const IptcDateTimeDataset dataset = *iptcDateTimeDataset(name.chopped(asGiven ? 1 : 0).toLower());
        const QString path = dir.file(QStringLiteral("%1 %2.jpg").arg(c.tag, c.value));
        ASSERT_TRUE(testsupport::makeJpeg(path));
        testsupport::exiftool({"-m", "-overwrite_original", "-IPTC:Keywords=k", QStringLiteral("-IPTC:%1=%2").arg(c.tag, c.value),
                               "--", path});
        const QStringList stored = storedValues(path, dataset);
        const std::optional<IptcStoredDateTime> expected = iptcStoredDateTime(dataset, c.value, asGiven);
        if (!expected) {
            EXPECT_EQ(stored, QStringList());
            continue;
        }
        ASSERT_EQ(stored.size(), 1);
        EXPECT_TRUE(isStoredAs(*expected, stored.first())) << stored.first().toStdString();
        // Only a time given without an offset is stored with the system's.
        if (expected->now == IptcNow::No) {
            EXPECT_EQ(expected->offsetIsLocal, stored.first() != expected->text);
        }
    }
}

TEST(IptcDates, AShiftLeavesWhatExifToolLeaves)
{
    const testsupport::TempDir dir;
    struct Case {
        const char *tag;
        const char *stored;
        bool forward;
        const char *shift;
    } cases[] = {
        {"TimeCreated", "101010+0000", true, "01:00:00"},
        {"TimeCreated", "233000+0100", true, "01:00:00"},      // over midnight
        {"TimeCreated", "053000-0330", false, "07:00:00"},     // back over midnight
        {"TimeCreated", "101010+0000", true, "::02 01:30:00"}, // the days do not move a time
        {"TimeCreated", "101010", true, "1"},                  // one number: hours
        {"DateCreated", "20200131", true, "::01 01:00:00"},    // the hours do not move a date
        {"DateCreated", "20200301", false, "::01 23:00:00"},   // a leap year
        {"DateCreated", "20201231", true, "::00 25:00:00"},
        {"DateCreated", "20200101", true, "3"},                // one number: days
        {"DateCreated", "20200131", true, "0:1:0 00:00:00"},   // months: not worked out here
        // Four digits of the year are kept, over the year 0000, which is not shifted from.
        {"DateCreated", "99991231", true, "1"},
        {"DateCreated", "00010101", false, "1"},
        {"DateCreated", "00010101", false, "367"},
        {"DateCreated", "00000101", true, "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3%4").arg(c.tag, c.stored, c.forward ? "+" : "-", c.shift).toStdString());
        const IptcDateTimeDataset dataset = *iptcDateTimeDataset(QString::fromLatin1(c.tag));
        const QString path = dir.file(QStringLiteral("%1.jpg").arg(&c - cases));
        ASSERT_TRUE(testsupport::makeJpeg(path));
        testsupport::exiftool({"-m", "-overwrite_original", QStringLiteral("-IPTC:%1#=%2").arg(c.tag, c.stored), "--", path});
        testsupport::exiftool({"-m", "-overwrite_original",
                               QStringLiteral("-IPTC:%1%2=%3").arg(c.tag, c.forward ? "+" : "-", c.shift), "--", path});
        const QStringList stored = storedValues(path, dataset);
        ASSERT_EQ(stored.size(), 1);
        const std::optional<IptcStoredDateTime> expected = iptcShiftedDateTime(dataset, c.stored, c.shift, c.forward);
        if (QByteArray(c.shift).contains("0:1:0")) {
            EXPECT_FALSE(expected);
            continue;
        }
        ASSERT_TRUE(expected);
        EXPECT_TRUE(isStoredAs(*expected, stored.first())) << stored.first().toStdString() << " for "
                                                           << expected->text.toStdString();
    }
}
