#pragma once
// Every value a batch hands ExifTool, set once through ExifTool before any file is touched.
// ExifTool converts a value when it is set, before it reads a file, and says then what it
// cannot convert; the runs themselves are silenced ("-q -q"), so this is the one place
// where such a word can still be heard. A value ExifTool would write into no tag stops the
// batch with ExifTool's reason; one it warns about but still writes (into another of its
// tags, or changed) is written, and its warning goes into the message after the batch.
//
// The check is two commands at most, on the batch's own ExifTool, whatever the number of
// files. Each value follows a marker, an assignment to a tag that cannot exist, so that
// ExifTool's answer to it stands between two known lines:
// - the warning command sets every value as the runs do and collects what ExifTool warns;
// - only for values that drew a warning, the creation command asks ExifTool ("-v3") which
//   tags it would write into a file that does not hold them yet.
// The path ExifTool is given lies inside a device and so can never be a file: nothing is
// read or written.

#include "batch/batch_job.h"
#include "batch/batch_services.h"
#include "batch/batch_state.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class ExifToolSession;

// The path handed to ExifTool in place of a file: below a character device, so no file can
// ever stand there.
inline constexpr char kNoFilePath[] = "/dev/null/no-file";

// The tag arguments a batch hands ExifTool with the same text for every file: the form's
// text fields, the free-tag grid and, when the batch gives every file the same date or
// shift, the date and sequence arguments (the video date tags included). Each once, in the
// order of the run. Dates that differ from file to file, the file's own name, the position
// and the removal arguments are not among them.
QStringList batchValueArguments(const BatchJob &job, const BatchState &s);

// The name of the marker before value `index` (and, with index = the number of values, after
// the last one): no tag ExifTool knows, made unique by `token`.
QString valueMarker(const QString &token, qsizetype index);

// The lines of `output` between each marker and the next, for `count` values; nothing when a
// marker is missing. A marker's line is the one that names it; what ExifTool says of a value
// comes after that value's marker and before the next one.
std::optional<QList<QStringList>> linesPerValue(const QString &output, const QString &token, qsizetype count);

// The command that sets every value with the runs' conversion options and says what ExifTool
// warns about each.
QStringList valueWarningCommand(const QStringList &values, const QString &token);
// The command that lists, value by value, the tags ExifTool writes or adds to.
QStringList valueCreationCommand(const QStringList &values, const QString &token);

// What ExifTool warned about each of `count` values, in their order ("Warning: " taken off,
// several warnings joined by "; "; empty: no warning). Nothing when the answer does not hold
// every marker: ExifTool did not get through the values.
std::optional<QStringList> warningsPerValue(const QString &output, const QString &token, qsizetype count);
// Whether ExifTool would write each of `count` values into a tag that a file does not hold
// yet ("Writing GROUP:Tag" or "Adding GROUP:Tag" with no condition after it). Nothing when the
// answer does not hold every marker.
std::optional<QList<bool>> creationPerValue(const QString &output, const QString &token, qsizetype count);

// The line that names a value and ExifTool's words about it: the value as the message of a
// silent failure names it (carriedValues: the tag, the operator, the value on one line), " : "
// and `text`.
QString valueLine(const QString &argument, const QString &text);

struct ValueVerdicts {
    QStringList refused;  // problem lines: ExifTool would write the value into no tag
    QStringList warned;   // lines for the message after the batch: written, with a warning
};
// The verdicts on `values` from what ExifTool warned and, for those, whether it would
// create a tag (`created`, by the same index).
ValueVerdicts judgeValues(const QStringList &values, const QStringList &warnings, const QList<bool> &created);

// Runs the check on `exiftool` and records its verdicts: a problem line for each refused
// value (problemText), a line for each value written with a warning (valueWarnings). A check
// whose answer is incomplete (ExifTool failed, was stopped, ran out of time) judges nothing:
// the runs then say for themselves what goes wrong.
void checkBatchValues(const BatchJob &job, BatchState &s, ExifToolSession &exiftool);

// The last step of the validation, once the batch's ExifTool is there: the check, and the
// validation stop when it refused a value (the problems shown, false: no file is touched).
bool passValueCheck(const BatchJob &job, BatchState &s, ExifToolSession &exiftool, const BatchServices &services);

// The message after a batch: the values ExifTool warned about, the values files did not take
// (valuesNotTakenReport), then the files not handled as asked (fileProblemReport). Empty when
// there is none of these.
QStringList batchEndReport(const BatchState &s);
