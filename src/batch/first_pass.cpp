#include "batch/first_pass.h"

#include "app/app.h"
#include "batch/batch_log.h"
#include "batch/batch_stop.h"
#include "batch/date_sources.h"
#include "batch/file_args.h"
#include "batch/in_place_run.h"
#include "batch/iptc_charset.h"
#include "batch/jpeg_metadata_segments.h"
#include "batch/jpeg_run_trial.h"
#include "batch/metadata_reading.h"
#include "batch/name_dates.h"
#include "batch/safety_copy_text.h"
#include "batch/side_file.h"
#include "batch/tag_run.h"
#include "mainwindow/window1.h"
#include "platform/exiftool_session.h"
#include "platform/process_stop.h"
#include "platform/file_snapshot.h"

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

// False when the file must be left untouched (its side file is malformed, or its date could
// not be read; that was notified).
bool runDateSource(const BatchJob &job, BatchState &s, const QString &path, ExifToolSession &exiftool,
                   const BatchServices &services)
{
    switch (job.useDate) {
    case 1:
        dateFromFileSystem(s, FileDateKind::Creation, path, job.settings.getfile);
        break;
    case 2:
        dateFromFileSystem(s, FileDateKind::Modification, path, job.settings.getfile);
        break;
    case 3:
        dateFromFileName(job, s, path);
        break;
    case 4:
        dateFromFolderNames(job, s, path);
        break;
    case 5: {
        const QString date =
            services.readExif(exiftool, s.fileIndex, job.exifDateField, job.settings.searchOrder).value(0);
        // A date that could not be read is not a missing one: the file keeps its dates.
        const QString failure = lastReadingFailure(path);
        if (!failure.isEmpty()) {
            services.notify({App::ltError(), s.progressText + QLatin1Char('\n') + failure});
            return false;
        }
        dateFromExifTag(s, date);
        break;
    }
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

// Each IPTC block the file stores, as ExifTool reads it: a JPEG file's from its own bytes where
// they take the one shape read here whole, any other file's from ExifTool; none when they
// cannot be read.
std::optional<QList<QByteArray>> iptcBlocksOf(const BatchState &s, const QString &path, ExifToolSession &exiftool)
{
    if (const std::optional<QByteArray> block = readJpegIptc(path))
        return block->isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{*block};
    return iptcBlocksFromRead(exiftool.run(iptcBlockReadArguments(largeFileOptions(s), path)));
}

void leaveUntouched(BatchState &s);

// The runs that write the file: its tag run, which declares UTF-8 in IPTC where the file's
// text reads the same as UTF-8, or follows a run of its own that converts the file's IPTC
// text. That conversion cannot share the tag run: there the file's old values of a tag the
// batch adds to or takes from would be read as UTF-8 already, and the batch's values would
// join the copies. IPTC that cannot be read is converted for text beyond Latin-1: that never
// relabels text. No runs when the text cannot go into each IPTC block in one encoding: the
// file is left as it is, saying why.
QList<QStringList> fileRuns(const BatchJob &job, BatchState &s, const QString &path, QStringList arguments,
                            ExifToolSession &exiftool, const BatchServices &services)
{
    const IptcTextNeed need = iptcTextNeed(arguments);
    if (need == IptcTextNeed::Ascii)
        return {arguments};
    const std::optional<QList<QByteArray>> blocks = iptcBlocksOf(s, path, exiftool);
    // Unread IPTC takes Latin-1 text as it always did, and is converted for text beyond it.
    const IptcStep unread = need == IptcTextNeed::Latin1 ? IptcStep::AsItIs : IptcStep::Convert;
    const IptcPlan plan = blocks ? iptcPlan(*blocks, need) : IptcPlan{unread, {}, IptcRefusal::None};
    switch (plan.step) {
    case IptcStep::AsItIs:
        return {arguments};
    case IptcStep::Declare:
        return {tagRunArguments(job, s, path, declareUtf8IptcArguments())};
    case IptcStep::LeaveUntouched:
        services.notify({App::ltError() + QStringLiteral(": ") + iptcRefusalText(plan.refusal), s.progressText});
        leaveUntouched(s);
        return {};
    case IptcStep::Convert:
        break;
    }
    QStringList conversion = tagRunOptions(job, s) + convertToUtf8IptcArguments(plan.charset);
    conversion << QStringLiteral("-api") << QStringLiteral("NoMultiExif=1");
    return {withPath(conversion, path), arguments};
}

void leaveUntouched(BatchState &s)
{
    if (s.fileIndex < s.leftUntouched.size())
        s.leftUntouched[s.fileIndex] = true;
}

// The file is left as it is, and the user told why.
void refuse(BatchState &s, const BatchServices &services, const QString &why)
{
    services.notify({App::ltError() + QStringLiteral(": ") + why, s.progressText});
    leaveUntouched(s);
}

void refuseTooLong(BatchState &s, const BatchServices &services) { refuse(s, services, App::ltErrorTooLongJpeg()); }

// Runs the file's runs in turn, logged and notified; the first that fails ends them, and when
// an earlier one has changed the file, `original` puts it back. Should that not be possible
// (the file was replaced meanwhile, or the write failed), the user is told where the copy of
// the file's old content stays. A file written in place is refused first when its disk has
// not the room that takes, and a run that did not stay in place is reported.
void writeRuns(const BatchJob &job, BatchState &s, const QString &path, const QList<QStringList> &runs,
               FileSnapshot *original, BatchLog &log, ExifToolSession &exiftool, const BatchServices &services)
{
    if (rewritesInPlace(runs.first())) {
        const qint64 needed = roomToRewriteInPlace(QFileInfo(path).size(), runs);
        const std::optional<qint64> room = freeRoomFor(path);
        if (room && *room < needed) {
            const QString reason = noRoomToRewriteInPlaceText(*room, needed);
            log.writeHead(job.settings.exiftool, runs.last());
            log.writeTail({1, reason});
            services.notify({App::ltError() + QStringLiteral(": ") + reason, s.progressText});
            leaveUntouched(s);
            return;
        }
    }
    for (qsizetype i = 0; i < runs.size(); ++i) {
        // The log shows the same command as a one-off run that can be pasted into a terminal.
        log.writeHead(job.settings.exiftool, runs[i]);
        std::optional<InPlaceWriteWatch> watch;
        if (rewritesInPlace(runs[i]))
            watch.emplace(path);
        const ProcessResult result = exiftool.run(runs[i]);
        const TagRunOutcome outcome{result.exitCode, result.output};
        if (outcome.exitCode != 0) {
            // A run that fails leaves the file as it was; one after another did not.
            if (i > 0 && original) {
                const FileSnapshot::RestoreOutcome restored = original->restore();
                if (restored.result != FileSnapshot::Restore::Done)
                    services.notify({App::ltError() + QStringLiteral(": ") + keptCopyText(restored, original->copyPath()),
                                     s.progressText});
            }
            if (saysExifTooLarge(outcome.output))
                refuseTooLong(s, services);
            else
                services.notify(tagRunNotification(outcome, s.progressText));
        } else {
            if (const QString moved = watch ? notInPlaceText(watch->outcome()) : QString(); !moved.isEmpty())
                services.notify({App::ltError() + QStringLiteral(": ") + moved, s.progressText});
            // The file a later run's failure puts the copy back into is the one this run left.
            if (original)
                original->noteFileAsWritten();
            if (i == runs.size() - 1) {
                s.changed = 1;
                if (s.fileIndex < s.shiftedInPass1.size())
                    s.shiftedInPass1[s.fileIndex] = s.isStatic != 0 && !s.dateArgs.isEmpty();
                services.notify(tagRunNotification(outcome, s.progressText));
            }
        }
        log.writeTail(outcome);
        if (outcome.exitCode != 0)
            return;
    }
}

// A file is written whole or not at all: a JPEG file is measured first as its runs will
// write it (by the quick bound, or on private copies of what its runs make), and one whose
// metadata would outgrow its segments, or that could not be measured, is left as it is,
// saying why; and when it takes two runs, a byte copy puts it back if the second fails, so a
// conversion stays only with the write it was made for.
void writeFileTags(const BatchJob &job, BatchState &s, const QString &path, BatchLog &log,
                   ExifToolSession &exiftool, const BatchServices &services)
{
    const std::optional<QStringList> arguments = fileTagRunArguments(job, s, path);
    if (!arguments)
        return;
    const QList<QStringList> runs = fileRuns(job, s, path, *arguments, exiftool, services);
    if (runs.isEmpty())
        return;
    const JpegRunsVerdict verdict
        = judgeJpegRuns(path, runs, [&](const QStringList &copyArguments) { return exiftool.run(copyArguments); });
    if (verdict.kind != JpegRunsVerdict::Kind::Fits) {
        const QString why = verdict.kind == JpegRunsVerdict::Kind::TooLarge ? App::ltErrorTooLongJpeg() : verdict.why;
        log.writeHead(job.settings.exiftool, runs.last());
        log.writeTail({1, why});
        refuse(s, services, why);
        return;
    }
    std::unique_ptr<FileSnapshot> original;
    if (runs.size() > 1) {
        SnapshotFailure whyNot;
        original = FileSnapshot::take(path, &whyNot);
        if (!original) {
            refuse(s, services, safetyCopyFailureText(whyNot));
            return;
        }
    }
    writeRuns(job, s, path, runs, original.get(), log, exiftool, services);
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

void batchEventLoopTurn() { QCoreApplication::processEvents(QEventLoop::AllEvents, kToolTurnMs); }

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
