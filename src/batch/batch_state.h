#pragma once
// The record of one batch: made fresh for every batch, dropped at its end. Argument groups
// are argument vectors handed to ExifTool as they stand (no shell ever sees them).

#include "batch/file_outcomes.h"
#include "batch/side_file_parts.h"
#include "batch/value_outcomes.h"
#include "batch/value_targets.h"

#include <QDateTime>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct BatchState {
    // Files and progress
    qint64 fileIndex = 0;
    qint64 lastFile = -1;
    QString progressPrefix;
    QString progressText;
    QString mimeType;
    int changed = 0;

    // Argument groups
    QStringList args;        // descriptive tags, or the removal arguments
    QStringList ownTagArgs;  // free tags of the grid
    QStringList xmpGps;
    QStringList exifGps;
    QString gpsText;         // coordinate list for the QuickTime Keys tag, unwrapped
    QStringList dateArgs;
    QStringList seqArgs;
    QStringList autoArgs;

    // What the form gave before any file: date source 6 starts every file from these, so a
    // file never inherits the description or position of the side file before it.
    QStringList batchArgs;
    QStringList batchXmpGps, batchExifGps;
    QString batchGpsText;

    // Validation and dates
    QString problemText;
    bool dateGiven = false, dateMissing = false;
    QString namePattern;
    qint64 year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, subsec = 0;
    qint64 shDays = 0, shHours = 0, shMinutes = 0, shSeconds = 0, shSubsec = 0;
    std::optional<QDateTime> batchDate;
    // The date a file receives, bare ("2021:07:04 05:06:07"), or the amount of a fixed
    // shift ("::012 02:00:00"); empty when the file gets no date.
    QString dateValue;
    double shiftTotal = 0;
    qint64 subsecValue = 0;
    QString intervalPrefix;

    // The shift flag of the application, copied in when the batch starts and back out
    // when it ends (it outlives the batch).
    qint64 isStatic = 0;

    // Set when the current file's run moved its dates by a fixed shift, so the file-date
    // pass does not move the dates it reads back a second time.
    QList<bool> shiftedInPass1;
    // Set for a file whose side file was malformed: it was reported then, and no pass
    // touches it afterwards.
    QList<bool> leftUntouched;

    // Every file not handled as asked, with the reason, in the order the batch met them.
    QList<FileProblem> problems;
    // The values ExifTool warned about before the batch and still writes, each with its
    // words, for the message after the batch (value_check.h).
    QStringList valueWarnings;
    // What the check before the batch learned of each value typed (value_check.h); empty when
    // the check got no whole answer.
    ValueTargets valueTargets;
    // The same for the values that differ from file to file (a date from the date source or
    // a side file, the file's own name), learned from stand-ins of the same tag names.
    ValueTargets perFileTargets;
    // Why the check before the batch could not judge the values, for the message after the
    // batch; empty when it judged them or had none to judge.
    QString valuesUncheckedCause;
    // What the side files gave when the check before the batch judged the values (date source
    // 6): a side file that gives more when its file's turn comes is refused (side_file.h).
    std::optional<SideFileParts> sideFilesJudged;
    // Each value a written file did not take, and each file ExifTool left unchanged.
    QList<ValueNotTaken> valuesNotTaken;
    // Shows which file the batch is at ("3 of 12: name") in the window's status line, so the
    // batch is seen to move also where the desktop shows no notifications; empty: no window.
    std::function<void(const QString &)> showPosition;
};

// Records a problem of the current file (s.fileIndex), found at `path`.
void noteFileProblem(BatchState &s, BatchWork work, const QString &path, const QString &reason);

// "3 of 12: " before each detail line of the rename and file-date passes.
QString passProgressPrefix(qint64 fileIndex, qint64 lastFile);

// Walks the files of the rename or file-date pass (`work`): sets the progress prefix and shows
// it, reports a file that is missing or a folder under `missingHeadline` and records it, and
// hands every other one to `handle` (a file left untouched in pass 1 is passed over in
// silence). Each file begins with a turn of the event loop; a stop request (the user quits)
// ends the walk there, or after the current file when it came during that file.
void forEachPassFile(BatchState &s, const QStringList &files, BatchWork work, const QString &missingHeadline,
                     const std::function<void(const QStringList &)> &notify,
                     const std::function<void(const QString &path, const QFileInfo &info)> &handle);
