#pragma once
// A byte copy of a file, kept in the private temp folder while the file is written by more
// than one step, so that a later step that fails leaves the file as it was: its content is
// put back in place (the file keeps its identity, as an in-place write keeps it) and then its
// access and modification times, to the nanosecond.
//
// The copy goes back only into the file it was taken from, as the last step left it (same
// device, inode, size and modification time): a file that a sync client or the user moved,
// replaced or removed meanwhile is neither overwritten nor made again. The copy then stays,
// under a name that no clean-up removes, for the user to take.
//
// The copy lies in this instance's own temporary folder, which the clean-up of every instance
// leaves whole while this one runs: a copy that a program which ended early left behind is
// removed, the copy of a batch that is running (in this program or another) is not. A kept
// copy goes into the private folder itself, where no clean-up removes it.

#include "platform/file_identity.h"

#include <QString>
#include <memory>
#include <sys/stat.h>

// Why no copy of a file could be made.
struct SnapshotFailure {
    enum class Kind {
        NoFolder,    // no private temporary folder
        NoRoom,      // no room for the copy in `folder`
        FileChanged, // the file changed while it was copied
        Failed,      // reading the file or writing the copy failed
    };
    Kind kind = Kind::Failed;
    QString folder; // where the copy was to go
    QString reason; // what the system said
};

class FileSnapshot {
public:
    // The copy of the regular file at `path`; none when it cannot be made, and `whyNot` says
    // why.
    static std::unique_ptr<FileSnapshot> take(const QString &path, SnapshotFailure *whyNot);
    // Removes the copy, unless it could not be put back: then it stays, for the user.
    ~FileSnapshot();
    FileSnapshot(const FileSnapshot &) = delete;
    FileSnapshot &operator=(const FileSnapshot &) = delete;

    // Notes the file as a step that wrote it left it: the only file restore() writes into.
    // Until then that is the file as it was when the copy was taken.
    void noteFileAsWritten();

    enum class Restore {
        Done,
        FileReplaced, // the file was moved, replaced or removed since it was noted
        Failed,       // reading the copy or writing the file failed
    };
    struct RestoreOutcome {
        Restore result = Restore::Failed;
        QString whyNot; // for Failed: what the system said
    };
    // Puts the content and the times back. Otherwise the copy is kept: copyPath() says where.
    RestoreOutcome restore();
    QString copyPath() const { return m_copy; }

private:
    FileSnapshot(const QString &path, const QString &copy, int copyFd, const struct stat &before);
    RestoreOutcome writeBack();
    void keepCopy();
    QString m_path;
    QString m_copy;
    int m_copyFd; // open for the life of the object
    struct stat m_before;
    std::optional<FileIdentity> m_written;
    bool m_keepCopy = false;
};

// The name a kept copy of the file named `fileName` takes: "kept-", the copy's own `id`, and
// the file's name when that fits a name's length, else its suffix.
QString keptCopyName(const QString &id, const QString &fileName);
