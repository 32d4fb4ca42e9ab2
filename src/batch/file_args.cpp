/*
 * Builds the ExifTool arguments that change from file to file in BatchState. With removeData set
 * only the removal arguments are made; otherwise the date, sequence and file-name groups come from
 * s.dateValue, s.subsecValue and the listed path. makeDateArgs and makeSeqArgs also move the state
 * on for the next file (the batch date by the interval, the sub-second counter by its step), so
 * each is meant to run once per file, in list order.
 */
#include "batch/file_args.h"

#include "batch/shift_values.h"

void makeFileArgs(const BatchJob &job, BatchState &s, const QString &path)
{
    // A job with removeData set gets no date, sequence or file-name arguments.
    if (job.removeData >= 1) {
        makeRemovalArgs(job, s);
        return;
    }
    makeDateArgs(job, s);
    makeSeqArgs(job, s);
    makeAutoArgs(job, s, path);
}

void makeRemovalArgs(const BatchJob &job, BatchState &s)
{
    // 1 clears the EXIF, IPTC and XMP groups only; 2 clears every tag ExifTool can remove.
    if (job.removeData == 1)
        s.args = {QStringLiteral("-EXIF:all="), QStringLiteral("-IPTC:all="), QStringLiteral("-XMP:all=")};
    else if (job.removeData == 2)
        s.args = {QStringLiteral("-all=")};
}

bool isVideoType(const QString &mimeType)
{
    // Compares the first five characters regardless of case: "video/mp4" matches, "audio/mpeg"
    // does not.
    return mimeType.left(5).compare(QLatin1String("video"), Qt::CaseInsensitive) == 0;
}

void makeDateArgs(const BatchJob &job, BatchState &s)
{
    if (s.dateValue.isEmpty())
        return;
    // With an interval and a batch date, this file gets the batch date and the batch date moves
    // on. A shiftTotal of 60 gives the next file a date one minute later.
    if (s.shiftTotal != 0 && s.batchDate) {
        s.dateValue = dateValueOf(*s.batchDate);
        // Seconds since 1970, so a change of daylight saving time between two files moves
        // the clock time but not the interval.
        const qint64 next = s.batchDate->toSecsSinceEpoch() + qint64(s.shiftTotal);
        s.batchDate = QDateTime::fromSecsSinceEpoch(next, s.batchDate->timeSpec() == Qt::UTC ? Qt::UTC : Qt::LocalTime);
    }
    // isStatic 0 sets the date; a positive value adds it and a negative value subtracts it as a
    // shift amount such as "::012 02:00:00".
    const QString op = s.isStatic == 0 ? QStringLiteral("=") : s.isStatic > 0 ? QStringLiteral("+=") : QStringLiteral("-=");
    s.dateArgs << QStringLiteral("-datetimeoriginal") + op + s.dateValue;
    if (!job.createDateTags)
        return;
    // The time of day: everything after the date, zone or sub-seconds included.
    const qsizetype blank = s.dateValue.indexOf(QLatin1Char(' '));
    // For "2021:07:04 05:06:07" the time tag gets "05:06:07"; a value with no blank is used whole.
    const QString timeOfDay = blank >= 0 ? s.dateValue.mid(blank + 1) : s.dateValue;
    s.dateArgs << QStringLiteral("-createdate") + op + s.dateValue
               << QStringLiteral("-timecreated") + op + timeOfDay
               << QStringLiteral("-datecreated") + op + s.dateValue
               << QStringLiteral("-modifydate") + op + s.dateValue;
    if (isVideoType(s.mimeType))
        for (const char *tag : {"-ContentCreateDate", "-CreationDate", "-TrackCreateDate", "-TrackModifyDate",
                                "-MediaCreateDate", "-MediaModifyDate"})
            s.dateArgs << QLatin1String(tag) + op + s.dateValue;
}

void makeSeqArgs(const BatchJob &job, BatchState &s)
{
    s.seqArgs.clear();
    // No sequence group is made while the counter is below 1 and there is no step.
    if (s.subsecValue < 1 && s.shSubsec < 1)
        return;
    const QString n = QString::number(s.subsecValue);
    s.seqArgs << QStringLiteral("-SequenceNumber=") + n << QStringLiteral("-ImageCount=") + n
              << QStringLiteral("-ImageNumber=") + n;
    // The SubSec tags get the number only while it has at most three digits.
    if (s.subsecValue < 1000 && job.createDateTags)
        s.seqArgs << QStringLiteral("-SubSecTime=") + n << QStringLiteral("-SubSecTimeOriginal=") + n
                  << QStringLiteral("-SubSecTimeDigitized=") + n;
    // The counter steps only when dates are set, not shifted: subsecValue 5 with shSubsec 1 writes
    // 5 for this file and 6 for the next.
    if (s.isStatic == 0)
        s.subsecValue += s.shSubsec;
}

void makeAutoArgs(const BatchJob &job, BatchState &s, const QString &path)
{
    s.autoArgs.clear();
    // The part after the last '/' of the listed path, trimmed.
    const QString fileName = path.section(QLatin1Char('/'), -1).trimmed();
    if (job.autoFillDocname)
        s.autoArgs << QStringLiteral("-documentname=") + fileName;
    if (job.autoFillCaption) {
        const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
        // Only the last extension is dropped: "a.b.jpg" gives "a.b", and a name without a dot is
        // used whole.
        const QString base = dot >= 0 ? fileName.left(dot) : fileName;
        for (const char *tag : {"-caption-abstract=", "-description=", "-imagedescription=", "-objectname=",
                                "-title=", "-xptitle=", "-xpsubject="})
            s.autoArgs << QLatin1String(tag) + base;
    }
}
