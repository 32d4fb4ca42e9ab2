#pragma once
// What became of the files a batch did not handle as asked, recorded where the batch decides
// it: each problem with the file, the work it stopped and the reason. The window's status line,
// the list shown after the batch and the end of the batch log are made from these records, so
// every file's outcome is seen whether or not the desktop shows notifications.

#include <QList>
#include <QString>
#include <QStringList>

// The work a problem stopped: a file not written (its tags, or the file missing) is not
// processed; one not renamed or without new file dates was processed but is named too.
enum class BatchWork { Tags, Rename, FileDates };

struct FileProblem {
    qint64 index = 0;  // the file's entry in the list
    QString path;      // where the file is, or was looked for
    BatchWork work = BatchWork::Tags;
    QString reason;
};

// Adds a problem; a reason the file has already (a missing file in each pass) is kept once.
void addFileProblem(QList<FileProblem> &problems, const FileProblem &problem);

// The files with a problem in `work`.
qint64 filesWithProblems(const QList<FileProblem> &problems, BatchWork work);

// The status line at the end of a batch over `entries` list entries. Without problems it is
// the end report: "Processing finished. N file(s) processed.", or "... No files processed."
// when no file changed; the files not written leave that count, and each kind of problem adds
// its count.
QString batchEndStatus(qint64 entries, bool changed, const QList<FileProblem> &problems);

// The list after the batch: a head line, then "path: reason" for each problem, file by file in
// list order (an empty line before each file), each reason whole. Empty without problems.
QStringList fileProblemReport(const QList<FileProblem> &problems);
