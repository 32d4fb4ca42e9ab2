/*
 * Puts each file's date into s.dateValue in ExifTool's "YYYY:MM:DD HH:MM:SS" form, taken from the
 * getfileinfo tool, from the file system, or from a metadata tag. An empty value means the file
 * gets no date. A date that is found resets the sub-second counter and the shift flag, so the date
 * is set as it stands rather than shifted.
 */
#include "batch/date_sources.h"

#include "platform/file_dates.h"

#include "batch/shift_values.h"
#include "platform/process_runner.h"

#include <QRegularExpression>

QString dateFromGetfileOutput(const QString &output)
{
    static const QRegularExpression shape(
        QStringLiteral("^\\s*(\\d{2})/(\\d{2})/(\\d{4}) (\\d{2}:\\d{2}:\\d{2})\\s*$"));
    const QRegularExpressionMatch m = shape.match(output);
    if (!m.hasMatch())
        return {};
    // Reorders month, day and year: "07/04/2021 05:06:07" becomes "2021:07:04 05:06:07".
    return m.captured(3) + QLatin1Char(':') + m.captured(1) + QLatin1Char(':') + m.captured(2) + QLatin1Char(' ')
        + m.captured(4);
}

void dateFromFileSystem(BatchState &s, FileDateKind kind, const QString &path, const QString &pathToGetfile)
{
    if (!pathToGetfile.isEmpty()) {
        // -d asks the tool for the creation date, -m for the modification date; the result stands
        // on the output alone.
        const ProcessResult r = runProgram(
            pathToGetfile, {kind == FileDateKind::Creation ? QStringLiteral("-d") : QStringLiteral("-m"), path});
        s.dateValue = dateFromGetfileOutput(r.output);
    } else {
        const QDateTime moment = kind == FileDateKind::Creation ? birthTime(path) : modificationTime(path);
        s.dateValue = moment.isValid() ? dateValueOf(moment.toLocalTime()) : QString();
    }
    // When no date is found, subsecValue and isStatic keep the values they had.
    if (s.dateValue.isEmpty())
        return;
    s.subsecValue = 0;
    s.isStatic = 0;
}

void dateFromExifTag(BatchState &s, const QString &readerElement0)
{
    // Dashes become colons so that "2021-07-04 05:06:07" fits the shape; a dash anywhere else in
    // the text is changed too.
    const QString value = QString(readerElement0).replace(QLatin1Char('-'), QLatin1Char(':'));
    // The tag's own text is written as it stands, but only when it begins with a real
    // date and time: an all-zero or partial date gives the file no date.
    static const QRegularExpression shape(
        QStringLiteral("^(\\d{1,4}):(\\d{1,2}):(\\d{1,2}) (\\d{1,2}):(\\d{1,2}):(\\d{1,2})"));
    const QRegularExpressionMatch m = shape.match(value);
    const auto n = [&m](int i) { return m.captured(i).toInt(); };
    // QDate refuses a year, month or day of 0, so "0000:00:00 00:00:00" gives no date. Text after
    // the seconds, such as a zone, is kept in the written value.
    if (!m.hasMatch() || !QDate(n(1), n(2), n(3)).isValid() || !QTime(n(4), n(5), n(6)).isValid()) {
        s.dateValue.clear();
        return;
    }
    s.dateValue = value;
    s.subsecValue = 0;
    s.isStatic = 0;
}
