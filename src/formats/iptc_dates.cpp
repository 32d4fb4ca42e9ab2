#include "formats/iptc_dates.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <iterator>

namespace {

struct Named {
    const char *name;
    IptcDateTimeDataset dataset;
};

// The datasets ExifTool's IPTC table gives as dates and times.
constexpr Named kDatasets[] = {
    {"DateSent", {1, 70, false, false}},           {"TimeSent", {1, 80, true, false}},
    {"ReleaseDate", {2, 30, false, false}},        {"ReleaseTime", {2, 35, true, false}},
    {"ExpirationDate", {2, 37, false, false}},     {"ExpirationTime", {2, 38, true, false}},
    {"ReferenceDate", {2, 47, false, true}},       {"DateCreated", {2, 55, false, false}},
    {"TimeCreated", {2, 60, true, false}},         {"DigitalCreationDate", {2, 62, false, false}},
    {"DigitalCreationTime", {2, 63, true, false}},
};

QString twoDigits(int n) { return QString::number(std::abs(n)).rightJustified(2, QLatin1Char('0')); }

// ExifTool's reading of a date: the last four digits, two and two that it finds, each pair
// perhaps after one separator.
std::optional<IptcStoredDateTime> storedDate(const QString &value)
{
    static const QRegularExpression form(QStringLiteral("^.*(\\d{4})[-:/.]?(\\d{2})[-:/.]?(\\d{2}).*$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = form.match(value);
    if (!m.hasMatch())
        return std::nullopt;
    return IptcStoredDateTime{m.captured(1) + m.captured(2) + m.captured(3)};
}

// ExifTool's reading of a time: hours, minutes and seconds at the end of the value (a colon
// after the hours, or none after the minutes), then an offset, "Z" for UTC, or none, for which
// it takes the system's.
std::optional<IptcStoredDateTime> storedTime(const QString &value)
{
    static const QRegularExpression form(
        QStringLiteral("^(.*?)\\b(\\d{1,2})(:?)(\\d{2})(:?)(\\d{2})(\\S*)\\s*$"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = form.match(value);
    if (!m.hasMatch() || (m.captured(3).isEmpty() && !m.captured(5).isEmpty()))
        return std::nullopt;
    const QString time = twoDigits(m.captured(2).toInt()) + m.captured(4) + m.captured(6);
    static const QRegularExpression offsetForm(QStringLiteral("([+-]\\d{1,2}):?(\\d{2})"));
    const QString rest = m.captured(7);
    if (const QRegularExpressionMatch offset = offsetForm.match(rest); offset.hasMatch()) {
        const int hours = offset.captured(1).toInt();
        return IptcStoredDateTime{time + (hours < 0 ? QLatin1Char('-') : QLatin1Char('+')) + twoDigits(hours)
                                  + offset.captured(2)};
    }
    if (rest.contains(QLatin1Char('Z'), Qt::CaseInsensitive))
        return IptcStoredDateTime{time + QStringLiteral("+0000")};
    return IptcStoredDateTime{time, true};
}

// A shift as ExifTool reads one without a sign or fraction: a date part (its last number the
// days, before them months and years) and a time part (hours first, then minutes, seconds);
// with a single part, a time for a time value and a date for a date value. Parts left out
// count 0.
struct Shift {
    int years = 0, months = 0, days = 0;
    qint64 seconds = 0;
};

std::optional<Shift> shiftOf(const QString &text, bool ofTime)
{
    static const QRegularExpression part(QStringLiteral("^\\d*(:\\d*){0,2}$"));
    const QStringList words = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty() || words.size() > 2
        || std::any_of(words.begin(), words.end(), [](const QString &w) { return !part.match(w).hasMatch(); }))
        return std::nullopt;
    const auto numbers = [](const QString &word) {
        QList<int> n;
        for (const QString &p : word.split(QLatin1Char(':')))
            n << p.toInt();
        return n;
    };
    Shift shift;
    const bool dateFirst = words.size() == 2 || !ofTime;
    if (dateFirst) {
        QList<int> date = numbers(words.first());
        shift.days = date.takeLast();
        shift.months = date.isEmpty() ? 0 : date.takeLast();
        shift.years = date.isEmpty() ? 0 : date.takeLast();
    }
    if (words.size() == 2 || ofTime) {
        const QList<int> time = numbers(words.last());
        shift.seconds = time.value(0) * 3600LL + time.value(1) * 60LL + time.value(2);
    }
    return shift;
}

} // namespace

std::optional<IptcDateTimeDataset> iptcDateTimeDataset(const QString &tagName)
{
    const auto found = std::find_if(std::begin(kDatasets), std::end(kDatasets), [&](const Named &n) {
        return tagName.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0;
    });
    return found == std::end(kDatasets) ? std::nullopt : std::optional(found->dataset);
}

std::optional<IptcDateTimeDataset> iptcDateTimeDatasetAt(int record, int number)
{
    const auto found = std::find_if(std::begin(kDatasets), std::end(kDatasets), [&](const Named &n) {
        return n.dataset.record == record && n.dataset.number == number;
    });
    return found == std::end(kDatasets) ? std::nullopt : std::optional(found->dataset);
}

std::optional<IptcStoredDateTime> iptcStoredDateTime(const IptcDateTimeDataset &dataset, const QString &value,
                                                     bool asGiven)
{
    if (!asGiven && value.compare(QLatin1String("now"), Qt::CaseInsensitive) == 0)
        return IptcStoredDateTime{{}, false, dataset.isTime ? IptcNow::Time : IptcNow::Date};
    return dataset.isTime ? storedTime(value) : storedDate(value);
}

std::optional<IptcStoredDateTime> iptcShiftedDateTime(const IptcDateTimeDataset &dataset, const QString &stored,
                                                      const QString &shift, bool forward)
{
    const std::optional<Shift> by = shiftOf(shift, dataset.isTime);
    const int sign = forward ? 1 : -1;
    if (!by)
        return std::nullopt;
    if (dataset.isTime) {
        static const QRegularExpression form(QStringLiteral("^(\\d\\d)(\\d\\d)(\\d\\d)([+-]\\d{4})?$"));
        const QRegularExpressionMatch m = form.match(stored);
        if (!m.hasMatch())
            return std::nullopt;
        constexpr qint64 day = 86400;
        const qint64 at = m.captured(1).toInt() * 3600LL + m.captured(2).toInt() * 60LL + m.captured(3).toInt();
        const qint64 moved = ((at + sign * by->seconds) % day + day) % day;
        const QString time = twoDigits(int(moved / 3600)) + twoDigits(int(moved / 60 % 60)) + twoDigits(int(moved % 60));
        // A time stored without its offset is written back with the system's.
        return m.captured(4).isEmpty() ? IptcStoredDateTime{time, true} : IptcStoredDateTime{time + m.captured(4)};
    }
    if (by->years != 0 || by->months != 0)
        return std::nullopt;
    static const QRegularExpression yearZero(QStringLiteral("^0000\\d{4}$"));
    if (yearZero.match(stored).hasMatch())
        return IptcStoredDateTime{stored};
    const QDate date = QDate::fromString(stored, QStringLiteral("yyyyMMdd"));
    if (!date.isValid())
        return std::nullopt;
    const QDate moved = date.addDays(sign * by->days);
    // Qt counts no year 0 (1 BC is -1); ExifTool does, and keeps four digits of the year.
    const int year = moved.year() < 0 ? moved.year() + 1 : moved.year();
    return IptcStoredDateTime{QString::number((year % 10000 + 10000) % 10000).rightJustified(4, QLatin1Char('0'))
                              + moved.toString(QStringLiteral("MMdd"))};
}

std::optional<QString> iptcStoredKey(const IptcStoredDateTime &kind, const QString &stored)
{
    if (kind.now == IptcNow::Date)
        return QDate::fromString(stored, QStringLiteral("yyyyMMdd")).isValid() ? std::optional<QString>(QString())
                                                                                : std::nullopt;
    if (kind.now == IptcNow::Time) {
        static const QRegularExpression time(QStringLiteral("^([01]\\d|2[0-3])[0-5]\\d[0-5]\\d[+-]\\d{4}$"));
        return time.match(stored).hasMatch() ? std::optional<QString>(QString()) : std::nullopt;
    }
    if (!kind.offsetIsLocal)
        return stored;
    // The offset is a sign and four digits: what comes before it is the time.
    constexpr qsizetype kOffsetSize = 5;
    static const QRegularExpression offset(QStringLiteral("^[+-]\\d{4}$"));
    if (stored.size() < kOffsetSize || !offset.match(stored.right(kOffsetSize)).hasMatch())
        return std::nullopt;
    return stored.chopped(kOffsetSize);
}

QString iptcExpectedKey(const IptcStoredDateTime &expected)
{
    return expected.now == IptcNow::No ? expected.text : QString();
}

bool isStoredAs(const IptcStoredDateTime &expected, const QString &stored)
{
    return iptcStoredKey(expected, stored) == iptcExpectedKey(expected);
}
