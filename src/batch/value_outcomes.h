#pragma once
// Which of the values the user typed each file took. A file's run has ExifTool list what it
// does to the file ("-v2": a "+ GROUP:Tag = '...'" or "- GROUP:Tag = '...'" line for every tag
// it adds or deletes, "Nothing changed in FILE" for a file it leaves as it was), and the check
// before the batch has learned which tags each value goes to (value_targets.h). A value none
// of whose tags got a line in a file's run (a structure's: a line under the XMP property that
// holds it) was not written into that file; values ExifTool decides on per file ("if tag
// exists", a tag only some kinds of file hold) are judged so.
// The listing changes nothing ExifTool writes: the log shows each command without it.

#include "batch/value_targets.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A value a written file did not take, or a file ExifTool left unchanged.
struct ValueNotTaken {
    qint64 index = 0;  // the file's entry in the list
    QString path;
    QString what;      // the value, where it was typed and ExifTool's reason; or that the file was left unchanged
};

// `arguments` (options, tag arguments, "--", path) with ExifTool asked to list what it does:
// every tag it adds or deletes where the run carries values to judge ("-v2"), otherwise only
// whether it changed the file ("-v0"). ExifTool writes the same file either way.
QStringList listingRunArguments(const QStringList &arguments, bool judgesValues);

struct RunListing {
    QStringList tagsChanged;  // "GROUP:Tag", or "Tag" alone, of each tag the run added or deleted
                              // (a structure's, for a change to one of its fields)
    bool listed = false;      // the output holds the listing of the file
    bool unchanged = false;   // ExifTool left the file as it was
    QString said;             // what the run printed besides its listing: ExifTool's errors
};
// Reads the output of a listing run on `path`. What it said besides the listing is only its
// messages ("Error: ..."; "-q -q" silences the rest) after a run that went well, and every
// line that is no part of a listing after one that failed, so a failure's words stay whole.
RunListing readRunListing(const QString &output, const QString &path, int exitCode);

// The tags of one argument of a run: the value given to every file alike as the check
// learned it, or the value of the same tag name and operator (a date or a number that
// changes from file to file, a file's own name) learned from a stand-in. Nothing for an
// argument that is no value the user gave (an option, the removal of every tag), and for one
// that takes something away ("-=", "=" with nothing after it): a file without it is as asked.
std::optional<ValueTarget> judgedTarget(const QString &argument, const ValueTargets &batchTargets,
                                        const ValueTargets &perFileTargets);

// What the file did not take of the values of `arguments` (its run), each as a line naming
// the value and where it was typed, with what ExifTool warned of it before the batch
// (`warnings`, the lines of BatchState::valueWarnings): a value typed in a field that goes
// to several tags is taken when any of them is written. Empty when every value went in.
QStringList valuesNotTakenBy(const QStringList &arguments, const RunListing &listing,
                             const ValueTargets &batchTargets, const ValueTargets &perFileTargets,
                             const QStringList &warnings);

// The part of the message after a batch that names the values files did not take: a head
// line, then each value with its files, a value that several files did not take said once
// with their count. Empty when every written file took every value.
QStringList valuesNotTakenReport(const QList<ValueNotTaken> &notTaken);
