/*
 * Reads dates and an image number out of the tool's listing lines. dateOfTag takes the first line
 * of one tag whose date is usable. numberAndDate looks up, for each search-order entry, the last
 * line of that tag, then takes the number from the first entry that has a line and the date from
 * the first entry whose line yields both date and time fields. Items not found stay "0".
 */
#include "app/metadata_listing.h"

#include <QRegularExpression>
#include <cmath>
#include <optional>

namespace {

struct DateParts {
    QString year, month, day, hour, minute, second;
};

// A time-zone suffix ("+02:00", "-0500", "Z") says where, not when: the callers want
// the local date and time as written.
QString withoutZone(const QString &time)
{
    // "10:20:30+02:00" becomes "10:20:30"; a suffix at the very start is kept, so a word that is
    // only "Z" stays as it is.
    static const QRegularExpression zone(QStringLiteral("(?:[Zz]|[+-]\\d{2}(?::?\\d{2})?)$"));
    QString t = time;
    const QRegularExpressionMatch m = zone.match(t);
    if (m.hasMatch() && m.capturedStart() > 0)
        t.truncate(m.capturedStart());
    return t;
}

bool isZeroDate(const QStringList &fields)
{
    bool allZero = true;
    // Only year, month and day are checked: "0000:00:00" is a zero date, "2020:00:00" is not, and
    // a field that is not a number makes the date count as not zero.
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const int value = fields.at(i).trimmed().toInt(&ok);
        allZero = allZero && ok && value == 0;
    }
    return allZero;
}

// The date fields of a "yyyy:mm:dd" word, or nothing when the word holds no usable date.
std::optional<QStringList> dateFields(const QString &word)
{
    const QStringList fields = word.split(QLatin1Char(':'));
    // A word with fewer than three colon-separated fields, such as "2020-01-01", gives nothing.
    if (fields.size() < 3 || isZeroDate(fields))
        return std::nullopt;
    return fields.mid(0, 3);
}

// The time fields of a "hh:mm:ss" word (zone removed; missing seconds are "00").
std::optional<QStringList> timeFields(const QString &word)
{
    QStringList fields = withoutZone(word).split(QLatin1Char(':'));
    // An empty hour, as in ":20", gives nothing; "10:20" gets "00" seconds, and "10:20:30.5+01:00"
    // gives 10, 20 and "30.5".
    if (fields.size() < 2 || fields.at(0).isEmpty())
        return std::nullopt;
    if (fields.size() == 2)
        fields << QStringLiteral("00");
    return fields.mid(0, 3);
}

bool lineIsTag(const QString &line, const QString &needle)
{
    // Case is ignored, so the needle "datetimeoriginal:" matches "DateTimeOriginal: ...".
    return line.startsWith(needle, Qt::CaseInsensitive);
}

// A search-order entry is "row-TagName"; two characters or fewer name no tag.
QString tagOfEntry(const QString &entry) { return entry.size() > 2 ? entry.mid(2) : QString(); }

// For each entry (up to `count`), the last listing line of that tag, or empty.
QStringList lastLinesOf(const QStringList &lines, const QStringList &entries, int count)
{
    QStringList found_lines;
    // Every line is scanned for each entry and the last match kept, so a tag listed under several
    // groups gives its last line.
    for (int i = 0; i < std::min<int>(count, entries.size()); ++i) {
        const QString tag = tagOfEntry(entries.at(i));
        QString found;
        if (!tag.isEmpty()) {
            const QString needle = tag + QLatin1Char(':');
            for (const QString &line : lines)
                if (lineIsTag(line, needle))
                    found = line;
        }
        found_lines << found;
    }
    return found_lines;
}

int digitCount(const QString &setDigits)
{
    // "0-3" gives 3: the two-character prefix is skipped, a fraction is cut, a word that is not a
    // number gives 0, and the count is kept within 0 to 6.
    const double n = std::trunc(setDigits.mid(2).toDouble());
    return static_cast<int>(std::clamp(n, 0.0, 6.0));
}

} // namespace

QStringList splitListingLines(const QString &output)
{
    // The alternatives are tried left to right, so CR LF is one line end, not two.
    static const QRegularExpression lineEnd(QStringLiteral("\\r\\n|\\r|\\n"));
    return output.split(lineEnd);
}

QStringList dateOfTag(const QStringList &lines, const QString &tagName)
{
    // Eight "0" items; only item 0 is ever filled here.
    QStringList result(8, QStringLiteral("0"));
    const QString needle = tagName.toLower() + QLatin1Char(':');
    for (const QString &line : lines) {
        if (!line.toLower().startsWith(needle))
            continue;
        // Split on single spaces: "DateTimeOriginal: 2020:05:01 10:20:30" gives three words, the
        // date second; the time is read only when there are exactly three words, otherwise it is
        // noon.
        const QStringList words = line.split(QLatin1Char(' '));
        if (words.size() < 2)
            continue;
        const std::optional<QStringList> date = dateFields(words.at(1));
        if (!date)
            continue;
        QString value = date->at(0).trimmed() + QLatin1Char(':') + date->at(1) + QLatin1Char(':') + date->at(2);
        std::optional<QStringList> time;
        if (words.size() == 3)
            time = timeFields(words.at(2));
        value += QLatin1Char(' ') + (time ? time->join(QLatin1Char(':')) : QStringLiteral("12:00:00"));
        result[0] = value;
        return result;
    }
    return result;
}

QStringList numberAndDate(const QStringList &lines, const ListingSearchOrder &order)
{
    const int digits = digitCount(order.setDigits);
    QStringList result(8, QStringLiteral("0"));
    // Zeros until a number is found, "000" for a digit count of 3.
    result[0] = QString(digits, QLatin1Char('0'));

    for (const QString &line : lastLinesOf(lines, order.setNumbers, 8)) {
        if (line.isEmpty())
            continue;
        // "ImageNumber: 42" becomes "ImageNumber 42", and "42" is padded to "042" for three
        // digits; a longer number is kept whole.
        const QStringList words = QString(line).remove(QLatin1Char(':')).split(QLatin1Char(' '));
        result[0] = words.value(1).rightJustified(digits, QLatin1Char('0'));
        break;
    }

    const QStringList dateLines = lastLinesOf(lines, order.setDates, 7);
    // None of the date tags is listed: a one-item list, the number alone.
    if (std::all_of(dateLines.begin(), dateLines.end(), [](const QString &l) { return l.isEmpty(); }))
        return result.mid(0, 1);

    for (const QString &line : dateLines) {
        if (line.isEmpty())
            continue;
        QStringList words = line.split(QLatin1Char(' '));
        // "2020:05:01" becomes "2020:05:01:01:01", of which dateFields keeps the first three
        // fields; "2020" becomes "2020:01:01".
        if (words.size() == 2) {
            // A year alone becomes the first of January; a date without time gets noon.
            words[1] += QStringLiteral(":01:01");
            words << QStringLiteral("12:00:00");
        }
        if (words.size() != 3 || words.at(1).isEmpty())
            continue;
        const std::optional<QStringList> date = dateFields(words.at(1));
        const std::optional<QStringList> time = timeFields(words.at(2));
        if (!date || !time)
            continue;
        // The fields go in as written, neither trimmed nor padded: items 1 to 3 the date, 4 to 6
        // the time.
        for (int i = 0; i < 3; ++i) {
            result[1 + i] = date->at(i);
            result[4 + i] = time->at(i);
        }
        return result;
    }
    // Some date tag was listed but no line gave usable fields, so items 1 to 6 stay "0".
    return result;
}
