/*
 * Reads date and time parts from a name by a pattern of %-tokens, where each token takes a run of
 * digits after skipping non-digits, and turns them into the batch's running date.
 * setBatchDateFromParts fills a missing day or time from the job's set-to fields. It keeps the
 * previous batch date for the same day when a sub-second shift is set, and clears the date when
 * the parts form no valid one. File names are scanned leniently; folder names are scanned
 * strictly, innermost first, and the first with a full date wins.
 */
#include "batch/name_dates.h"

#include "batch/number_text.h"
#include "batch/shift_values.h"

namespace {

// Takes up to `maxDigits` digits after skipping everything that is not a digit.
qint64 takeDigits(const QString &name, qsizetype &pos, int maxDigits)
{
    // Only ASCII digits count. For "ab1234567" with at most 4 digits this gives 1234 and leaves
    // `pos` at the "5"; no digits left gives 0.
    while (pos < name.size() && !(name[pos] >= QLatin1Char('0') && name[pos] <= QLatin1Char('9')))
        ++pos;
    qint64 value = 0;
    int taken = 0;
    while (pos < name.size() && taken < maxDigits && name[pos] >= QLatin1Char('0') && name[pos] <= QLatin1Char('9')) {
        value = value * 10 + (name[pos].unicode() - '0');
        ++pos;
        ++taken;
    }
    return value;
}

} // namespace

NameScan scanNamePattern(const QString &pattern, const QString &name, bool strict)
{
    NameScan r;
    const qsizetype firstPercent = pattern.indexOf(QLatin1Char('%'));
    qsizetype pos = 0;
    // For "5%Y" the scan starts at index 4. A column past the name's end makes every token read 0.
    if (firstPercent >= 1) {
        // A number before the first token is the column the scan starts at, counted from 1.
        // Text that is no positive number starts at the beginning.
        const qint64 column = leadingInteger(pattern.left(firstPercent));
        pos = column >= 1 ? column - 1 : 0;
    }
    // A trailing "%" has no letter and is ignored; an unknown letter is skipped and then read as
    // plain pattern text.
    for (qsizetype i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern[i] != QLatin1Char('%'))
            continue;
        const QChar token = pattern[i + 1];
        const QChar lower = token.toLower();
        int digits = 0;
        qint64 *part = nullptr;
        switch (lower.unicode()) {
        // A lowercase y reads two digits only in lenient scans; an uppercase Y, or any strict
        // scan, reads four.
        case 'y': part = &r.year; digits = (strict || token == QLatin1Char('Y')) ? 4 : 2; break;
        case 'm': part = &r.month; digits = 2; break;
        case 'd': part = &r.day; digits = 2; break;
        case 'h': part = &r.hour; digits = 2; break;
        case 'i': part = &r.minute; digits = 2; break;
        case 's': part = &r.second; digits = 2; break;
        case 'x': part = &r.subsec; digits = 6; break;
        default: continue;
        }
        ++i;  // the token's letter is consumed
        *part = takeDigits(name, pos, digits);
        if (!strict) {
            if (part == &r.year)
                r.year = r.year < 40 ? 2000 + r.year : r.year < 100 ? 1900 + r.year : r.year;
            continue;
        }
        auto accept = [&](qint64 lo, qint64 hi) { return *part >= lo && *part <= hi; };
        if (part == &r.year || part == &r.month || part == &r.day) {
            // Day 0 is accepted here. A refused part returns at once, so nParsed stays below 3 and
            // the folder is passed over; a repeated date token is counted again.
            const bool ok = part == &r.year ? accept(1800, 3000) : part == &r.month ? accept(1, 12) : accept(0, 31);
            if (!ok)
                return r;
            ++r.nParsed;
        } else if (part == &r.hour || part == &r.minute || part == &r.second) {
            // Sub-seconds are not range-checked.
            if (!accept(0, part == &r.hour ? 23 : 59)) {
                r.timeBad = true;
                return r;
            }
        }
    }
    return r;
}

void setBatchDateFromParts(const BatchJob &job, BatchState &s, const NameScan &parts)
{
    s.year = parts.year; s.month = parts.month; s.day = parts.day;
    s.hour = parts.hour; s.minute = parts.minute; s.second = parts.second; s.subsec = parts.subsec;
    const bool sameDay = s.batchDate && s.batchDate->date().year() == s.year
        && s.batchDate->date().month() == s.month && s.batchDate->date().day() == s.day;
    // The batch date is rebuilt unless the day matches and a sub-second shift is set; in that case
    // the previous date is kept and only dateValue is refreshed.
    if (!sameDay || s.shSubsec == 0) {
        if (s.day == 0) {
            s.day = leadingInteger(job.setTo[SetDay]);
            if (s.day == 0)
                s.day = 1;
        }
        // A time of all zeros is read as no time, so the job's set time is used, and its
        // sub-second replaces any scanned one.
        if (s.hour == 0 && s.minute == 0 && s.second == 0) {
            s.hour = leadingInteger(job.setTo[SetHour]);
            s.minute = leadingInteger(job.setTo[SetMinute]);
            s.second = leadingInteger(job.setTo[SetSecond]);
            s.subsec = leadingInteger(job.setTo[SetSubSecond]);
        }
        const auto fits = [](qint64 v, qint64 lo, qint64 hi) { return v >= lo && v <= hi; };
        // The range check keeps the QDate constructor to plain values; QDate's own check then
        // refuses days such as February 30.
        const QDate date = fits(s.year, 1, 9999) && fits(s.month, 1, 12) && fits(s.day, 1, 31)
            ? QDate(int(s.year), int(s.month), int(s.day)) : QDate();
        const QTime time = fits(s.hour, 0, 23) && fits(s.minute, 0, 59) && fits(s.second, 0, 59)
            ? QTime(int(s.hour), int(s.minute), int(s.second)) : QTime();
        if (!date.isValid() || !time.isValid()) {
            // The file gets nothing from its name: no date, and none of the sequence of the
            // file before; the next file starts a series of its own.
            s.dateValue.clear();
            s.batchDate.reset();
            s.subsecValue = 0;
            return;
        }
        s.batchDate = localClockTime(date, time);
        s.subsecValue = s.subsec;
    }
    s.dateValue = dateValueOf(*s.batchDate);
    s.isStatic = 0;
}

void dateFromFileName(const BatchJob &job, BatchState &s, const QString &path)
{
    // Only the last path element is scanned, with its surrounding blanks trimmed.
    const QString name = path.section(QLatin1Char('/'), -1).trimmed();
    setBatchDateFromParts(job, s, scanNamePattern(s.namePattern, name, false));
}

void dateFromFolderNames(const BatchJob &job, BatchState &s, const QString &path)
{
    const QStringList elements = path.split(QLatin1Char('/'));
    // Starting at size minus 2 skips the file's own name.
    for (qsizetype i = elements.size() - 2; i >= 0; --i) {
        const NameScan scan = scanNamePattern(s.namePattern, elements[i], true);
        if (scan.nParsed == 3 && !scan.timeBad) {
            setBatchDateFromParts(job, s, scan);
            return;
        }
    }
    // No folder gave a date, so the date text is cleared; unlike invalid parts, this leaves the
    // running batch date in place.
    s.dateValue.clear();
}
