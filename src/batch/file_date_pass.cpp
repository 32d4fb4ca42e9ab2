/*
 * Sets each file's creation and modification dates in the file system from the date held in its
 * metadata. forEachPassFile hands over each file. readMetadata gives the reader's result, and
 * fileDateShift decides whether a fixed shift must still be applied. fileDateFromReader then turns
 * the six fields into a local date, and the setter (file-system calls or the setfile tool) writes
 * the dates the job asks for. Each file left unset is recorded under BatchWork::FileDates, and
 * every file that is set marks the batch as changed.
 */
#include "batch/file_date_pass.h"

#include "platform/file_dates.h"

#include "app/app_texts.h"
#include "batch/batch_log.h"
#include "batch/number_text.h"
#include "platform/process_runner.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

std::optional<QDateTime> fileDateFromReader(const QStringList &r, qint64 shiftSeconds)
{
    // Elements 1 to 6 hold the date and time parts; a shorter result gives no date.
    if (r.size() < 7)
        return std::nullopt;
    qint64 v[6];
    // Element 1 is the year and element 6 the seconds; leadingInteger reads the number each
    // element begins with.
    for (int i = 0; i < 6; ++i)
        v[i] = leadingInteger(r.at(i + 1));
    if (v[0] < 1970 || v[0] > 9999)
        return std::nullopt;
    // Partial metadata dates (a month or day of 0) form no date; they are left alone.
    const auto part = [&v](int i) { return int(std::clamp<qint64>(v[i], -1, 99)); };
    const QDate date(int(v[0]), part(1), part(2));
    const QTime time(part(3), part(4), part(5));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    QDateTime when(date, time, Qt::LocalTime);
    // The shift moves the moment in seconds, so 3600 gives a moment one hour later even across a
    // change of daylight saving time.
    if (shiftSeconds != 0)
        when = QDateTime::fromSecsSinceEpoch(when.toSecsSinceEpoch() + shiftSeconds, Qt::LocalTime);
    return when;
}

qint64 fileDateShift(const BatchJob &job, const BatchState &s, qint64 fileIndex, const FileDateReading &reading)
{
    // A fixed shift needs date source 0, a shift flag, and a non-zero day, hour, minute or second
    // part; a sub-second step alone does not count. With createDateTags set, or without a fixed
    // shift, the date read is used as it stands.
    const bool fixedShift = job.useDate == 0 && s.isStatic != 0
        && (s.shDays != 0 || s.shHours != 0 || s.shMinutes != 0 || s.shSeconds != 0);
    if (job.createDateTags || !fixedShift)
        return 0;
    const QStringList &r = reading.readerResult;
    const bool shiftedInPass1 = fileIndex < s.shiftedInPass1.size() && s.shiftedInPass1.at(fileIndex);
    // When pass 1 shifted this file and DateTimeOriginal still equals the date read, the shift is
    // not applied a second time.
    if (shiftedInPass1 && r.size() >= 7) {
        // Rebuilds "YYYY:MM:DD HH:MM:SS" from elements 1 to 6 so that its first 19 characters can
        // be compared with DateTimeOriginal.
        const QString readDate = r.mid(1, 3).join(QLatin1Char(':')) + QLatin1Char(' ') + r.mid(4, 3).join(QLatin1Char(':'));
        if (reading.dateTimeOriginal.left(19) == readDate.left(19))
            return 0;
    }
    // isStatic itself is the shift in seconds, with its sign.
    return s.isStatic;
}

FileDateSetter fileItemDateSetter()
{
    return {setBirthTime, setModificationTime};
}

FileDateSetter setfileDateSetter(const QString &pathToSetfile)
{
    const auto run = [pathToSetfile](const char *flag, const QString &path, const QDateTime &when) {
        const QDate d = when.date();
        const QTime t = when.time();
        // arg() adds no padding, so 4 July 2021 at 05:06:07 is passed as "7/4/2021 5:6:7".
        const QString date = QStringLiteral("%1/%2/%3 %4:%5:%6")
                                 .arg(d.month()).arg(d.day()).arg(d.year()).arg(t.hour()).arg(t.minute()).arg(t.second());
        runProgram(pathToSetfile, {QLatin1String(flag), date, path});
        return true;  // the tool reports nothing the pass could judge
    };
    // -d sets the creation date, -m the modification date.
    return {[run](const QString &p, const QDateTime &w) { return run("-d", p, w); },
            [run](const QString &p, const QDateTime &w) { return run("-m", p, w); }};
}

void fileDatePass(const BatchJob &job, BatchState &s, const QStringList &files,
                  const std::function<FileDateReading(qint64)> &readMetadata, const FileDateSetter &setter,
                  const std::function<void(const QStringList &)> &notify, BatchLog *log)
{
    // Records the file under the not-updated text, with the reason after a colon when one is
    // given.
    const auto notSet = [&](const QString &path, const QString &why) {
        noteFileProblem(s, BatchWork::FileDates, path,
                        why.isEmpty() ? AppTexts::ltMsgFinderNotUpd() : AppTexts::ltMsgFinderNotUpd() + QStringLiteral(": ") + why);
    };
    forEachPassFile(s, files, BatchWork::FileDates, AppTexts::ltMsgFinderNotUpd(), notify,
                    [&](const QString &path, const QFileInfo &info) {
        const FileDateReading reading = readMetadata(s.fileIndex);
        // A failed read is shown, recorded, and the file's dates are left as they are.
        if (!reading.failure.isEmpty()) {
            notify({AppTexts::ltMsgFinderNotUpd(), s.progressPrefix + reading.failure});
            notSet(path, reading.failure);
            return;
        }
        const std::optional<QDateTime> when =
            fileDateFromReader(reading.readerResult, fileDateShift(job, s, s.fileIndex, reading));
        // A file whose metadata holds no whole date is passed over with no notice and no recorded
        // problem.
        if (!when)
            return;
        if (log)
            log->writeFileDatesBegin(path, *when, job.createDateFile, job.modifyDateFile);
        bool set = false;
        // The setter is called before `|| set` is evaluated, so the modification date is still set
        // after the creation date succeeded. The file counts as set when either call succeeds.
        if (job.createDateFile)
            set = setter.setCreation(path, *when) || set;
        if (job.modifyDateFile)
            set = setter.setModification(path, *when) || set;
        if (set)
            s.changed = 1;
        notify({set ? AppTexts::ltMsgFinderUpd() : AppTexts::ltMsgFinderNotUpd(), s.progressPrefix + info.fileName()});
        // Where the creation date alone was asked for, the reason is that this system cannot set it.
        if (!set)
            notSet(path, job.createDateFile && !job.modifyDateFile ? AppTexts::ltMsgSetfile() : QString());
    });
}
