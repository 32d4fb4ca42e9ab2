/*
 * Finds IPTC date and time datasets in a fixed table, either by tag name or by record and number.
 * It also turns a written value into the text ExifTool stores for that dataset. iptcStoredDateTime
 * picks the date or the time reading by the entry's isTime flag. A time given without an offset is
 * marked offsetIsLocal, and isStoredAs then accepts that time followed by any signed four-digit
 * offset.
 */
#include "batch/iptc_dates.h"

#include <QRegularExpression>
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

// Drops the sign and pads to two digits, e.g. -5 gives "05"; storedTime writes the sign itself.
QString twoDigits(int n) { return QString::number(std::abs(n)).rightJustified(2, QLatin1Char('0')); }

// ExifTool's reading of a date: the last four digits, two and two that it finds, each pair
// perhaps after one separator.
std::optional<IptcStoredDateTime> storedDate(const QString &value)
{
    // Greedy leading ".*" makes the match the last run of eight digits, e.g. "2024:05:06" gives
    // "20240506".
    static const QRegularExpression form(QStringLiteral("^.*(\\d{4})[-:/.]?(\\d{2})[-:/.]?(\\d{2}).*$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = form.match(value);
    if (!m.hasMatch())
        return std::nullopt;
    return IptcStoredDateTime{m.captured(1) + m.captured(2) + m.captured(3)};
}

// ExifTool's reading of a time: hours, minutes and seconds at the end of the value (with
// colons between all of them or none), then an offset, "Z" for UTC, or none, for which it
// takes the system's.
std::optional<IptcStoredDateTime> storedTime(const QString &value)
{
    static const QRegularExpression form(
        QStringLiteral("^(.*?)\\b(\\d{1,2})(:?)(\\d{2})(:?)(\\d{2})(\\S*)\\s*$"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = form.match(value);
    // Refuses times with a colon only between minutes and seconds, such as "1230:45".
    if (!m.hasMatch() || (m.captured(3).isEmpty() && !m.captured(5).isEmpty()))
        return std::nullopt;
    // Pads a one-digit hour, e.g. "9:05:07+02:00" gives "090507" here and "+0200" below.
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
    // No offset and no "Z": the stored offset is the system's, so only the time is fixed.
    return IptcStoredDateTime{time, true};
}

} // namespace

// Matches names case-insensitively, e.g. "datecreated" finds record 2, dataset 55.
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

std::optional<IptcStoredDateTime> iptcStoredDateTime(const IptcDateTimeDataset &dataset, const QString &value)
{
    return dataset.isTime ? storedTime(value) : storedDate(value);
}

bool isStoredAs(const IptcStoredDateTime &expected, const QString &stored)
{
    if (!expected.offsetIsLocal)
        return stored == expected.text;
    // With expected "090507" and a local offset, "090507+0100" matches but "090507Z" does not.
    static const QRegularExpression offset(QStringLiteral("^[+-]\\d{4}$"));
    return stored.startsWith(expected.text) && offset.match(stored.mid(expected.text.size())).hasMatch();
}
