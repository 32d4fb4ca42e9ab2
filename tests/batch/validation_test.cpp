// Checks of the form: problem lines, normalised fields and the shift values they lead to.
#include "app/app.h"
#include "batch/job_validation.h"
#include "batch/shift_values.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

namespace {

// One row of the set-to check, holding seven fields from year to sub-second.
struct SetToCase {
    const char *name;
    QStringList fields;      // year .. sub-second
    QString problems;        // expected problemText, "|" for each carriage return
    QStringList normalised;  // expected field texts afterwards
};

// Replaces carriage returns with bars so that an expected problem text fits on one line.
QString bars(QString text) { return text.replace(QLatin1Char('\r'), QLatin1Char('|')); }

// QStringList::value gives an empty string past the list's end, so a shorter list leaves the
// remaining slots empty.
BatchJob setToJob(const QStringList &fields)
{
    BatchJob job;
    for (int i = 0; i < 7; ++i)
        job.setTo[i] = fields.value(i);
    return job;
}

} // namespace

TEST(JobValidation, SetToRowLinesAndNormalisedFields)
{
    // Traced examples: April has 30 days, so 31 is refused with the range 01...30. Only 2024 of
    // these years is a leap year, so 1900 allows 28 days and 2024 allows 29. "0099" is rewritten
    // to 99 and refused; "abc" becomes 0; " 7 " becomes 7; "7.9" becomes 7. Empty minute, second
    // and sub-second fields become "0" once any earlier field is set. A lone minute is refused as
    // missing data, while a lone sub-second passes untouched.
    const SetToCase cases[] = {
        {"all empty", {"", "", "", "", "", "", ""}, "", {"", "", "", "", "", "", ""}},
        {"example", {"2024", "4", "31", "24", "", "", ""},
         "Incorrect day of month : 31 (01...30)|Incorrect hour : 24 (00...23)|", {"2024", "4", "31", "24", "0", "0", "0"}},
        {"months out of range", {"2024", "13", "31", "1", "", "", ""}, "Incorrect month : 13 (01...12)|",
         {"2024", "13", "31", "1", "0", "0", "0"}},
        {"leap day ok", {"2000", "2", "29", "0", "", "", ""}, "", {"2000", "2", "29", "0", "0", "0", "0"}},
        {"no leap day 1900", {"1900", "2", "29", "0", "", "", ""}, "Incorrect day of month : 29 (01...28)|",
         {"1900", "2", "29", "0", "0", "0", "0"}},
        {"day 30 in leap february", {"2024", "2", "30", "0", "", "", ""}, "Incorrect day of month : 30 (01...29)|",
         {"2024", "2", "30", "0", "0", "0", "0"}},
        {"day 0", {"2024", "5", "0", "0", "", "", ""}, "Incorrect day of month : 0 (01...31)|",
         {"2024", "5", "0", "0", "0", "0", "0"}},
        {"year 0099 and text", {"0099", "abc", " 7 ", "-1", "7.9", "", ""},
         "Incorrect year : 99|Incorrect month : 0 (01...12)|Incorrect hour : -1 (00...23)|",
         {"99", "0", "7", "-1", "7", "0", "0"}},
        {"only minute", {"", "", "", "", "5", "", ""},
         "Some 'Date Original' fields do not contain any data|", {"", "", "", "", "5", "0", "0"}},
        {"only sub-second is no date", {"", "", "", "", "", "", "5"}, "", {"", "", "", "", "", "", "5"}},
        {"sub-second range", {"2024", "1", "1", "1", "", "", "1000"}, "Incorrect subsecond / burst sequence number : 1000 (000...999)|",
         {"2024", "1", "1", "1", "0", "0", "1000"}},
    };
    for (const SetToCase &c : cases) {
        BatchJob job = setToJob(c.fields);
        BatchState s;
        s.isStatic = 0;
        checkSetToFields(job, s);
        // The check rewrites the job's fields in place, so the normalised texts are read from the
        // job itself.
        EXPECT_EQ(bars(s.problemText), c.problems) << c.name;
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(job.setTo[i], c.normalised.at(i)) << c.name << " field " << i;
    }
}

TEST(JobValidation, NamePatternTagFieldRenameAndFreeTags)
{
    // With mode 3, the accepted patterns each hold a year (%y or %Y) and %m. "%Y%M%d" has no
    // lowercase %m and is refused, and so is the empty pattern.
    const std::pair<const char *, bool> patterns[] = {
        {"%y%m", true}, {"%Y%m%d%h%i%s%x", true}, {"%Y%d", false}, {"%Y%M%d", false}, {"%m%d", false}, {"", false}};
    for (const auto &[pattern, ok] : patterns) {
        BatchJob job;
        job.useDate = 3;
        job.filenamePattern = QString::fromLatin1(pattern);
        BatchState s;
        checkNameDateFields(job, s);
        EXPECT_EQ(s.problemText.isEmpty(), ok) << pattern;
    }

    // Modes 3 and 4: an empty hour stays empty, later empty fields become "0".
    BatchJob times;
    times.filenamePattern = QStringLiteral("%Y%m%d");
    times.setTo[SetMinute] = QStringLiteral("30");
    BatchState ts;
    checkNameDateFields(times, ts);
    EXPECT_EQ(times.setTo[SetHour], QString());
    EXPECT_EQ(times.setTo[SetSecond], QStringLiteral("0"));
    EXPECT_EQ(times.setTo[SetSubSecond], QStringLiteral("0"));

    BatchJob job;
    job.exifDateField = QStringLiteral(" Date  ");
    job.rename = true;
    job.docname = QStringLiteral(" %d ");
    // "Artist" passes. "Bad Name" and "Keywords ==" are named without their value or row.
    // "?Unknown" gets the row prefix and its value. "$(rm)", whose value is only a space, raises
    // nothing.
    job.ownTags = {{"Artist", "=", "x"}, {"Bad Name", "=", "x"}, {"Keywords", "==", "x"}, {"?Unknown", "=", "x"},
                   {"$(rm)", "=", " "}};
    BatchState s;
    checkExifDateField(job, s);
    checkRenamePattern(job, s);
    checkOwnTagNames(job, s, {"artist", "keywords"}, {}, {});
    EXPECT_EQ(bars(s.problemText),
              "Incorrect EXIF date field for Date/Time.|"
              "For renaming, the new document name is too short. When using placeholders, use at least two.|"
              "Bad Name = : unknown tag.|Keywords == : unknown tag.|Other tags, row 4: ?Unknown = x : unknown tag.|");

    // Fixing the date field and the name clears both checks. " %d " was refused, but "%d_" passes.
    // A fresh state is used, so no earlier line carries over.
    job.exifDateField = QStringLiteral("CreateDate");
    job.docname = QStringLiteral("%d_");
    BatchState ok;
    checkExifDateField(job, ok);
    checkRenamePattern(job, ok);
    EXPECT_TRUE(ok.problemText.isEmpty());
}

TEST(JobValidation, FreeTagsThatActOnTheFileGetALineOfTheirOwn)
{
    BatchJob job;
    // Group prefixes in any case, a trailing "#", the "all" group and surrounding spaces still
    // reach the file-acting names. FilePermissions, FileModifyDate, XMP:Title, and FileName with a
    // NUL value get no line.
    job.ownTags = {{"File:FileName", "=", "x"}, {"system:DIRECTORY#", "=", "x"}, {"all:SymLink", "+=", "x"},
                   {" Geotag ", "=", "x"}, {"Geosync", "==", "x"}, {"FilePermissions", "=", "x"},
                   {"FileModifyDate", "=", "x"}, {"XMP:Title", "=", "x"}, {"FileName", "=", QString(QChar(0))}};
    BatchState s;
    checkOwnTagNames(job, s, {"filename", "directory", "symlink", "geotag", "geosync", "filepermissions",
                              "filemodifydate", "title"},
                     {"file", "system", "xmp"}, {});
    const QString refused = QStringLiteral(" : ") + App::ltErrorTagFile() + QLatin1Char('|');
    EXPECT_EQ(bars(s.problemText), "File:FileName =" + refused + "system:DIRECTORY# =" + refused + "all:SymLink +="
                                       + refused + "Geotag =" + refused + "Geosync ==" + refused);
}

TEST(ShiftValues, FieldsSignsAndRanges)
{
    struct Case {
        const char *name;
        qint64 useDate;
        qint64 isStatic;
        QStringList shift;  // days .. sub-seconds
        QString problems;
        QStringList normalised;
    };
    // The sign of a nonzero day field decides the hours: after -1 days, -2 hours is stored as 2,
    // while after +1 days it stays -2. Out-of-range values are reported and kept as typed. With
    // isStatic 0, lines carry the " Interval: " prefix. Limits shown: days up to 9999, minutes up
    // to 59, subseconds up to 999. Mode 3 leaves days and an empty hour alone.
    const Case cases[] = {
        {"negative day makes hours positive", 0, 1, {"-1", "-2", "", "", ""}, "", {"-1", "2", "0", "0", "0"}},
        {"positive day keeps negative hours", 0, 1, {"1", "-2", "", "", ""}, "", {"1", "-2", "0", "0", "0"}},
        {"out of range stays negative", 0, 1, {"-1", "-30", "", "", ""},
         "Incorrect number of hours : -30 (+/-00...+/-23)|", {"-1", "-30", "0", "0", "0"}},
        {"interval prefix and limits", 0, 0, {"10000", "", "60", "-59", "1000"},
         " Interval: Incorrect number of days : 10000. Max +/-9999|"
         " Interval: Incorrect number of minutes : 60 (+/-00...+/-59)|"
         " Interval: Incorrect number of subseconds : 1000). Use +000 ... +999|",
         {"10000", "0", "60", "-59", "1000"}},
        {"only minutes", 0, 1, {"", "", "+05", "", ""}, "", {"", "", "5", "0", "0"}},
        {"modes 3 and 4 skip days", 3, 0, {"7", "", "75", "", ""},
         "Incorrect number of minutes : 75). Use +/-00 ... +/-59|", {"7", "", "75", "0", "0"}},
    };
    for (const Case &c : cases) {
        BatchJob job;
        job.useDate = c.useDate;
        for (int i = 0; i < 5; ++i)
            job.shift[i] = c.shift.value(i);
        BatchState s;
        s.isStatic = c.isStatic;
        // Only mode 0 runs the set-to check first, and that check is what adds the interval
        // prefix.
        if (c.useDate == 0)
            checkSetToFields(job, s);  // sets the interval prefix
        checkShiftFields(job, s);
        EXPECT_EQ(bars(s.problemText), c.problems) << c.name;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(job.shift[i], c.normalised.at(i)) << c.name << " field " << i;
    }
}

TEST(ShiftValues, FixedShiftIntervalAndNothing)
{
    // Fixed shift backwards: the days part gives the direction.
    BatchJob job;
    job.shift[ShiftDays] = QStringLiteral("-1");
    job.shift[ShiftHours] = QStringLiteral("-2");
    job.shift[ShiftSubSeconds] = QStringLiteral("3");
    BatchState s;
    s.isStatic = 1;
    checkSetToFields(job, s);
    checkShiftFields(job, s);
    makeShiftValues(job, s);
    EXPECT_EQ(s.dateValue, QStringLiteral("::01 02:00:00"));
    EXPECT_EQ(s.isStatic, -93600);
    EXPECT_EQ(s.subsecValue, 3);
    EXPECT_FALSE(s.batchDate.has_value());

    // The same row under a set-to date is an interval, backwards because a part is negative.
    BatchJob interval;
    interval.setTo[SetYear] = QStringLiteral("2021");
    interval.setTo[SetMonth] = QStringLiteral("7");
    interval.setTo[SetDay] = QStringLiteral("4");
    interval.setTo[SetHour] = QStringLiteral("5");
    interval.setTo[SetSubSecond] = QStringLiteral("9");
    interval.shift[ShiftDays] = QStringLiteral("1");
    interval.shift[ShiftHours] = QStringLiteral("-2");
    BatchState is;
    is.isStatic = 0;
    checkSetToFields(interval, is);
    checkShiftFields(interval, is);
    makeShiftValues(interval, is);
    EXPECT_EQ(is.dateValue, QStringLiteral("2021:07:04 05:00:00"));
    EXPECT_EQ(is.shiftTotal, -93600.0);
    EXPECT_EQ(is.subsecValue, 9);
    EXPECT_EQ(is.isStatic, 0);

    // Nothing to shift: no date value, the flag stays.
    BatchJob none;
    BatchState ns;
    ns.isStatic = 1;
    checkSetToFields(none, ns);
    checkShiftFields(none, ns);
    makeShiftValues(none, ns);
    EXPECT_TRUE(ns.dateValue.isEmpty());
    EXPECT_EQ(ns.isStatic, 1);

    // A year no date can hold passes the check (it has no upper bound) but makes no date.
    BatchJob far = interval;
    far.setTo[SetYear] = QStringLiteral("123456");
    BatchState fs;
    checkSetToFields(far, fs);
    checkShiftFields(far, fs);
    makeShiftValues(far, fs);
    EXPECT_TRUE(fs.problemText.isEmpty());
    EXPECT_TRUE(fs.dateValue.isEmpty());
    EXPECT_FALSE(fs.batchDate.has_value());

    // A problem anywhere: nothing is made.
    BatchJob bad = interval;
    bad.shift[ShiftMinutes] = QStringLiteral("99");
    BatchState bs;
    checkSetToFields(bad, bs);
    checkShiftFields(bad, bs);
    makeShiftValues(bad, bs);
    EXPECT_TRUE(bs.dateValue.isEmpty());
    EXPECT_FALSE(bs.batchDate.has_value());
}
