#pragma once
// Every value a batch hands ExifTool, set once through ExifTool before any file is touched.
// ExifTool converts a value when it is set, before it reads a file, and says then what it
// cannot convert and which tags it would write it into; the runs themselves are silenced
// ("-q -q"), so this is the one place where such a word can still be heard.
// - A value no tag ExifTool names would take stops the batch with ExifTool's reason. A tag it
//   writes only "if tag exists" takes the value too: it is there in some files, and ExifTool
//   creates it where the file has no better place for the value (an XMP date in a video).
// - A value it warns about but still writes is written, and its warning goes into the message
//   after the batch.
// - Two places of the form that give one tag values ExifTool cannot both keep stop the batch
//   (value_clashes.h).
// - The values that differ from file to file (per_file_targets.h) are listed in the tag
//   command by stand-ins, those that some file's source holds, and judged in the clashes as
//   the others are; so is the position, the form's and the side files', which is asked for
//   the clashes alone.
// - The tags learned for each value stay in the batch state (valueTargets, perFileTargets),
//   for what is said after the batch of the files a value did not reach.
//
// The check is two commands, on the batch's own ExifTool, whatever the number of values or
// files. Each value follows a marker, an assignment to a tag that cannot exist, so that
// ExifTool's answer to it stands between two known lines:
// - the warning command sets every value as the runs do and collects what ExifTool warns;
// - the tag command (verbose level 3) lists the tags ExifTool names for each value, and then,
//   for each assignment, those it would add the same value to: only a list takes an addition.
// The path ExifTool is given lies inside a device and so can never be a file: nothing is
// read or written.

#include "batch/batch_job.h"
#include "batch/batch_services.h"
#include "batch/batch_state.h"
#include "batch/value_clashes.h"
#include "batch/value_sources.h"
#include "platform/process_runner.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class ExifToolSession;

// The path handed to ExifTool in place of a file: below a character device, so no file can
// ever stand there.
inline constexpr char kNoFilePath[] = "/dev/null/no-file";

// The name of the marker before value `index` (and, with index = the number of values, after
// the last one): no tag ExifTool knows, made unique by `token`.
QString valueMarker(const QString &token, qsizetype index);

// The command that sets every value with the runs' conversion options and says what ExifTool
// warns about each.
QStringList valueWarningCommand(const QStringList &values, const QString &token);
// The command that lists, value by value, the tags ExifTool names for it, and then for each
// value the tags it would add that value to when the value is an assignment (the entries
// count + i; any other value stands there again and is not read).
QStringList valueTagCommand(const QStringList &values, const QString &token);

// What ExifTool warned about each of `count` values, in their order ("Warning: " taken off,
// several warnings joined by "; "; empty: no warning). Nothing when the answer does not hold
// every marker: ExifTool did not get through the values.
std::optional<QStringList> warningsPerValue(const QString &output, const QString &token, qsizetype count);
// The tags ExifTool names for each of `count` entries ("Writing GROUP:Tag", also "if tag
// exists", "Adding", "Deleting", "Shifting", "Replacing"), each tag once. Nothing when the
// answer does not hold every marker.
std::optional<QList<NamedTags>> tagsPerValue(const QString &output, const QString &token, qsizetype count);
// The names of `named`, each once, in their order ("GROUP:Tag").
QStringList tagNamesOf(const NamedTags &named);

// The line that names a value and ExifTool's words about it: where it was typed (when known),
// " : ", the value as the message of a silent failure names it (carriedValues: the tag, the
// operator, the value on one line), " : " and `text`.
QString valueLine(const ValueTarget &value, const QString &text);

struct ValueVerdicts {
    QStringList refused;  // problem lines: no tag ExifTool names takes the value
    QStringList warned;   // lines for the message after the batch: written, with a warning
};
// The verdicts on `values` (their tags known) from what ExifTool warned about each.
ValueVerdicts judgeValues(const ValueTargets &values, const QStringList &warnings);

// Why the check could not judge from `answer`, the answer to one of its commands run under
// `timeLimitMs`, that it could not read for what it holds: the time limit, the output limit,
// the memory bound, ExifTool not started; otherwise the answer itself.
QString uncheckedCause(const ProcessResult &answer, int timeLimitMs);

// ExifTool sets a few thousand values in well under a second; this bounds a check that hangs
// without holding the batch for the half hour a file's run may take.
inline constexpr int kValueCheckTimeLimitMs = 60000;

// Runs the check on `exiftool`, each command bounded by `timeLimitMs`, and records its
// verdicts: a problem line for each refused value and each clash, the values that differ
// from file to file included (problemText, after one line saying that no file was changed),
// a line for each value written with a warning (valueWarnings), and what it learned of each
// value (valueTargets) and of each value that differs from file to file (perFileTargets). A
// check whose answer is incomplete (ExifTool failed, was stopped, ran out of time) judges,
// refuses and learns nothing, and keeps why (valuesUncheckedCause): the runs then say for
// themselves what goes wrong, and the message after the batch that the values went unchecked.
void checkBatchValues(const BatchJob &job, BatchState &s, ExifToolSession &exiftool,
                      int timeLimitMs = kValueCheckTimeLimitMs);

// The last step of the validation, once the batch's ExifTool is there: the check, and the
// validation stop when it refused a value (the problems shown, false: no file is touched).
bool passValueCheck(const BatchJob &job, BatchState &s, ExifToolSession &exiftool, const BatchServices &services);

// The message after a batch: that the values went unchecked and why, the values ExifTool
// warned about, the values files did not take (valuesNotTakenReport), then the files not
// handled as asked (fileProblemReport). Empty when there is none of these.
QStringList batchEndReport(const BatchState &s);
