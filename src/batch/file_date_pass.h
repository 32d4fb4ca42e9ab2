#pragma once
// Pass 3: the file system's dates follow the date the file's metadata holds after the
// first two passes.

#include "batch/batch_job.h"
#include "batch/batch_state.h"

#include <QDateTime>
#include <functional>
#include <optional>

// The date of a reader result (elements 1..6: year..second), moved by `shiftSeconds`;
// none when the year is before 1970 or the parts form no valid date and time.
std::optional<QDateTime> fileDateFromReader(const QStringList &readerResult, qint64 shiftSeconds);

// What the file-date pass reads of a file: the reader result (search mode) and, from the
// same listing, the date of the one tag that pass 1 shifts whatever the form says.
struct FileDateReading {
    QStringList readerResult;
    QString dateTimeOriginal;  // "yyyy:mm:dd hh:mm:ss", or "0"/empty when absent
    QString failure;           // as MetadataReading's: the file's dates are unknown
};

// The seconds pass 3 moves the date it read: the batch's fixed shift when the creation-date
// tags were not written, except where that date is one pass 1 has shifted already (the
// file's run moved its dates and the date read is its DateTimeOriginal), so no file date
// moves twice.
qint64 fileDateShift(const BatchJob &job, const BatchState &s, qint64 fileIndex, const FileDateReading &reading);

struct FileDateSetter {
    // Each returns whether the date was really set.
    std::function<bool(const QString &path, const QDateTime &when)> setCreation;
    std::function<bool(const QString &path, const QDateTime &when)> setModification;
};
// The file item's way: the modification time is set; the creation (birth) time is set
// only where the system can, which Linux cannot.
FileDateSetter fileItemDateSetter();
// The setfile tool's way, when it was found.
FileDateSetter setfileDateSetter(const QString &pathToSetfile);

class BatchLog;

// The whole pass over the first lastFile + 1 entries of `files`. The dates of each file are
// named in `log` (when given) before they are set.
void fileDatePass(const BatchJob &job, BatchState &s, const QStringList &files,
                  const std::function<FileDateReading(qint64)> &readMetadata, const FileDateSetter &setter,
                  const std::function<void(const QStringList &)> &notify, BatchLog *log = nullptr);
