#include "batch/batch_run.h"

#include "app/app.h"
#include "app/message_dialog.h"
#include "app/metadata_listing.h"
#include "batch/batch_log.h"
#include "batch/batch_stop.h"
#include "batch/file_date_pass.h"
#include "batch/file_outcomes.h"
#include "batch/first_pass.h"
#include "batch/job_validation.h"
#include "batch/rename_pass.h"
#include "batch/shift_values.h"
#include "batch/structure_properties.h"
#include "batch/tag_args.h"
#include "batch/value_check.h"
#include "platform/exiftool_session.h"

#include <QDir>
#include <QStandardPaths>

QString batchLogPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(folder);
    return folder + QStringLiteral("/trv.log");
}

void prepareJob(BatchJob &job, BatchState &s)
{
    if (job.removeData < 1)
        addCaptionArgs(job, s);
    s.dateGiven = false;
    s.dateMissing = false;
    s.namePattern.clear();
    switch (job.useDate) {
    case 0:
        checkSetToFields(job, s);
        checkShiftFields(job, s);
        makeShiftValues(job, s);
        break;
    case 3:
    case 4:
        checkNameDateFields(job, s);
        checkShiftFields(job, s);
        makeShiftValues(job, s);
        break;
    case 5:
        checkExifDateField(job, s);
        break;
    default:
        break;
    }
    if (job.removeData < 1) {
        addCameraKeywordArgs(job, s);
        addGpsArgs(job, s);
        checkCoordinateFields(job, s);
        checkLensNumberFields(job, s);
        checkRenamePattern(job, s);
        checkOwnTags(job, s);
        checkJpegValueSizes(job, s);
        addOwnTagArgs(job, s);
    }
}

namespace {

// The job prepared and its dates written back to the form; false at the validation stop,
// after the problems have been shown.
bool prepareBatch(BatchJob &job, BatchState &s, const BatchServices &services)
{
    prepareJob(job, s);
    services.writeDateFields(job);
    if (!s.problemText.isEmpty()) {
        services.showProblems(s.problemText);
        return false;
    }
    // Date source 6 starts every file from what the form gave.
    s.batchArgs = s.args;
    s.batchXmpGps = s.xmpGps;
    s.batchExifGps = s.exifGps;
    s.batchGpsText = s.gpsText;
    return true;
}

bool renameAsked(const BatchJob &job) { return job.rename && job.docname.trimmed().length() > 2; }
bool fileDatesAsked(const BatchJob &job) { return job.modifyDateFile || job.createDateFile; }

// What a batch stopped in the pass doing `work`, before the entry `from`, leaves undone: the
// rest of that pass and every later pass the form asks for.
QList<UndoneWork> undoneFrom(const BatchJob &job, BatchWork work, qint64 from)
{
    QList<UndoneWork> undone{{work, from}};
    if (work == BatchWork::Tags && renameAsked(job))
        undone << UndoneWork{BatchWork::Rename, 0};
    if (work != BatchWork::FileDates && fileDatesAsked(job))
        undone << UndoneWork{BatchWork::FileDates, 0};
    return undone;
}

// Pass 2 (renaming) and pass 3 (file dates), each when the form asks for it, each change named
// in the log before it is made. A stop request ends them after the current file; then the work
// they left undone.
QList<UndoneWork> runLaterPasses(const BatchJob &job, BatchState &s, ExifToolSession &exiftool, BatchLog &log,
                                 const BatchServices &services)
{
    const BatchSettings &settings = job.settings;
    if (renameAsked(job)) {
        renameFiles(job, s, app().theFiles,
                    [&](qint64 row) {
                        MetadataReading reading;
                        reading.readerResult = services.readExif(exiftool, row, QString(), settings.searchOrder);
                        reading.failure = lastReadingFailure(app().theFiles.value(row));
                        return reading;
                    },
                    services.notify, &log);
        if (batchStopRequested())
            return undoneFrom(job, BatchWork::Rename, s.fileIndex);
    }
    if (fileDatesAsked(job)) {
        fileDatePass(job, s, app().theFiles,
                     [&](qint64 row) {
                         FileDateReading reading;
                         reading.readerResult = services.readExif(exiftool, row, QString(), settings.searchOrder);
                         reading.dateTimeOriginal = dateOfTag(app().metaLines, QStringLiteral("DateTimeOriginal")).value(0);
                         reading.failure = lastReadingFailure(app().theFiles.value(row));
                         return reading;
                     },
                     settings.setfile.isEmpty() ? fileItemDateSetter() : setfileDateSetter(settings.setfile),
                     services.notify, &log);
        if (batchStopRequested())
            return undoneFrom(job, BatchWork::FileDates, s.fileIndex);
    }
    return {};
}

// The notification that ends the batch; the status line counts what was written and what was
// not, and every file not handled as asked is named with its reason in the log and in a message
// after the batch (the notifications may pass unseen).
void reportEnd(const BatchState &s, BatchLog &log, const BatchServices &services)
{
    // The notification counts as the status line does.
    services.notify({App::ltProcessedEnd(), batchEndDetail(s.lastFile + 1, s.changed != 0, s.problems)});
    services.showStatus(batchEndStatus(s.lastFile + 1, s.changed != 0, s.problems));
    if (const QStringList report = batchEndReport(s); !report.isEmpty()) {
        log.writeLines(report);
        services.showAfterBatch(report.join(QLatin1Char('\n')));
    }
}

// A batch stopped before its end (the user quits) ends its log with the files it did not
// handle as asked so far, that it was stopped, and what it left undone: the window that would
// say so after the batch is closing.
void logStop(const BatchState &s, BatchLog &log, const QList<UndoneWork> &undone)
{
    log.writeLines(valuesNotTakenReport(s.valuesNotTaken));
    log.writeLines(fileProblemReport(s.problems));
    log.writeLines(stoppedBatchReport(app().theFiles, s.lastFile, undone, s.leftUntouched));
}

} // namespace

void runBatch(BatchJob &job, const BatchServices &services)
{
    // Before the first turn of the event loop, where a setting could change.
    job.settings = applicationBatchSettings();
    BatchState s;
    s.isStatic = app().isStatic;
    // The shift flag outlives the batch, whichever way the batch ends.
    struct KeepShiftFlag {
        BatchState &s;
        ~KeepShiftFlag() { app().isStatic = s.isStatic; }
    } keepShiftFlag{s};

    if (!prepareBatch(job, s, services))
        return;
    // The progress notice stands over the status line, so it shows the position too.
    s.showPosition = [&services](const QString &position) {
        services.showStatus(position);
        Message::showNoticeProgress(position);
    };

    // One ExifTool serves every command of the batch and ends with it, whichever way it ends.
    ExifToolSession exiftool(job.settings.exiftool);
    const StoppableBatch stoppable(exiftool, batchEventLoopTurn);
    if (!passValueCheck(job, s, exiftool, services))
        return;
    // Judging a structure after the batch needs the name ExifTool lists its fields under.
    learnStructureProperties(s, exiftool, kValueCheckTimeLimitMs);
    // The log takes the runs of pass 1 and, at the end, the files not handled as asked.
    BatchLog log(batchLogPath(), services.notify);
    startFirstPass(s, services);
    runFirstPass(job, s, log, exiftool, services);
    // A batch asked to stop (the user quits) ends here: no further pass, no report but the
    // log's, and the list keeps the files, as after any other early end.
    if (batchStopRequested()) {
        logStop(s, log, undoneFrom(job, BatchWork::Tags, s.fileIndex));
        return;
    }
    if (const QList<UndoneWork> undone = runLaterPasses(job, s, exiftool, log, services); batchStopRequested()) {
        logStop(s, log, undone);
        return;
    }
    reportEnd(s, log, services);
    services.resetFileList();
}
