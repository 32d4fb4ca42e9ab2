#include "batch/shift_values.h"

#include "app/app_texts.h"
#include "batch/job_validation.h"
#include "batch/number_text.h"

#include <QTimeZone>

QDateTime localClockTime(const QDate &date, const QTime &time)
{
    if (!date.isValid() || !time.isValid())
        return {};
    const QDateTime local(date, time, Qt::LocalTime);
    if (local.isValid())
        return local;
    // Skipped by the change of the clocks: the offset of the day before (a change skips
    // at most a day's hours), or failing that of the moment the clock time names in UTC.
    QDateTime before(date.addDays(-1), time, Qt::LocalTime);
    if (!before.isValid())
        before = QDateTime(date, time, Qt::UTC).toLocalTime();
    return QDateTime(date, time, Qt::OffsetFromUTC, before.offsetFromUtc());
}

QString dateValueOf(const QDateTime &moment)
{
    const QDate d = moment.date();
    const QTime t = moment.time();
    return padded(d.year(), 4) + QLatin1Char(':') + padded(d.month(), 2) + QLatin1Char(':') + padded(d.day(), 2)
        + QLatin1Char(' ') + padded(t.hour(), 2) + QLatin1Char(':') + padded(t.minute(), 2) + QLatin1Char(':')
        + padded(t.second(), 2);
}

void checkShiftFields(BatchJob &job, BatchState &s)
{
    const bool withDays = job.useDate == 0;
    struct Row {
        int field;
        qint64 *value;
        qint64 limit;  // accepted: -limit..limit (sub-seconds 0..limit)
        QString label, hint;
    };
    const Row rows[] = {
        {ShiftDays, &s.shDays, 9999, AppTexts::ltCheckDays(), QStringLiteral(". Max +/-9999")},
        {ShiftHours, &s.shHours, 23, AppTexts::ltCheckHours(), QStringLiteral(" (+/-00...+/-23)")},
        {ShiftMinutes, &s.shMinutes, 59, AppTexts::ltCheckMinutes(),
         withDays ? QStringLiteral(" (+/-00...+/-59)") : QStringLiteral("). Use +/-00 ... +/-59")},
        {ShiftSeconds, &s.shSeconds, 59, AppTexts::ltCheckSeconds(), QStringLiteral(" (+/-00...+/-59)")},
        {ShiftSubSeconds, &s.shSubsec, 999, AppTexts::ltCheckSubSeconds(),
         withDays ? QStringLiteral("). Use +000 ... +999") : QStringLiteral(" (+000...+999)")},
    };
    bool largerFilled = false;  // the next larger field of the row holds text
    for (const Row &row : rows) {
        if (row.field == ShiftDays && !withDays)
            continue;
        QString &text = job.shift[row.field];
        if (text.trimmed().isEmpty()) {
            if (largerFilled)
                text = QStringLiteral("0");
            // A field set to "0" counts as filled for the next smaller one.
            largerFilled = largerFilled && !text.isEmpty();
            continue;
        }
        largerFilled = true;
        qint64 value = leadingInteger(text);
        const qint64 min = row.field == ShiftSubSeconds ? 0 : -row.limit;
        const bool inRange = value >= min && value <= row.limit;
        if (!inRange) {
            addProblem(s, s.intervalPrefix + row.label, value, row.hint);
        } else if (value < 0 && row.field >= ShiftHours && row.field <= ShiftSeconds) {
            // A negative larger part already gives the direction; smaller parts are its magnitude.
            bool largerNegative = s.shDays < 0;
            if (row.field >= ShiftMinutes)
                largerNegative = largerNegative || s.shHours < 0;
            if (row.field >= ShiftSeconds)
                largerNegative = largerNegative || s.shMinutes < 0;
            if (largerNegative)
                value = -value;
        }
        *row.value = value;
        text = QString::number(value);
    }
}

namespace {

qint64 magnitudeSeconds(const BatchState &s)
{
    return std::abs(s.shDays) * 86400 + std::abs(s.shHours) * 3600 + std::abs(s.shMinutes) * 60
        + std::abs(s.shSeconds);
}

} // namespace

void makeShiftValues(const BatchJob &job, BatchState &s)
{
    if (!s.problemText.isEmpty())
        return;
    if (job.useDate == 3 || job.useDate == 4) {
        const bool negative = s.shHours < 0 || s.shMinutes < 0 || s.shSeconds < 0;
        const double total = double(std::abs(s.shHours) * 3600 + std::abs(s.shMinutes) * 60 + std::abs(s.shSeconds));
        s.shiftTotal = negative ? -total : total;
        return;
    }
    if (s.isStatic == 0) {
        if (s.dateGiven) {
            // The checks leave a valid date and time; a year beyond what a date can hold
            // (the year has no upper bound there) gives no date rather than a wrong one.
            const QDate date = s.year <= 9999 ? QDate(int(s.year), int(s.month), int(s.day)) : QDate();
            const QDateTime moment = localClockTime(date, QTime(int(s.hour), int(s.minute), int(s.second)));
            if (moment.isValid()) {
                s.batchDate = moment;
                s.dateValue = dateValueOf(moment);
            }
            const bool negative = s.shDays < 0 || s.shHours < 0 || s.shMinutes < 0 || s.shSeconds < 0;
            const double total = double(magnitudeSeconds(s));
            s.shiftTotal = negative ? -total : total;
        }
        s.subsecValue = s.subsec;
        return;
    }
    if (s.shDays != 0 || s.shHours != 0 || s.shMinutes != 0 || s.shSeconds != 0) {
        s.dateValue = QStringLiteral("::0") + QString::number(std::abs(s.shDays)) + QLatin1Char(' ')
            + padded(std::abs(s.shHours), 2) + QLatin1Char(':') + padded(std::abs(s.shMinutes), 2)
            + QLatin1Char(':') + padded(std::abs(s.shSeconds), 2);
        s.shiftTotal = 0;
        // The direction is the sign of the largest part that is not zero.
        const qint64 largest = s.shDays != 0 ? s.shDays : s.shHours != 0 ? s.shHours
                             : s.shMinutes != 0 ? s.shMinutes : s.shSeconds;
        s.isStatic = largest < 0 ? -magnitudeSeconds(s) : magnitudeSeconds(s);
    }
    s.subsecValue = s.shSubsec;
}
