#pragma once
// The batch log: four lines for every tag run of pass 1, in a file written anew by every
// batch, and at its end the files not handled as asked. The log serves the user's reading afterwards and must never stop or hang the work
// on the files: one that cannot be opened or written is reported once, and the batch goes
// on without it.

#include "batch/tag_run.h"

#include <QFile>
#include <QStringList>
#include <functional>

class BatchLog {
public:
    // Opens the log at `path` anew. A pipe, device or folder in its place is refused at once;
    // any failure is posted through `notify` (headline, detail).
    BatchLog(const QString &path, std::function<void(const QStringList &)> notify);
    BatchLog(const BatchLog &) = delete;
    BatchLog &operator=(const BatchLog &) = delete;

    // Lines 1 and 2 of a run (time stamp, command) and lines 3 and 4 (exit code, output),
    // each pair written at once. Once a write has failed nothing more is written.
    void writeHead(const QString &program, const QStringList &arguments);
    void writeTail(const TagRunOutcome &outcome);
    // Further lines, such as the files a batch did not handle as asked.
    void writeLines(const QStringList &lines);

private:
    void write(const std::function<void(QTextStream &)> &lines);
    void fail(const QString &reason);

    QString m_path;
    QFile m_file; // holds the descriptor, which is written directly
    bool m_writing = false;
    std::function<void(const QStringList &)> m_notify;
};
