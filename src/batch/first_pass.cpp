#include "batch/first_pass.h"

#include "app/app.h"
#include "batch/batch_log.h"
#include "batch/batch_stop.h"
#include "batch/date_sources.h"
#include "batch/file_args.h"
#include "formats/followed_iptc.h"
#include "batch/in_place_run.h"
#include "batch/iptc_text_plan.h"
#include "batch/iptc_conversion_check.h"
#include "batch/iptc_trial.h"
#include "formats/jpeg_metadata_segments.h"
#include "batch/jpeg_run_trial.h"
#include "batch/metadata_reading.h"
#include "batch/name_dates.h"
#include "batch/rewrite_room.h"
#include "batch/run_chain.h"
#include "batch/safety_copy_text.h"
#include "batch/side_file.h"
#include "batch/silent_failure.h"
#include "batch/tag_run.h"
#include "batch/value_outcomes.h"
#include "platform/exiftool_session.h"
#include "platform/process_stop.h"
#include "platform/file_snapshot.h"
#include "platform/format_files.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMimeDatabase>
#include <algorithm>

namespace {

constexpr int kScrollLead = 10;

// The file's row selected; ten rows stay visible above it.
void showRow(const BatchServices &services, qint64 index)
{
    services.showRow(index, index > kScrollLead ? std::optional<qint64>(index - kScrollLead) : std::nullopt);
}

// The current file was not written, for the reason given: the window names it after the batch.
void notWritten(BatchState &s, const QString &reason)
{
    noteFileProblem(s, BatchWork::Tags, app().theFiles.value(s.fileIndex), reason);
}

// Tells the user, and the window, why the current file was not written (or not as asked).
void notifyNotWritten(BatchState &s, const BatchServices &services, const QString &why)
{
    const QString headline = errorHeadline(why);
    services.notify({headline, s.progressText});
    notWritten(s, headline);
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
            notWritten(s, App::ltError() + QStringLiteral(": ") + failure);
            return false;
        }
        dateFromExifTag(s, date);
        break;
    }
    case 6: {
        const QString error = readSideFile(s, path, s.sideFilesJudged);
        if (!error.isEmpty()) {
            const QString headline = App::ltError() + QStringLiteral(": ") + QFileInfo(findSideFile(path)).fileName();
            services.notify({headline, s.progressText + QLatin1Char('\n') + error});
            notWritten(s, headline + QStringLiteral(": ") + error);
            return false;
        }
        break;
    }
    default:
        break;
    }
    return true;
}

// ExifTool's read of the file's IPTC blocks (see iptcBlocksFromRead).
ProcessResult iptcBlocksReadByExifTool(const BatchState &s, const QString &path, ExifToolSession &exiftool)
{
    return exiftool.run(iptcBlockReadArguments(largeFileOptions(s), path));
}

// The runs that write the file: its tag run, which declares UTF-8 in IPTC where the file's
// text reads the same as UTF-8, or follows a run of its own that converts the file's IPTC
// text. That conversion cannot share the tag run: there the file's old values of a tag the
// batch adds to or takes from would be read as UTF-8 already, and the batch's values would
// join the copies. No runs when the text cannot go into each IPTC block in one encoding, or
// the IPTC it goes into is damaged or cannot be read: the file is left as it is, saying why.
// The IPTC is read from the file's own bytes where our reader follows its shape whole;
// otherwise ExifTool reads it, for ASCII text too where the file is a picture (damage counts
// for any text), and `trialBefore` is set to what it read when the runs must be tried on a
// trial copy before the file is written, as for a block held twice whose dates a shift moves
// otherwise than foreseen in both copies, or one whose cut value a shift may make read. `converting` gets the block a conversion run
// rewrites.
// Those bytes were read before the runs, into `places`. No runs, and `refusal` says why, when
// the file is left as it is.
QList<QStringList> fileRuns(const BatchJob &job, BatchState &s, const QString &path, const FileMetadataPlaces &places,
                            QStringList arguments, ExifToolSession &exiftool, QString &refusal,
                            std::optional<QList<QByteArray>> &trialBefore, std::optional<IptcConversion> &converting)
{
    const IptcTextNeed need = iptcTextNeed(arguments);
    if (need == IptcTextNeed::None)
        return {arguments};
    std::optional<QList<QByteArray>> blocks = places.followedIptc;
    if (!blocks) {
        // ASCII reads alike in every encoding: only damage counts, and only pictures keep IPTC
        // that ExifTool rewrites. A file of another kind is not read for it: ExifTool would
        // scan one it does not know to its end.
        if ((need == IptcTextNeed::Ascii || need == IptcTextNeed::DateShifts)
            && !s.mimeType.startsWith(QLatin1String("image/")))
            return {arguments};
        const ProcessResult read = iptcBlocksReadByExifTool(s, path, exiftool);
        blocks = iptcBlocksFromRead(read);
        // What cannot be read cannot be checked.
        if (!blocks) {
            refusal = iptcUnreadText(read);
            return {};
        }
        if (needsIptcTrial(places.kind, *blocks))
            trialBefore = blocks;
    } else if (isOneBlockWrittenTwice(*blocks) && !iptcDateShiftsForeseenInBothCopies(blocks->first(), arguments)) {
        trialBefore = blocks;
    }
    // A block written more than once (in a TIFF's IPTC and Photoshop tags) takes each step
    // alike in every copy: ExifTool rewrites each from the same values.
    const IptcPlan plan = iptcPlan(isOneBlockWrittenTwice(*blocks) ? blocks->mid(0, 1) : *blocks, need);
    if (plan.onTrialCopy)
        trialBefore = blocks;
    switch (plan.step) {
    case IptcStep::AsItIs:
        return {arguments};
    case IptcStep::Declare:
        return {tagRunArguments(job, s, path, declareUtf8IptcArguments())};
    case IptcStep::LeaveUntouched:
        refusal = iptcRefusalText(plan.refusal);
        return {};
    case IptcStep::Convert:
        converting = IptcConversion{blocks->value(0), plan.charset, plan.tags};
        break;
    }
    QStringList conversion = tagRunOptions(job, s) + convertToUtf8IptcArguments(plan.charset, plan.tags);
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
    notifyNotWritten(s, services, why);
    leaveUntouched(s);
}

// The same for a file refused in place of its runs (those not begun), which the log shows as
// not run, each with the reason.
void refuseRuns(const BatchJob &job, BatchState &s, BatchLog &log, const QList<QStringList> &runs,
                const BatchServices &services, const QString &why)
{
    for (const QStringList &run : runs)
        log.writeNotRun(job.settings.exiftool, run, errorHeadline(why));
    refuse(s, services, why);
}

// Whether the run carries a value whose tags are known, so that its listing is read for them.
bool judgesValues(const BatchState &s, const QStringList &run)
{
    return std::any_of(run.begin(), run.end(), [&s](const QString &argument) {
        return judgedTarget(argument, s.valueTargets, s.perFileTargets).has_value();
    });
}

// Records what the current file, written by `run`, did not take, or that ExifTool left it as
// it was. A file left as it was took none of the run's values, and is named under each of
// them alone, as a file that took others is: each value then counts every file that did not
// take it, with ExifTool's reason. Only a file whose run carried no value to name (a removal
// that found nothing to remove) is named as left unchanged.
void noteValuesNotTaken(BatchState &s, const QString &path, const QStringList &run, const RunListing &listing)
{
    const QStringList notTaken = valuesNotTakenBy(run, listing, s.valueTargets, s.perFileTargets, s.valueWarnings);
    for (const QString &what : notTaken)
        s.valuesNotTaken << ValueNotTaken{s.fileIndex, path, what};
    if (listing.unchanged && notTaken.isEmpty())
        s.valuesNotTaken << ValueNotTaken{s.fileIndex, path, App::ltFileLeftUnchanged()};
}

void refuseTooLong(BatchState &s, const BatchServices &services) { refuse(s, services, App::ltErrorTooLongJpeg()); }

// Puts the file's old content back, and `done` says so; otherwise says why not and where that
// content is kept.
QString putBack(FileSnapshot &original, bool &done)
{
    const FileSnapshot::RestoreOutcome restored = original.restore();
    done = restored.result == FileSnapshot::Restore::Done;
    return done ? QString() : keptCopyText(restored, original.copyPath());
}

// Why a run of a file that `original` follows is not begun (see run_chain.h): another file
// stands at the path, or the file changed, since the chain reached it; or a later run follows
// and the chain could not follow this one. After earlier runs the file is put back first, or
// its copy kept; `putBackDone` says which. Empty when the run begins.
QString whyRunNotBegun(const WatchedRun &watch, FileSnapshot &original, bool earlierRuns, bool laterRuns,
                       bool &putBackDone)
{
    const bool begins = watch.beginsOn(original.chainFile());
    if (begins && (!laterRuns || watch.canBeFollowed()))
        return {};
    const QString notPutBack = earlierRuns ? putBack(original, putBackDone) : QString();
    if (!notPutBack.isEmpty())
        return notPutBack;
    return begins ? watch.whyNotFollowable() : App::ltErrorChangedBeforeRun();
}

// Why a conversion run that went well is not kept: in a block it left (where ExifTool wrote
// into more than one), a value of the block it rewrote no longer reads as before, or the
// blocks could not be read again; the file is put back, or the user told where its old
// content stays; `putBackDone` says which. Empty when it is kept.
QString whyConversionNotKept(const BatchState &s, const QString &path, const IptcConversion &conversion,
                             FileSnapshot &original, ExifToolSession &exiftool, bool &putBackDone)
{
    std::optional<QList<QByteArray>> after = followedIptcBlocks(path);
    if (!after)
        after = iptcBlocksFromRead(iptcBlocksReadByExifTool(s, path, exiftool));
    if (after && !after->isEmpty()
        && std::all_of(after->begin(), after->end(),
                       [&](const QByteArray &block) { return conversionKeptEveryValue(conversion, block); }))
        return {};
    const QString notPutBack = putBack(original, putBackDone);
    return App::ltErrorIptcConversionLoses() + (notPutBack.isEmpty() ? QString() : QLatin1Char('\n') + notPutBack);
}

// Runs the file's runs in turn, logged and notified; the first that fails ends them, and when
// an earlier one has changed the file, `original` puts it back, only into the file its chain
// of runs reached; otherwise the user is told where that copy of the file's old content
// stays. A run that the chain does not allow is not begun. A file written in place is refused
// first when its disk has not the room that takes, and a run after which another file stands
// under its name is reported. A conversion (the first of two runs, `conversion` not null) that
// lost a value ends them too, the file put back. Returns why the file was put back as it was
// before its runs; empty when it was not.
QString writeRunsOf(const BatchJob &job, BatchState &s, const QString &path, const QList<QStringList> &runs,
                    FileSnapshot *original, BatchLog &log, ExifToolSession &exiftool, const BatchServices &services,
                    const IptcConversion *conversion)
{
    if (rewritesInPlace(runs.first())) {
        const qint64 needed = roomToRewriteInPlace(QFileInfo(path).size(), runs);
        const std::optional<qint64> room = freeRoomFor(path);
        if (room && *room < needed) {
            refuseRuns(job, s, log, runs, services, noRoomToRewriteInPlaceText(*room, needed));
            return {};
        }
    }
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const bool last = i == runs.size() - 1;
        std::optional<WatchedRun> watch;
        if (original || rewritesInPlace(runs[i]))
            watch.emplace(path, rewritesInPlace(runs[i]));
        bool putBackDone = false;
        if (const QString why = original ? whyRunNotBegun(*watch, *original, i > 0, !last, putBackDone) : QString();
            !why.isEmpty()) {
            refuseRuns(job, s, log, runs.mid(i), services, why);
            return putBackDone ? errorHeadline(why) : QString();
        }
        // Only once the file at the path is known to be the one the conversion wrote does what
        // it holds say whether the conversion kept every value.
        if (const QString why = conversion && original && i > 0
                ? whyConversionNotKept(s, path, *conversion, *original, exiftool, putBackDone)
                : QString();
            !why.isEmpty()) {
            refuseRuns(job, s, log, runs.mid(i), services, why);
            return putBackDone ? errorHeadline(why) : QString();
        }
        // The log shows the same command as a one-off run that can be pasted into a terminal.
        log.writeHead(job.settings.exiftool, runs[i]);
        const std::optional<FileIdentity> before = fileIdentityOf(path);
        // The tag run lists what it does to the file, so that the values the file did not take
        // are named; the listing changes nothing ExifTool writes, and the log leaves it out.
        ProcessResult result = exiftool.run(last ? listingRunArguments(runs[i], judgesValues(s, runs[i])) : runs[i]);
        RunListing listing;
        if (last) {
            listing = readRunListing(result.output, path, result.exitCode);
            result.output = listing.said;
        }
        TagRunOutcome outcome{result.exitCode, result.output};
        if (original)
            original->followChainTo(watch->chainFileAfter());
        if (outcome.exitCode != 0) {
            // Said of the file as the run left it, before any put-back.
            bool explained = true;
            if (result.outOfMemory)
                outcome.output = exifToolMemoryText() + result.output;
            else if (outcome.output.trimmed().isEmpty())
                outcome.output = silentFailureText(outcome.exitCode, runs[i], before, fileIdentityOf(path));
            else if (const QString folder =
                         unwritableFolderText(path, folderWriteError(QFileInfo(path).absolutePath()), outcome.output);
                     !folder.isEmpty())
                outcome.output = folder;
            else
                explained = false;
            // A run that fails leaves the file as it was; one after another did not.
            if (const QString notPutBack = i > 0 && original ? putBack(*original, putBackDone) : QString();
                !notPutBack.isEmpty())
                notifyNotWritten(s, services, notPutBack);
            QString failure;
            if (saysExifTooLarge(outcome.output)) {
                refuseTooLong(s, services);
                failure = errorHeadline(App::ltErrorTooLongJpeg());
            } else if (explained) {
                notifyNotWritten(s, services, outcome.output);
                failure = errorHeadline(outcome.output);
            } else {
                const QStringList failed = tagRunNotification(outcome, s.progressText);
                services.notify(failed);
                notWritten(s, failed.first());
                failure = failed.first();
            }
            log.writeTail(outcome);
            return putBackDone ? failure : QString();
        }
        if (const QString moved = rewritesInPlace(runs[i]) ? notInPlaceText(watch->outcome()) : QString();
            !moved.isEmpty())
            notifyNotWritten(s, services, moved);
        if (last) {
            s.changed = 1;
            if (s.fileIndex < s.shiftedInPass1.size())
                s.shiftedInPass1[s.fileIndex] = s.isStatic != 0 && !s.dateArgs.isEmpty();
            services.notify(tagRunNotification(outcome, s.progressText));
            noteValuesNotTaken(s, path, runs[i], listing);
        }
        log.writeTail(outcome);
    }
    return {};
}

// See writeRunsOf(). A file that may be put back has its runs logged once that is decided, so
// that the log shows as run only what the file keeps.
void writeRuns(const BatchJob &job, BatchState &s, const QString &path, const QList<QStringList> &runs,
               FileSnapshot *original, BatchLog &log, ExifToolSession &exiftool, const BatchServices &services,
               const IptcConversion *conversion)
{
    if (original)
        log.holdRuns(path, original->copyPath());
    const QString undoneWhy = writeRunsOf(job, s, path, runs, original, log, exiftool, services, conversion);
    if (original)
        log.releaseRuns(undoneWhy);
}

// A file is written whole or not at all: a JPEG file is measured first as its runs will
// write it (by the quick bound, or on private copies of what its runs make), and one whose
// metadata would outgrow its segments, or that could not be measured, is left as it is,
// saying why; a file whose IPTC our reader does not follow is written only when its runs did
// on a trial copy what they were meant to; and when it takes two runs, a byte copy puts it
// back if the second fails or the first, a conversion, lost a value, so a conversion stays
// only with the write it was made for.
void writeFileTags(const BatchJob &job, BatchState &s, const QString &path, BatchLog &log,
                   ExifToolSession &exiftool, const BatchServices &services)
{
    const std::optional<QStringList> arguments = fileTagRunArguments(job, s, path);
    if (!arguments)
        return;
    // Before ExifTool looks at it: what an ExifTool ended while it wrote the file left beside it
    // is the user's to judge, and ExifTool would refuse the file without saying what it is.
    if (const QString tempLeft = exifToolTempLeftText(path); !tempLeft.isEmpty()) {
        refuseRuns(job, s, log, {*arguments}, services, tempLeft);
        return;
    }
    // Nothing is read from an empty file or tried on it: ExifTool writes nothing into one.
    if (QFileInfo(path).size() == 0) {
        refuseRuns(job, s, log, {*arguments}, services, App::ltErrorFileEmpty());
        return;
    }
    // Read once here: what the runs write is read anew after them. A file that cannot be read
    // cannot be written either: the system's reason is the file's.
    QString whyUnread;
    const FileMetadataPlaces places = metadataPlacesAt(path, &whyUnread);
    if (!whyUnread.isEmpty()) {
        refuseRuns(job, s, log, {*arguments}, services, App::ltErrorUnreadable().arg(whyUnread));
        return;
    }
    std::optional<QList<QByteArray>> trialBefore;
    std::optional<IptcConversion> conversion;
    QString refusal;
    const QList<QStringList> runs
        = fileRuns(job, s, path, places, *arguments, exiftool, refusal, trialBefore, conversion);
    if (runs.isEmpty()) {
        refuseRuns(job, s, log, {*arguments}, services, refusal);
        return;
    }
    // A trial run is logged as it ran, naming the copy it wrote; reading a copy back is not.
    const CopyWriter runExifTool = [&](const QStringList &copyArguments) {
        if (!writesCopy(copyArguments))
            return exiftool.run(copyArguments);
        log.writeHead(job.settings.exiftool, copyArguments);
        const ProcessResult result = exiftool.run(copyArguments);
        log.writeTail({result.exitCode, result.output});
        return result;
    };
    const JpegRunsVerdict verdict = judgeJpegRuns(path, places, runs, runExifTool);
    if (verdict.kind != JpegRunsVerdict::Kind::Fits) {
        refuseRuns(job, s, log, runs, services,
                   verdict.kind == JpegRunsVerdict::Kind::TooLarge ? App::ltErrorTooLongJpeg() : verdict.why);
        return;
    }
    if (trialBefore) {
        if (const QString problem = iptcTrialProblem(path, runs, *trialBefore, largeFileOptions(s), runExifTool);
            !problem.isEmpty()) {
            refuseRuns(job, s, log, runs, services, problem);
            return;
        }
    }
    std::unique_ptr<FileSnapshot> original;
    if (runs.size() > 1) {
        SnapshotFailure whyNot;
        // Its note says whether ExifTool writes the file in place, where a kill may leave it torn.
        const bool inPlace = std::any_of(runs.begin(), runs.end(), rewritesInPlace);
        original = FileSnapshot::take(path, &whyNot, inPlace ? ExifToolWrites::InPlace : ExifToolWrites::NewFile);
        if (!original) {
            refuseRuns(job, s, log, runs, services, safetyCopyFailureText(whyNot));
            return;
        }
    }
    writeRuns(job, s, path, runs, original.get(), log, exiftool, services, conversion ? &*conversion : nullptr);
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

void startFirstPass(BatchState &s, const BatchServices &services)
{
    s.lastFile = app().theFiles.size() - 1;
    if (s.lastFile >= 1)
        services.showProgress();
    services.showListTop();
    batchEventLoopTurn();
    s.changed = 0;
    s.lastFile = app().theFiles.size() - 1;
    s.shiftedInPass1 = QList<bool>(qMax<qint64>(s.lastFile + 1, 0), false);
    s.leftUntouched = s.shiftedInPass1;
}

void runFirstPass(const BatchJob &job, BatchState &s, BatchLog &log, ExifToolSession &exiftool,
                  const BatchServices &services)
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
        if (s.showPosition)
            s.showPosition(s.progressText);
        showRow(services, s.fileIndex);
        batchEventLoopTurn();
        // A stop asked for during that turn (Quit, SIGTERM) comes before this file has begun.
        if (batchStopRequested())
            break;

        const QString path = app().theFiles.value(s.fileIndex);
        const QFileInfo item(path);
        if (path.isEmpty() || !item.exists() || item.isDir()) {
            // Gone since it was listed (or a folder now): nothing to write, and the user is told.
            if (!path.isEmpty())
                notWritten(s, App::ltErrNoFile());
            continue;
        }
        s.mimeType = mimeDatabase.mimeTypeForFile(item).name().toLower();
        if (!runDateSource(job, s, path, exiftool, services)) {
            s.leftUntouched[s.fileIndex] = true;
            continue;
        }
        writeFileTags(job, s, path, log, exiftool, services);
    }
}
