#pragma once
// The batch log: four lines for every ExifTool run of pass 1 that writes (on the file, or on
// a trial copy that the command names), in a file written anew by every batch, and at its
// end what the batch did and the files not handled as asked. A command that did not run on
// its file is marked so, and pasted into a terminal does nothing. Every line reaches the file
// as it is written, and a comment naming each run, each rename and each file's new dates
// stands there before the change begins: a program killed at any moment leaves a log that
// names every file it may have changed. The log serves the user's reading afterwards and must
// never stop or hang the work on the files: one that cannot be opened or written is reported
// once, and the batch goes on without it.

#include "batch/tag_run.h"

#include <QStringList>
#include <functional>
#include <optional>

// What begins the line written before a rename (the old path, then the new one) and before
// file dates are set (the path, then each date set), each word quoted as a command's are; and
// the line after a rename that did not happen (the same two paths, then what the system said).
inline constexpr char kRenamesMark[] = "# renames: ";
inline constexpr char kRenameFailedMark[] = "# rename failed: ";
inline constexpr char kFileDatesMark[] = "# sets file dates: ";

class BatchLog {
public:
    // Opens the log at `path` anew. A pipe, device or folder in its place is refused at once;
    // any failure is posted through `notify` (headline, detail).
    BatchLog(const QString &path, std::function<void(const QStringList &)> notify);
    // Closes the log off the window's thread: the file was emptied as it opened, and on ext4
    // the last close of such a file writes out all it was given, which on a busy disk waits
    // a second and more. Every line is already in the file by then.
    ~BatchLog();
    BatchLog(const BatchLog &) = delete;
    BatchLog &operator=(const BatchLog &) = delete;

    // A run about to begin, and its outcome. Before the run a comment names its command (and
    // so its file); the run's four lines (time stamp of its beginning, command, exit code,
    // output) follow with its outcome, so that a command stands as runnable only once it is
    // known to have run. Once a write has failed nothing more is written.
    void writeHead(const QString &program, const QStringList &arguments);
    void writeTail(const TagRunOutcome &outcome);
    // The four lines of a command not run on its file, with the reason.
    void writeNotRun(const QString &program, const QStringList &arguments, const QString &why);
    // A file whose runs may yet be undone: from here on its entries are held, and written only
    // by releaseRuns(), once the file's outcome is known. A run shown as run must have left
    // what the file keeps. The comments before each run are written at once, after one that
    // names where the file's earlier content is kept (`keptCopy`) while its runs last: a
    // program killed meanwhile leaves it there.
    void holdRuns(const QString &path, const QString &keptCopy);
    // Writes the held entries in their order: each run as run, or, when the file was put back
    // as it was before them (`undoneWhy` not empty, the reason), as undone.
    void releaseRuns(const QString &undoneWhy);
    // Further lines, such as the files a batch did not handle as asked, each marked "# ".
    void writeLines(const QStringList &lines);
    // A file about to be renamed from `from` to `to`, and one about to get the file dates
    // `when` (its creation date, its modification date or both): a comment naming the file and
    // what it becomes, through at once before the change, so that a program killed meanwhile
    // leaves a log that names every file it may have renamed or dated.
    void writeRenameBegins(const QString &from, const QString &to);
    // The rename named just before did not happen, for the system's reason `why`: the log
    // names only what was done, so the name it gave stands as never used.
    void writeRenameFailed(const QString &from, const QString &to, const QString &why);
    void writeFileDatesBegin(const QString &path, const QDateTime &when, bool creation, bool modification);

private:
    void write(const std::function<void(QTextStream &)> &lines);
    void fail(const QString &reason);

    QString m_path;
    int m_fd = -1;
    bool m_writing = false;
    std::function<void(const QStringList &)> m_notify;
    // The command whose head came last, not yet followed by its outcome; `started` is false
    // when it came once the batch's ExifTool was given up.
    struct Head {
        QDateTime at;
        QString program;
        QStringList arguments;
        bool started = true;
    };
    std::optional<Head> m_head;
    // The entries of a file whose runs may yet be undone (see holdRuns()).
    struct HeldEntry {
        QDateTime at;
        QString program;
        QStringList arguments;
        bool ran = false;        // false: not run, for `outcome.output`
        TagRunOutcome outcome;
    };
    std::optional<QList<HeldEntry>> m_held;
};
