#pragma once
// IPTC's date and time datasets. ExifTool stores what a run writes there in a form of its own
// (a date as CCYYMMDD, a time as HHMMSS with its offset from UTC, HHMMSS±HHMM), and computes a
// shifted value ("+=" and "-=" on a tag that holds one date or time) from the value the file
// holds. What the run writes there is therefore judged as ExifTool stores it, never as the
// text of the argument.

#include <QString>
#include <optional>

struct IptcDateTimeDataset {
    int record = 0;
    int number = 0;
    bool isTime = false;  // HHMMSS±HHMM; otherwise a date, CCYYMMDD
    bool isList = false;  // holds several values: "+=" adds one and "-=" takes one away, no shift
};

// The date or time dataset ExifTool names `tagName` (any letter case, no group prefix); none
// for any other tag.
std::optional<IptcDateTimeDataset> iptcDateTimeDataset(const QString &tagName);
std::optional<IptcDateTimeDataset> iptcDateTimeDatasetAt(int record, int number);

// How ExifTool stores a value written to such a dataset: the whole stored text, or for a time
// given without an offset, the HHMMSS that ExifTool follows with the offset of the system's
// time zone (`offsetIsLocal`). "now" (any letter case) is the date or time at which ExifTool
// runs, which it alone knows: any valid date, or time with its offset, is taken for it
// (`now`, `text` empty). A tag name ending in "#" (`asGiven`) skips only that reading of "now";
// the value is stored in the dataset's form all the same. None where ExifTool refuses the value
// as no date or time.
enum class IptcNow { No, Date, Time };
struct IptcStoredDateTime {
    QString text;
    bool offsetIsLocal = false;
    IptcNow now = IptcNow::No;
};
std::optional<IptcStoredDateTime> iptcStoredDateTime(const IptcDateTimeDataset &dataset, const QString &value,
                                                     bool asGiven = false);

// The value a shift (`forward` for "+=", otherwise "-=") by `shift` leaves where a dataset
// held `stored`, as ExifTool stores it: a time moves by the shift's hours, minutes and seconds
// around the clock, its offset kept; a date by the shift's days, keeping the last four digits
// of its year (the year after 9999 is stored 0000, the one before 0001 is 0000 and then 9999),
// and a date of the year 0000 stays as it is (ExifTool does not shift from it). None for a
// shift or a value in a form not worked out here (years or months, signs, fractions): ExifTool
// alone knows it.
std::optional<IptcStoredDateTime> iptcShiftedDateTime(const IptcDateTimeDataset &dataset, const QString &stored,
                                                      const QString &shift, bool forward);

// Whether a stored value is the one expected.
bool isStoredAs(const IptcStoredDateTime &expected, const QString &stored);
// The same as keys, so that many stored values are matched by a lookup rather than each
// against each: a stored value is the one expected exactly where its key for expected values
// of that kind (the same `now` and `offsetIsLocal`) is the expected value's key. None where
// it matches no value of that kind.
std::optional<QString> iptcStoredKey(const IptcStoredDateTime &kind, const QString &stored);
QString iptcExpectedKey(const IptcStoredDateTime &expected);
