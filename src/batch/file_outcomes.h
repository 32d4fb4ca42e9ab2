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

// "Error: " and the reason: how a file not written is announced, in its notification, in the
// list after the batch and in the log alike.
QString errorHeadline(const QString &why);

// Why a file was left as it was when ExifTool died at its memory bound reading it (its output
// after that is only what became of a copy it was making, see ExifToolSession::run()).
QString exifToolMemoryText();

// Why ExifTool could not write the file at `path`, when its failure (`exifToolOutput`) is
// that it could not create the file's new version beside it and the file's folder cannot
// be written (`folderError`, the system's error number; 0 when it can): that the folder
// cannot be written, then ExifTool's own words. Empty otherwise.
QString unwritableFolderText(const QString &path, int folderError, const QString &exifToolOutput);

// Why the folder at `folder` cannot be written by this program now: the system's error
// number, or 0 when it can (or the system gave another error, which is not a refusal).
int folderWriteError(const QString &folder);

// What a batch over `entries` list entries did: "N file(s) processed.", or "No files
// processed." when no file changed; the files not written leave that count, and each kind of
// problem adds its count. The end notification's detail.
QString batchEndDetail(qint64 entries, bool changed, const QList<FileProblem> &problems);
// The status line at the end of a batch: "Processing finished. " and the same detail, so the
// window and the notification count alike.
QString batchEndStatus(qint64 entries, bool changed, const QList<FileProblem> &problems);

// Where a batch that was stopped left a work it was asked for: the first entry of the list
// that work had not begun.
struct UndoneWork {
    BatchWork work = BatchWork::Tags;
    qint64 from = 0;
};
// What the log says of a batch stopped before its end: that it was stopped, then for each
// work left undone the count of files it did not reach ("2 file(s) not written.") and their
// paths, one a line. Empty entries are passed over, and so are, for renaming and file dates,
// the files pass 1 left untouched (`leftUntouched`), which those passes never touch.
QStringList stoppedBatchReport(const QStringList &files, qint64 lastFile, const QList<UndoneWork> &undone,
                               const QList<bool> &leftUntouched);

// The list after the batch: a head line, then "path: reason" for each problem, file by file in
// list order (an empty line before each file), each reason whole. A reason that two or more
// files share is said once, with their count, and the files are named below it; that block
// stands where its first file stands. Empty without problems.
QStringList fileProblemReport(const QList<FileProblem> &problems);
