#include "batch/first_pass.h"

#include "app/app.h"
#include "batch/batch_log.h"
#include "batch/batch_stop.h"
#include "batch/date_sources.h"
#include "batch/file_args.h"
#include "batch/iptc_charset.h"
#include "batch/name_dates.h"
#include "batch/side_file.h"
#include "batch/tag_run.h"
#include "mainwindow/window1.h"
#include "platform/exiftool_session.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QListWidget>
#include <QMimeDatabase>

namespace {

constexpr int kScrollLead = 10;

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

// Makes the file's IPTC ready for text beyond Latin-1 when the run brings such text, and
// adjusts `arguments` to it. False when converting the file's IPTC failed: that is the file's
// outcome, reported as a failed run, and its own run does not follow (it would store "?").
bool prepareIptcEncoding(const BatchJob &job, const BatchState &s, const QString &path, QStringList &arguments,
                         BatchLog &log, ExifToolSession &exiftool, const BatchServices &services)
{
    if (!needsUtf8Iptc(arguments))
        return true;
    switch (iptcUtf8Step(exiftool.run(iptcListingArguments(largeFileOptions(s), path)))) {
    case IptcUtf8Step::None:
        return true;
    case IptcUtf8Step::Declare:
        arguments = tagRunArguments(job, s, path, declareUtf8IptcArguments());
        return true;
    case IptcUtf8Step::Convert:
        break;
    }
    // A run of its own: in the same run the file's old values of a tag the batch adds to or
    // takes from would be read as UTF-8 already, and the batch's values would join the copies.
    const QStringList conversion = withPath(tagRunOptions(job, s) + convertToUtf8IptcArguments(), path);
    log.writeHead(app().pathToExiftool, conversion);
    const ProcessResult result = exiftool.run(conversion);
    const TagRunOutcome outcome{result.exitCode, result.output};
    if (outcome.exitCode != 0)
        services.notify(tagRunNotification(outcome, s.progressText));
    log.writeTail(outcome);
    return outcome.exitCode == 0;
}

void writeFileTags(const BatchJob &job, BatchState &s, const QString &path, BatchLog &log,
                   ExifToolSession &exiftool, const BatchServices &services)
{
    std::optional<QStringList> arguments = fileTagRunArguments(job, s, path);
    if (!arguments || !prepareIptcEncoding(job, s, path, *arguments, log, exiftool, services))
        return;
    // The log shows the same command as a one-off run that can be pasted into a terminal.
    log.writeHead(app().pathToExiftool, *arguments);
    const ProcessResult result = exiftool.run(*arguments);
    const TagRunOutcome outcome{result.exitCode, result.output};
    if (outcome.exitCode == 0) {
        s.changed = 1;
        if (s.fileIndex < s.shiftedInPass1.size())
            s.shiftedInPass1[s.fileIndex] = s.isStatic != 0 && !s.dateArgs.isEmpty();
    }
    services.notify(tagRunNotification(outcome, s.progressText));
    log.writeTail(outcome);
}

} // namespace

std::optional<QStringList> fileTagRunArguments(const BatchJob &job, BatchState &s, const QString &path)
{
    s.dateArgs.clear();
    makeFileArgs(job, s, path);
    if (!tagRunNeeded(s))
        return std::nullopt;
    return tagRunArguments(job, s, path);
}

void batchEventLoopTurn() { QCoreApplication::processEvents(QEventLoop::AllEvents, 30); }

void startFirstPass(BatchState &s, const QPointer<Window1> &window, const BatchServices &services)
{
    s.lastFile = app().theFiles.size() - 1;
    if (s.lastFile >= 1)
        services.showProgress();
    if (window) {
        window->FileList()->setFocus();
        window->FileList()->scrollToTop();
        window->FileList()->viewport()->update();
    }
    batchEventLoopTurn();
    s.changed = 0;
    s.lastFile = app().theFiles.size() - 1;
    s.shiftedInPass1 = QList<bool>(qMax<qint64>(s.lastFile + 1, 0), false);
    s.leftUntouched = s.shiftedInPass1;
}

void runFirstPass(const BatchJob &job, BatchState &s, const QPointer<Window1> &window, BatchLog &log,
                  ExifToolSession &exiftool, const BatchServices &services)
{
    const QMimeDatabase mimeDatabase;
    for (s.fileIndex = 0; s.fileIndex <= s.lastFile && !batchStopRequested(); ++s.fileIndex) {
        // The list may change during a turn of the event loop: an entry gone is an empty one.
        if (app().theFiles.value(s.fileIndex).isEmpty())
            continue;
        const QString name = app().theFiles.value(s.fileIndex).section(QLatin1Char('/'), -1).trimmed();
        s.progressPrefix = QString::number(s.fileIndex + 1) + QStringLiteral(" of ") + QString::number(s.lastFile + 1)
            + QStringLiteral(": ");
        s.progressText = s.progressPrefix + name;
        showRow(window, s.fileIndex);
        batchEventLoopTurn();

        const QString path = app().theFiles.value(s.fileIndex);
        const QFileInfo item(path);
        if (path.isEmpty() || !item.exists() || item.isDir())
            continue;
        s.mimeType = mimeDatabase.mimeTypeForFile(item).name().toLower();
        if (!runDateSource(job, s, path, exiftool, services)) {
            s.leftUntouched[s.fileIndex] = true;
            continue;
        }
        writeFileTags(job, s, path, log, exiftool, services);
    }
}
