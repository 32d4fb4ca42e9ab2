#include "batch/batch_run.h"

#include "app/app.h"
#include "app/metadata_listing.h"
#include "batch/date_sources.h"
#include "batch/file_args.h"
#include "batch/file_date_pass.h"
#include "batch/job_from_window.h"
#include "batch/job_validation.h"
#include "batch/name_dates.h"
#include "batch/rename_pass.h"
#include "batch/shift_values.h"
#include "batch/side_file.h"
#include "batch/tag_args.h"
#include "batch/tag_run.h"
#include "mainwindow/window1.h"
#include "platform/exiftool_session.h"
#include "platform/process_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMimeDatabase>
#include <QPointer>
#include <QStandardPaths>
#include <QTextStream>

QString batchLogPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(folder);
    return folder + QStringLiteral("/trv.log");
}

namespace {

constexpr int kScrollLead = 10;

void eventLoopTurn() { QCoreApplication::processEvents(QEventLoop::AllEvents, 30); }

// Job preparation: the argument groups made once per batch and every check of the form.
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
        checkRenamePattern(job, s);
        checkOwnTags(job, s);
        addOwnTagArgs(job, s);
    }
}

void showRow(Window1 *window, qint64 index)
{
    if (!window)
        return;
    QListWidget *list = window->FileList();
    if (index < list->count())
        list->setCurrentRow(int(index));
    // Ten rows stay visible above the selected one.
    if (index > kScrollLead && index < list->count())
        list->scrollToItem(list->item(int(index - kScrollLead)), QAbstractItemView::PositionAtTop);
    list->viewport()->update();
}

// False when the file must be left untouched (its side file is malformed; that was notified).
bool runDateSource(const BatchJob &job, BatchState &s, const QString &path, ExifToolSession &exiftool,
                   const BatchServices &services)
{
    switch (job.useDate) {
    case 1:
        dateFromFileSystem(s, FileDateKind::Creation, path, app().pathToGetfile);
        break;
    case 2:
        dateFromFileSystem(s, FileDateKind::Modification, path, app().pathToGetfile);
        break;
    case 3:
        dateFromFileName(job, s, path);
        break;
    case 4:
        dateFromFolderNames(job, s, path);
        break;
    case 5:
        dateFromExifTag(s, services.readExif(exiftool, s.fileIndex, job.exifDateField).value(0));
        break;
    case 6: {
        const QString error = readSideFile(s, path);
        if (!error.isEmpty()) {
            services.notify({App::ltError() + QStringLiteral(": ") + QFileInfo(findSideFile(path)).fileName(),
                             s.progressText + QLatin1Char('\n') + error});
            return false;
        }
        break;
    }
    default:
        break;
    }
    return true;
}

void writeFileTags(const BatchJob &job, BatchState &s, const QString &path, QTextStream &log,
                   ExifToolSession &exiftool, const BatchServices &services)
{
    if (!tagRunNeeded(s))
        return;
    const QStringList arguments = tagRunArguments(job, s, path);
    // The log shows the same command as a one-off run that can be pasted into a terminal.
    writeLogHead(log, app().pathToExiftool, arguments);
    const ProcessResult result = exiftool.run(arguments);
    const TagRunOutcome outcome{result.exitCode, result.output};
    if (outcome.exitCode == 0) {
        s.changed = 1;
        if (s.fileIndex < s.shiftedInPass1.size())
            s.shiftedInPass1[s.fileIndex] = s.isStatic != 0 && !s.dateArgs.isEmpty();
    }
    services.notify(tagRunNotification(outcome, s.progressText));
    writeLogTail(log, outcome);
}

} // namespace

void runBatch(BatchJob &job, Window1 *form, const BatchServices &services)
{
    // The window may go while the event loop has its turns; the batch then goes on without it.
    const QPointer<Window1> window(form);
    BatchState s;
    s.isStatic = app().isStatic;
    // The shift flag outlives the batch, whichever way the batch ends.
    struct KeepShiftFlag {
        BatchState &s;
        ~KeepShiftFlag() { app().isStatic = s.isStatic; }
    } keepShiftFlag{s};

    prepareJob(job, s);
    if (window)
        writeDateFieldsToForm(window, job);
    if (!s.problemText.isEmpty()) {
        services.showProblems(s.problemText);
        return;
    }

    // Date source 6 starts every file from what the form gave.
    s.batchArgs = s.args;
    s.batchXmpGps = s.xmpGps;
    s.batchExifGps = s.exifGps;
    s.batchGpsText = s.gpsText;

    // One ExifTool serves every command of the batch and ends with it, whichever way it ends.
    ExifToolSession exiftool(app().pathToExiftool);
    exiftool.setWhileWaiting(eventLoopTurn);

    QFile logFile(batchLogPath());
    if (!logFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        services.showProblems(logFile.fileName() + QStringLiteral(": ") + logFile.errorString());
        return;
    }
    QTextStream log(&logFile);

    s.lastFile = app().theFiles.size() - 1;
    if (s.lastFile >= 1)
        services.showProgress();
    if (window) {
        window->FileList()->setFocus();
        window->FileList()->scrollToTop();
        window->FileList()->viewport()->update();
    }
    eventLoopTurn();
    s.changed = 0;
    s.lastFile = app().theFiles.size() - 1;
    s.shiftedInPass1 = QList<bool>(qMax<qint64>(s.lastFile + 1, 0), false);
    s.leftUntouched = s.shiftedInPass1;

    const QMimeDatabase mimeDatabase;
    for (s.fileIndex = 0; s.fileIndex <= s.lastFile; ++s.fileIndex) {
        // The list may change during a turn of the event loop: an entry gone is an empty one.
        if (app().theFiles.value(s.fileIndex).isEmpty())
            continue;
        const QString name = app().theFiles.value(s.fileIndex).section(QLatin1Char('/'), -1).trimmed();
        s.progressPrefix = QString::number(s.fileIndex + 1) + QStringLiteral(" of ") + QString::number(s.lastFile + 1)
            + QStringLiteral(": ");
        s.progressText = s.progressPrefix + name;
        showRow(window, s.fileIndex);
        eventLoopTurn();

        const QString path = app().theFiles.value(s.fileIndex);
        const QFileInfo item(path);
        if (path.isEmpty() || !item.exists() || item.isDir())
            continue;
        s.mimeType = mimeDatabase.mimeTypeForFile(item).name().toLower();
        if (!runDateSource(job, s, path, exiftool, services)) {
            s.leftUntouched[s.fileIndex] = true;
            continue;
        }
        s.dateArgs.clear();
        makeFileArgs(job, s, path);
        writeFileTags(job, s, path, log, exiftool, services);
    }
    log.flush();
    logFile.close();

    if (job.rename && job.docname.trimmed().length() > 2)
        renameFiles(job, s, app().theFiles, [&](qint64 row) { return services.readExif(exiftool, row, QString()); },
                    services.notify);
    if (job.modifyDateFile || job.createDateFile)
        fileDatePass(job, s, app().theFiles,
                     [&](qint64 row) {
                         FileDateReading reading;
                         reading.readerResult = services.readExif(exiftool, row, QString());
                         reading.dateTimeOriginal = dateOfTag(app().metaLines, QStringLiteral("DateTimeOriginal")).value(0);
                         return reading;
                     },
                     app().pathToSetfile.isEmpty() ? fileItemDateSetter() : setfileDateSetter(app().pathToSetfile),
                     services.notify);

    const QString count = QString::number(s.lastFile + 1) + QLatin1Char(' ') + App::ltProcessedCount();
    if (s.changed != 0) {
        services.notify({App::ltProcessedEnd(), count});
        if (window)
            window->ProcInfo()->setText(App::ltProcessedEnd() + QStringLiteral(". ") + count);
    } else {
        services.notify({App::ltProcessedEnd(), App::ltProcessedNone()});
    }
    services.resetFileList();
}
