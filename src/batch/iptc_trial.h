#pragma once
// A run's IPTC outcome checked before the file is written, where our own reader does not follow
// the file's IPTC whole. ExifTool then may write otherwise than the batch foresaw: make a copy
// of its own beside one it only reads (in EXIF, in the old form of the Photoshop segment, among
// a TIFF's Photoshop resources) and store the text there without the encoding that copy needs,
// or leave IPTC it cannot read back at all. The runs go first to a trial copy that ExifTool
// reads back; the file is written only when every copy holds the new text and every earlier
// value reads as before.

#include "formats/followed_iptc.h"
#include "batch/jpeg_run_trial.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

enum class IptcOutcome {
    AsAsked,          // every copy holds the new text, every earlier value reads as before
    NewCopy,          // a copy was made beside the IPTC the file held
    NewTextMissing,   // a copy lacks the new text, or holds it unreadably
    NewDateMissing,   // the same for a date or time: missing, otherwise than ExifTool stores it, or
                      // the copies disagree
    EarlierChanged,   // an earlier value reads otherwise, or a copy is gone
};
// The outcome of runs (their tag arguments) on a file, judged on its IPTC blocks before and
// after as ExifTool stores them. The new text counts as ExifTool reads it (UTF-8 where the
// block declares it, Latin-1 otherwise); earlier values as their bytes mean them (UTF-8 also
// undeclared where they are valid UTF-8), before as after. A date or time counts in the form
// ExifTool stores it, a shifted one as the value the shift leaves; where ExifTool alone knows
// that value, the copies that held the same one before must hold the same one after. A block
// without any dataset holds no text, before or after. Judging costs steps in proportion to
// the copies and their values (see iptcOutcomeSteps); `turn`, when given, is called after every
// thousand steps or so, so that judging thousands of copies leaves the event loop its turns.
IptcOutcome judgeIptcOutcome(const QList<QByteArray> &before, const QList<QByteArray> &after,
                             const QList<QStringList> &runs, const std::function<void()> &turn = {});
QString iptcOutcomeText(IptcOutcome outcome);
// The steps judging has taken in this thread so far, each value read, filed or compared one:
// what tests hold in proportion to the copies and values of a file, which a count of steps
// shows where a time would not.
qint64 iptcOutcomeSteps();

// Why ExifTool's read of a file's IPTC (`read`, which gave no blocks) left the file unchecked:
// the read met ExifTool's memory bound, or it could not be read.
QString iptcUnreadText(const ProcessResult &read);

// Whether ExifTool shifts the dates of a block that a file holds twice (a TIFF's IPTC and
// Photoshop tags) as foreseen in both copies, by a run's tag arguments. It does not where a
// year is below 100 before or after the shift (the second copy's year is then read as one of
// two digits: 0050 is shifted as 2050) or where the shift is not worked out here; such a file
// is tried on a trial copy first.
bool iptcDateShiftsForeseenInBothCopies(const QByteArray &block, const QStringList &arguments);

// The runs tried on a trial copy of the file (each on the copy the one before made) in this
// instance's own folder, the last copy's IPTC read back (`readOptions` lead the read) and
// judged against `before`; the copies are then removed. Empty when the file may be written,
// otherwise the reason it is left as it is.
QString iptcTrialProblem(const QString &path, const QList<QStringList> &runs, const QList<QByteArray> &before,
                         const QStringList &readOptions, const CopyWriter &runExifTool);
