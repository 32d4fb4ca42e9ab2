#pragma once
// Pass 2: every listed file gets a new name made from the rename pattern, its dates, its
// image number and its old name, in its own folder and never over another file.

#include "batch/batch_job.h"
#include "batch/batch_state.h"
#include "batch/metadata_reading.h"

#include <functional>

class BatchLog;

struct RenamePlan {
    QString newName;    // the expanded pattern, without extension
    QString baseName;   // the old name without extension
    QString extension;  // with its dot, or empty
    int exifState = 0;  // 0 no metadata needed, 1 reader ran, 2 a date placeholder found no date
};

// Splits a file name at its last dot.
void splitFileName(const QString &fileName, QString &baseName, QString &extension);
// Expands the pattern for one file. `readMetadata` gives the reader result (image number,
// then year to second) and is called at most once, only when a placeholder needs it.
RenamePlan expandRenamePattern(const QString &pattern, const QString &fileName,
                               const std::function<QStringList()> &readMetadata);

struct RenameOutcome {
    int renErr = 0;         // 0 renamed; 105 all numbered names taken; otherwise the error
    QString errorText;      // what the file system said, for other errors
    QString newPath;        // the path the file has now
};
// Renames within the file's folder; only a name that is taken leads to numbered retries.
// `beforeRename(from, to)`, when given, is called just before each name change is tried, and
// `renameFailed(from, to, why)` right after one the system refused, with its reason.
RenameOutcome renameFile(const QString &path, const RenamePlan &plan, bool preserveModificationTime,
                         const std::function<void(const QString &from, const QString &to)> &beforeRename = {},
                         const std::function<void(const QString &from, const QString &to, const QString &why)>
                             &renameFailed = {});

// Why the file was not renamed (what it was to be called, and the error); empty when it was.
QString renameFailure(const RenamePlan &plan, const RenameOutcome &outcome);
// Headline and detail of the file's notification.
QStringList renameNotification(const RenamePlan &plan, const RenameOutcome &outcome, const QString &progressPrefix);

// The whole pass over the first lastFile + 1 entries of `files`, which it updates.
// `readMetadata(index)` is the metadata reader; `notify` posts a notification. A file whose
// reading ExifTool could not finish keeps its name, and its notification says why. Each name
// change is named in `log` (when given) before it is tried, and one the system refused is
// named so right after.
void renameFiles(const BatchJob &job, BatchState &s, QStringList &files,
                 const std::function<MetadataReading(qint64)> &readMetadata,
                 const std::function<void(const QStringList &)> &notify, BatchLog *log = nullptr);
