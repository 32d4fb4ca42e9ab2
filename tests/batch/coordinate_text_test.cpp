// Typed coordinates: which texts are a position, the problem lines for the others, and the
// arguments written for the accepted ones.
#include "app/app.h"
#include "batch/batch_run.h"
#include "batch/coordinate_text.h"
#include "batch/job_validation.h"
#include "batch/number_text.h"
#include "batch/tag_args.h"

#include "qt_printers.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using V = CoordinateReading::Verdict;

// The '\r' separators in problem text are replaced by '|' so a failing comparison prints on one
// line.
QString bars(QString text) { return text.replace(QLatin1Char('\r'), QLatin1Char('|')); }

// This gives the problem line each axis adds, ending in '|' as bars shows it. The return after the
// switch covers a value outside the enum.
QString problemLineOf(Axis axis)
{
    switch (axis) {
    case Axis::Latitude: return App::ltCheckLatitude() + QLatin1Char('|');
    case Axis::Longitude: return App::ltCheckLongitude() + QLatin1Char('|');
    case Axis::Altitude: return App::ltCheckElevation() + QLatin1Char('|');
    }
    return {};
}

// Only the field for the axis is filled; Altitude goes to elevation.
BatchJob jobWith(Axis axis, const QString &text)
{
    BatchJob job;
    (axis == Axis::Latitude ? job.latitude : axis == Axis::Longitude ? job.longitude : job.elevation) = text;
    return job;
}

} // namespace

// For each text the test checks readCoordinate's verdict, the problem line the field check adds,
// and the GPS text addGpsArgs makes.
TEST(CoordinateText, PlainDecimalsInRangeAreWrittenAsBeforeAndEverythingElseIsAProblem)
{
    struct Case {
        Axis axis;
        QString text;
        V verdict;
        const char *written;  // the coordinate text in the QuickTime list, for accepted ones
    };
    const auto lat = Axis::Latitude, lon = Axis::Longitude, alt = Axis::Altitude;
    // Only a plain decimal passes: an optional sign, digits, and one point or comma. Hemisphere
    // letters, degree marks, exponents, inner spaces, full-width digits and 400 nines (not finite)
    // are NotANumber. The bounds are ±90, ±180 and ±2147483647. " 12,5 " is trimmed and becomes
    // 12.500000; "-.25" is written as "-.250000", with no leading zero.
    const Case cases[] = {
        {lat, "33.8568 S", V::NotANumber, nullptr},
        {lat, "48°51'24\"N", V::NotANumber, nullptr},
        {lat, "abc", V::NotANumber, nullptr},
        {alt, "12abc", V::NotANumber, nullptr},
        {lat, "1.2.3", V::NotANumber, nullptr},
        {lon, "1,2.3", V::NotANumber, nullptr},
        {lat, "- 5", V::NotANumber, nullptr},
        {lat, "-", V::NotANumber, nullptr},
        {lon, ".", V::NotANumber, nullptr},
        {alt, "1e3", V::NotANumber, nullptr},
        {lat, "1 234", V::NotANumber, nullptr},
        {lat, QString::fromUtf8("\uff13\uff13"), V::NotANumber, nullptr},  // full-width digits
        {alt, QString(400, QLatin1Char('9')), V::NotANumber, nullptr},     // no finite number
        {lat, "95", V::OutOfRange, nullptr},
        {lat, "-90.0000001", V::OutOfRange, nullptr},
        {lon, "-180.0001", V::OutOfRange, nullptr},
        {lon, "360", V::OutOfRange, nullptr},
        {lat, "-90", V::Number, "-90.000000"},
        {lat, "90.0", V::Number, "90.000000"},
        {lat, " 12,5 ", V::Number, "12.500000"},
        {lat, "+1.5", V::Number, "1.500000"},
        {lat, "-.25", V::Number, "-.250000"},
        {lat, "5.", V::Number, "5.000000"},
        {lat, "-33.8568", V::Number, "-33.856800"},
        {lon, "180", V::Number, "180.000000"},
        {lon, "-151,2153", V::Number, "-151.215300"},
        {alt, "-12,5", V::Number, "-12.500000"},
        {alt, "100000", V::Number, "100000.000000"},
        {alt, "-10994", V::Number, "-10994.000000"},                   // the deepest sea
        {alt, "-100000000,5", V::Number, "-100000000.500000"},         // 100,000 km
        {alt, "2147483647", V::Number, "2147483647.000000"},           // the most the tags hold
        {alt, "-2147483647.0", V::Number, "-2147483647.000000"},
        {alt, "2147483647.01", V::OutOfRange, nullptr},
        {alt, "-2147483648", V::OutOfRange, nullptr},
        {alt, "123456789012345678901234567890", V::OutOfRange, nullptr},
        {lat, "", V::Empty, nullptr},
        {lon, " \t ", V::Empty, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(readCoordinate(c.axis, c.text).verdict, c.verdict);

        BatchJob job = jobWith(c.axis, c.text);
        BatchState s;
        checkCoordinateFields(job, s);
        // An empty field is skipped and adds no problem line, unlike a refused one.
        const bool refused = c.verdict == V::NotANumber || c.verdict == V::OutOfRange;
        EXPECT_EQ(bars(s.problemText), refused ? problemLineOf(c.axis) : QString());

        // What is accepted is the number the GPS arguments write, unchanged; for every filled
        // field they are made from the one reading the check judged.
        addGpsArgs(job, s);
        if (c.written) {
            const QString written = QString::fromLatin1(c.written);
            // In gpsText a latitude or longitude is followed by ", ", while the altitude, which
            // comes last, is not.
            EXPECT_EQ(s.gpsText, c.axis == alt ? written : written + QStringLiteral(", "));
        }
        if (c.verdict == V::Empty)
            EXPECT_TRUE(s.gpsText.isEmpty());
        else
            EXPECT_EQ(s.gpsText.section(QLatin1Char(','), 0, 0), coordinateText(readCoordinate(c.axis, c.text).number));
    }
}

TEST(CoordinateText, EveryFieldGetsItsLineBeforeTheRenameLineAndNoneInARemovalMode)
{
    testsupport::resetApplication();
    BatchJob job;
    job.useDate = 1;
    job.latitude = QStringLiteral("95");
    job.longitude = QStringLiteral("2°21'8\"E");
    job.elevation = QStringLiteral("35 m");
    job.rename = true;
    job.docname = QStringLiteral("%d");
    // The removal copy is taken before prepareJob, so the removal mode is its only difference.
    BatchJob removal = job;
    BatchState s;
    prepareJob(job, s);
    // prepareJob adds the lines in a fixed order: latitude, longitude, elevation, then the rename
    // line for the "%d" pattern.
    EXPECT_EQ(bars(s.problemText), problemLineOf(Axis::Latitude) + problemLineOf(Axis::Longitude)
                                       + problemLineOf(Axis::Altitude) + App::ltCheckRename() + QLatin1Char('|'));

    // A removal writes no position, so the fields are not read.
    removal.removeData = 1;
    BatchState r;
    prepareJob(removal, r);
    EXPECT_EQ(r.problemText, QString());
}

TEST(CoordinateText, EveryAcceptedElevationIsHeldByTheGpsTagsAndTheNextOneIsNot)
{
    // The texts cover both bounds, fractions and a deep negative. The value one past the bound,
    // 2147483648, is kept last.
    const QStringList texts = {"2147483647", "-2147483647", "2147483646.5", "-10994", "100000000.123456",
                               "12345678.654321", "-1234.567891", ".000001", "2147483648"};
    // Each elevation into a file of its own with the arguments the batch writes, in one run.
    testsupport::TempDir dir;
    QStringList files, write;
    QList<double> numbers;
    for (const QString &text : texts) {
        numbers << readCoordinate(Axis::Altitude, text).number;
        files << dir.file(QStringLiteral("elevation %1 $(x).jpg").arg(files.size()));
        ASSERT_TRUE(testsupport::makeJpeg(files.last()));
        BatchState s;
        // addCoordinate fills xmpGps and exifGps for one axis. With the path and -execute they
        // form one ExifTool command per file.
        addCoordinate(s, Axis::Altitude, numbers.last());
        // (no "--": it would end the list of commands; the paths are absolute)
        write << s.xmpGps << s.exifGps << files.last() << "-execute";
    }
    // The trailing -execute is dropped, and -common_args applies -q and -overwrite_original to
    // every command.
    write.removeLast();
    testsupport::exiftool(write << "-common_args" << "-q" << "-overwrite_original");
    // -T prints one tab-separated row per file in file order, and -n prints the numbers
    // unconverted.
    const QStringList rows = testsupport::exiftool(QStringList{"-n", "-T", "-XMP:GPSAltitude", "-EXIF:GPSAltitude",
                                                               "-XMP:GPSAltitudeRef", "-EXIF:GPSAltitudeRef", "--"}
                                                   + files)
                                 .split(QLatin1Char('\n'));
    ASSERT_EQ(rows.size(), texts.size());

    for (qsizetype i = 0; i < texts.size() - 1; ++i) {
        SCOPED_TRACE(texts[i].toStdString());
        EXPECT_EQ(readCoordinate(Axis::Altitude, texts[i]).verdict, V::Number);
        const QStringList read = rows[i].split(QLatin1Char('\t'));
        ASSERT_EQ(read.size(), 4);
        // The reference is 1 below sea level and 0 otherwise. Both XMP and EXIF hold the magnitude
        // without its sign.
        const QString ref = numbers[i] < 0 ? QStringLiteral("1") : QStringLiteral("0");
        EXPECT_EQ(read.mid(2), (QStringList{ref, ref}));
        // As true as ExifTool makes any fraction it writes.
        for (const QString &magnitude : read.mid(0, 2))
            EXPECT_NEAR(magnitude.toDouble(), std::fabs(numbers[i]), std::fabs(numbers[i]) * 1e-8) << magnitude;
    }
    // Just beyond the bound ExifTool writes another number into the XMP altitude.
    EXPECT_EQ(readCoordinate(Axis::Altitude, texts.last()).verdict, V::OutOfRange);
    // For 2147483648 the XMP altitude reads 2147483647 while EXIF reads 2147483648.
    EXPECT_EQ(rows.last().split(QLatin1Char('\t')).mid(0, 2), (QStringList{"2147483647", "2147483648"}));
}
