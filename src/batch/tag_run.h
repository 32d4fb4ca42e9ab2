#pragma once
// The tag run of a file in pass 1: its argument vector, the four log lines and
// the notification texts.

#include "batch/batch_job.h"
#include "batch/batch_state.h"

#include <QDateTime>
#include <QTextStream>

// Whether the file gets a run at all (some group holds arguments).
bool tagRunNeeded(const BatchState &s);
// The arguments after the program: options, `beforeGroups`, the groups in their fixed order,
// the refusal of multi-segment EXIF, "--", path.
QStringList tagRunArguments(const BatchJob &job, const BatchState &s, const QString &path,
                            const QStringList &beforeGroups = {});
// The options of the run: messages off, write mode, big files, in place, dates kept.
QStringList tagRunOptions(const BatchJob &job, const BatchState &s);
// "-api largefilesupport=1" for a video (it may be larger than 2 GB), else nothing.
QStringList largeFileOptions(const BatchState &s);
// The position's groups as the run hands them: XMP, EXIF, and the QuickTime coordinates.
QStringList positionArguments(const BatchState &s);
// `arguments` followed by "--" and the (absolute) path.
QStringList withPath(QStringList arguments, const QString &path);

struct TagRunOutcome {
    int exitCode = 0;
    QString output;
};
// Headline and detail of the notification of a finished run.
QStringList tagRunNotification(const TagRunOutcome &outcome, const QString &progressText);

// The four log lines of a run: time stamp, command, exit code, output. The time stamp is
// `at`, or now.
void writeLogHead(QTextStream &log, const QString &program, const QStringList &arguments,
                  const QDateTime &at = {});
void writeLogTail(QTextStream &log, const TagRunOutcome &outcome);

// What stands before a command about to run, on the line written before it begins: a shell
// comment, so that a log cut short by a kill still names the file (the command's last word)
// that the run may have changed, and pasted into a terminal does nothing. The four lines of
// the run follow once its outcome is known.
inline constexpr char kBeginsMark[] = "# begins: ";
void writeLogBegins(QTextStream &log, const QString &program, const QStringList &arguments);

// What stands before a logged command that was not run: a shell comment.
inline constexpr char kNotRunMark[] = "# not run: ";
// The four lines of a command that was not run on its file (the file was refused first, or
// the batch's ExifTool was given up): the command marked, "not run" for the exit code, and
// why not.
void writeLogNotRun(QTextStream &log, const QString &program, const QStringList &arguments, const QString &why,
                    const QDateTime &at = {});
// What stands before a logged command that ran on its file, after which the file was put back
// as it was before: a shell comment too, so that the log's runnable commands, run in their
// order on the file as it was, give what the batch left.
inline constexpr char kUndoneMark[] = "# undone: ";
// The four lines of such a run, begun at `at`: the command marked, its exit code, and that it
// was undone and why (`why`), with what it printed.
void writeLogUndone(QTextStream &log, const QDateTime &at, const QString &program, const QStringList &arguments,
                    const TagRunOutcome &outcome, const QString &why);
// Text that follows a label in the log (what a run printed, why it did not run), on one line
// that does nothing in a shell fed the whole log: as it is where a shell takes it as plain
// words, otherwise quoted as a command's words are (a line break as \n in $'...'). Line feeds
// at its end are dropped.
QString loggedText(QString text);
