/*
 * Checks the batch form before any file is touched: each check reads fields of a BatchJob and
 * appends problem lines to the BatchState through addProblem, and the date checks also rewrite
 * numeric fields in place. Numeric date and time fields are described as NumericRow entries and
 * read by readRow, which also records in the state whether any date part was given or missing, so
 * the order in which rows are read matters. Free-tag rows are judged through ownTagRowUsed and
 * checkOwnTagNames. checkJpegValueSizes builds one Source per filled value, each able to produce
 * its tag arguments alone, and binary-searches for the longest part that fits.
 */
#include "batch/job_validation.h"

#include "app/app.h"
#include "app/tag_names.h"
#include "batch/coordinate_text.h"
#include "batch/form_fields.h"
#include "batch/number_text.h"
#include "batch/tag_args.h"
#include "batch/value_limits.h"
#include "platform/format_files.h"
#include "platform/name_text.h"

#include <algorithm>

// The hint follows the number directly: label "Month", value 13 and hint " (01...12)" give "Month
// : 13 (01...12)" and a carriage return.
void addProblem(BatchState &s, const QString &label, qint64 value, const QString &hint)
{
    s.problemText += label + QStringLiteral(" : ") + QString::number(value) + hint + QLatin1Char('\r');
}

void addProblem(BatchState &s, const QString &label)
{
    s.problemText += label + QLatin1Char('\r');
}

namespace {

// One numeric field: its index in job.setTo, where the read number goes, whether a filled field
// counts as a given date part, the inclusive range, and the label and hint of its problem line.
struct NumericRow {
    int field;
    qint64 *variable;
    bool setsDateGiven;
    qint64 min, max;
    QString label, hint;
    // ZeroWhenDateGiven fills an empty field with "0" only when a row read earlier already set
    // dateGiven, so it depends on the rows before it.
    enum { MarkMissing, ZeroWhenDateGiven } whenEmpty;
};

// An empty field leaves the variable unchanged; a filled one is read as its leading integer and
// the field text is replaced by that number, so later steps see the normalized text. An
// out-of-range number is kept and reported.
void readRow(BatchJob &job, BatchState &s, const NumericRow &row)
{
    QString &text = job.setTo[row.field];
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        if (row.whenEmpty == NumericRow::MarkMissing)
            s.dateMissing = true;
        else if (s.dateGiven)
            text = QStringLiteral("0");
        return;
    }
    // Sub-seconds pass false here, so a sub-second value alone does not make a date count as
    // given.
    if (row.setsDateGiven)
        s.dateGiven = true;
    *row.variable = leadingInteger(trimmed);
    text = QString::number(*row.variable);
    if (*row.variable < row.min || *row.variable > row.max)
        addProblem(s, row.label, *row.variable, row.hint);
}

// Used as the year's upper bound: any year from 100 up is accepted.
constexpr qint64 kNoLimit = std::numeric_limits<qint64>::max();

// Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
bool isLeapYear(qint64 y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

} // namespace

void checkSetToFields(BatchJob &job, BatchState &s)
{
    const auto missing = NumericRow::MarkMissing;
    const auto zero = NumericRow::ZeroWhenDateGiven;
    readRow(job, s, {SetYear, &s.year, true, 100, kNoLimit, App::ltCheckYear(), QString(), missing});
    readRow(job, s, {SetMonth, &s.month, true, 1, 12, App::ltCheckMonth(), QStringLiteral(" (01...12)"), missing});

    // The day's upper bound depends on the month and year just read.
    QString &dayText = job.setTo[SetDay];
    // maxDay stays 0 while the day fits and otherwise holds the bound shown in the hint. For month
    // 2 of 2023 and day 29, february is 28, so the hint reads " (01...28)". Day 0 or 32 gets 31
    // whatever the month.
    if (dayText.trimmed().isEmpty()) {
        s.dateMissing = true;
    } else {
        s.dateGiven = true;
        s.day = leadingInteger(dayText);
        dayText = QString::number(s.day);
        qint64 maxDay = 0;
        if (s.day < 1 || s.day > 31)
            maxDay = 31;
        else if ((s.month == 4 || s.month == 6 || s.month == 9 || s.month == 11) && s.day > 30)
            maxDay = 30;
        else if (s.month == 2) {
            const qint64 february = isLeapYear(s.year) ? 29 : 28;
            if (s.day > february)
                maxDay = february;
        }
        if (maxDay > 0)
            addProblem(s, App::ltCheckDay(), s.day, QStringLiteral(" (01...") + QString::number(maxDay) + QLatin1Char(')'));
    }

    readRow(job, s, {SetHour, &s.hour, true, 0, 23, App::ltCheckHour(), QStringLiteral(" (00...23)"), missing});
    // Unlike hour, an empty minute, second or sub-second is not a missing part; it becomes 0 once
    // a date part was given.
    readRow(job, s, {SetMinute, &s.minute, true, 0, 59, App::ltCheckMinute(), QStringLiteral(" (00...59)"), zero});
    readRow(job, s, {SetSecond, &s.second, true, 0, 59, App::ltCheckSecond(), QStringLiteral(" (00...59)"), zero});
    readRow(job, s, {SetSubSecond, &s.subsec, false, 0, 999, App::ltCheckSubSecond(), QStringLiteral(" (000...999)"), zero});

    // Some date parts given and others missing give one line in addition to any range problems.
    if (s.dateGiven && s.dateMissing)
        addProblem(s, App::ltCheckHaveData());
    // The prefix is set only when isStatic is below 1, and is otherwise empty.
    s.intervalPrefix = s.isStatic < 1 ? QLatin1Char(' ') + App::ltInterval() + QStringLiteral(": ") : QString();
}

void checkNameDateFields(BatchJob &job, BatchState &s)
{
    s.namePattern = job.filenamePattern.trimmed();
    // The pattern must hold a year (%Y or %y) and a month (%m). No row below marks a part missing;
    // empty time fields become 0 when a date part was given.
    const bool hasYear = s.namePattern.contains(QLatin1String("%Y")) || s.namePattern.contains(QLatin1String("%y"));
    if (!hasYear || !s.namePattern.contains(QLatin1String("%m")))
        addProblem(s, App::ltCheckPattern());
    const auto zero = NumericRow::ZeroWhenDateGiven;
    readRow(job, s, {SetHour, &s.hour, true, 0, 23, App::ltCheckHour(), QStringLiteral(" (00...23)"), zero});
    readRow(job, s, {SetMinute, &s.minute, true, 0, 59, App::ltCheckMinute(), QStringLiteral(" (00...59)"), zero});
    readRow(job, s, {SetSecond, &s.second, true, 0, 59, App::ltCheckSecond(), QStringLiteral(" (00...59)"), zero});
    readRow(job, s, {SetSubSecond, &s.subsec, false, 0, 999, App::ltCheckSubSecond(), QStringLiteral(" (000...999)"), zero});
}

void checkExifDateField(const BatchJob &job, BatchState &s)
{
    // Fewer than six characters after trimming count as no field.
    if (job.exifDateField.trimmed().length() < 6)
        addProblem(s, App::ltCheckDateField());
}

void checkRenamePattern(const BatchJob &job, BatchState &s)
{
    // Only judged when renaming is on.
    if (job.rename && job.docname.trimmed().length() < 3)
        addProblem(s, App::ltCheckRename());
}

void checkCoordinateFields(const BatchJob &job, BatchState &s)
{
    // Each axis is tied to its field by reference, so the table copies no text.
    const struct {
        Axis axis;
        const QString &field;
        QString (*label)(const QString &);
    } fields[] = {{Axis::Latitude, job.latitude, &App::ltCheckLatitude},
                  {Axis::Longitude, job.longitude, &App::ltCheckLongitude},
                  {Axis::Altitude, job.elevation, &App::ltCheckElevation}};
    // The field as the GPS arguments read it (NULs left out).
    for (const auto &f : fields) {
        // Only these two verdicts are reported; other verdicts add no line.
        const CoordinateReading::Verdict verdict = readCoordinate(f.axis, fieldValue(f.field)).verdict;
        if (verdict == CoordinateReading::NotANumber || verdict == CoordinateReading::OutOfRange)
            addProblem(s, f.label(QString()));
    }
}

void checkLensNumberFields(const BatchJob &job, BatchState &s)
{
    // The focal minimum is read first because it decides whether the other three are judged at
    // all.
    const DecimalField focalMin = readDecimalField(withoutNul(job.focalMin));
    const struct {
        const QString &field;
        QString (*caption)(const QString &);
    } fields[] = {{job.focalMin, &App::ltTab3LensMinF},
                  {job.apertureMin, &App::ltTab3LensMaxA1},
                  {job.focalMax, &App::ltTab3LensMaxF},
                  {job.apertureMax, &App::ltTab3LensMaxA2}};
    // Without a focal minimum above 0 no LensInfo is written, and the others are not read.
    const bool lensInfo = focalMin.verdict == DecimalField::Number && focalMin.number > 0;
    for (const auto &f : fields) {
        // Rows are told apart by address: the focal minimum is always judged, the others only when
        // LensInfo is written.
        if (&f.field != &job.focalMin && !lensInfo)
            continue;
        const DecimalField typed = readDecimalField(withoutNul(f.field));
        if (typed.verdict == DecimalField::NotANumber)
            addProblem(s, f.caption(QString()) + QStringLiteral(" : ") + displayedName(typed.text)
                              + QStringLiteral(" : ") + App::ltCheckLensNumber());
    }
}

namespace {

// A marked row is one whose trimmed name begins with "?".
bool ownTagMarked(const OwnTagRow &row) { return row.name.trimmed().startsWith(QLatin1Char('?')); }

} // namespace

bool ownTagRowUsed(const OwnTagRow &row)
{
    const QString name = row.name.trimmed();
    return !name.isEmpty() && !fieldValue(row.value).isEmpty() && !ownTagMarked(row);
}

void checkOwnTagNames(const BatchJob &job, BatchState &s, const QStringList &writable, const QStringList &groups,
                      const QStringList &shortcuts)
{
    for (qsizetype index = 0; index < job.ownTags.size(); ++index) {
        const OwnTagRow &row = job.ownTags.at(index);
        // A marked row with a value is one the user meant to write: it is named, with its
        // value, rather than left out.
        if (ownTagMarked(row) && !fieldValue(row.value).isEmpty()) {
            QString name = row.name;
            // Removes every "? " in the name, then trims, so the reason is chosen for the bare tag
            // name.
            name.remove(QStringLiteral("? "));
            name = name.trimmed();
            // A refused file tag comes first; a writable name means the row was only marked;
            // otherwise the tag is unknown. The row number shown is one-based.
            const QString reason = isRefusedFreeTag(name)                                 ? App::ltErrorTagFile()
                : isWritableTagName(name, writable, groups, shortcuts) ? App::ltErrorTagMarked()
                                                                       : App::ltErrorTag();
            const QString assignment = displayedName(name) + QLatin1Char(' ') + row.op + QLatin1Char(' ')
                + displayedName(fieldValue(row.value));
            addProblem(s, App::ltErrorTagRow().arg(QString::number(index + 1), assignment) + QStringLiteral(" : ")
                              + reason);
            continue;
        }
        // Marked rows without a value fail ownTagRowUsed and are skipped here too.
        if (!ownTagRowUsed(row))
            continue;
        const QString name = row.name.trimmed();
        const QString label = name + QLatin1Char(' ') + row.op + QStringLiteral(" : ");
        // A refused tag is named as such even when its operator is also invalid.
        if (isRefusedFreeTag(name))
            addProblem(s, label + App::ltErrorTagFile());
        else if (!isWritableTagName(name, writable, groups, shortcuts) || !isValidTagOperator(row.op))
            addProblem(s, label + App::ltErrorTag());
    }
}

void checkOwnTags(const BatchJob &job, BatchState &s)
{
    checkOwnTagNames(job, s, app().exifTags, app().exifGroups, app().exifShortcuts);
}

namespace {

// One value of the form: its label, its text as written, and the arguments it gives alone
// with a text.
struct Source {
    QString label;
    QString text;
    std::function<QStringList(const QString &)> argumentsWith;
};

// One source for each filled form text field and each used free-tag row. The form lambda copies
// the job and clears every other form text field, so its arguments measure that field alone.
QList<Source> valueSources(const BatchJob &job)
{
    QList<Source> sources;
    for (const FormField &f : formTextFields()) {
        if ((job.*f.field).trimmed().isEmpty())
            continue;
        sources.append({f.label(QString()), fieldValue(job.*f.field), [job, f](const QString &text) {
                            BatchJob alone = job;
                            for (const FormField &other : formTextFields())
                                alone.*other.field = QString();
                            alone.*f.field = text;
                            return formTagArguments(alone);
                        }});
    }
    for (const OwnTagRow &row : job.ownTags)
        if (ownTagRowUsed(row))
            sources.append({row.name.trimmed() + QLatin1Char(' ') + row.op, withoutNul(row.value),
                            [row](const QString &text) { return QStringList{ownTagArgument(row, text)}; }});
    return sources;
}

// Counts in code points, so a cut never splits a surrogate pair.
bool fitsWith(const Source &source, const QList<uint> &characters, qsizetype count)
{
    const QString text = QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()), count);
    return fitsInJpeg(jpegBlockBytes(source.argumentsWith(text)));
}

// The most characters of the source's text that fit when it stands alone.
qsizetype mostThatFits(const Source &source, const QList<uint> &characters)
{
    // Assumes an empty text fits and the whole one does not. For ten characters of which six fit:
    // middle 5 fits, low 5; middle 7 fails, high 7; middle 6 fits, low 6; stop and return 6.
    qsizetype low = 0, high = characters.size();  // low fits, high does not
    while (high - low > 1) {
        const qsizetype middle = low + (high - low) / 2;
        (fitsWith(source, characters, middle) ? low : high) = middle;
    }
    return low;
}

bool writesIntoJpeg(const JpegBlockBytes &bytes)
{
    // A value counts toward the joint line only if its arguments put bytes into EXIF, XMP or IPTC.
    return bytes.exif > 0 || bytes.xmp > 0 || bytes.iptc > 0;
}

} // namespace

void checkJpegValueSizes(const BatchJob &job, BatchState &s, const std::function<bool()> &holdsJpeg)
{
    const QList<Source> sources = valueSources(job);
    QStringList all = formTagArguments(job);
    for (const OwnTagRow &row : job.ownTags)
        if (ownTagRowUsed(row))
            all << ownTagArgument(row, row.value);
    // Everything is measured together first; holdsJpeg is called only when that fails, so the file
    // list is searched only for oversized values.
    if (fitsInJpeg(jpegBlockBytes(all)) || !holdsJpeg())
        return;
    bool named = false;
    QStringList together;
    for (const Source &source : sources) {
        const QList<uint> characters = source.text.toUcs4();
        // The length reported is in code points, matching the maximum from mostThatFits.
        if (!fitsWith(source, characters, characters.size())) {
            addProblem(s, source.label + QStringLiteral(" : ") + App::ltErrorTooLongJpeg(), characters.size(),
                       QStringLiteral(" (max. ") + QString::number(mostThatFits(source, characters)) + QLatin1Char(')'));
            named = true;
        } else if (writesIntoJpeg(jpegBlockBytes(source.argumentsWith(source.text)))) {
            together << source.label;
        }
    }
    // The joint line is written only when no single value was named on its own.
    if (!named)
        addProblem(s, together.join(QStringLiteral(" + ")) + QStringLiteral(" : ") + App::ltErrorTooLongJpeg());
}

void checkJpegValueSizes(const BatchJob &job, BatchState &s)
{
    // any_of stops at the first JPEG file in the list.
    checkJpegValueSizes(job, s, [] {
        const QStringList &files = app().theFiles;
        return std::any_of(files.begin(), files.end(), [](const QString &path) { return isJpegFile(path); });
    });
}
