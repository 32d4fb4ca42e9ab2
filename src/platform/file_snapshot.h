#pragma once
// A byte copy of a file, kept in the private temp folder while the file is written by more
// than one step, so that a later step that fails leaves the file as it was: its content is
// put back whole, as ExifTool writes a file: into a new file beside it, written and on the disk
// with the file's owner, mode, extended attributes and its access and modification times (to
// the nanosecond), then renamed over it. So at every moment the file's name holds either the
// file as the last step left it or the whole earlier one. A link to the file stays a link: the
// file it leads to is put back. A file with other names (hard links), and one whose owner or
// extended attributes a new file cannot be given, or whose folder takes no new file, has its
// own bytes written back instead, which keeps those names on the earlier content but leaves it
// half written should the program be ended meanwhile: its copy then says what it held.
//
// The copy goes back only into the file it was taken from, as the last step left it (same
// device, inode, size and modification time). The steps are followed as a chain: it starts
// at the file the copy was taken from, and each step either leaves that file at the path or
// one that the writing program's own steps put there, to which the chain goes on, or ends
// it. Into such a new file the copy goes back only while it still shows the evidence it was
// taken on: no link, and every byte outside its IPTC as in the copy. A file that a sync
// client or the user moved, replaced or removed meanwhile is neither overwritten nor made
// again. The copy then stays for the user to take.
//
// The copy is written in this instance's own temporary folder, then, once whole, given the name
// it is kept by ("kept-...") in the private temporary folder, which no clean-up of any instance
// removes: while a batch writes the file, the copy is safe, and a program ended between two
// steps (killed, or at logout), which leaves the file half written, leaves its earlier content
// there too, with a note naming the file, which tells the next start (platform/kept_copy_note.h).
// A program ended while it copies leaves no kept copy, only the part it wrote in its own
// folder, which the next clean-up removes. The copy is removed only when it is not needed:
// the file's steps all succeeded, or it was put back. Its note says so at once, before the
// removal, which a busy disk may hold up: a program ended in between leaves a copy that the
// next start removes without a word.

#include "platform/file_identity.h"
#include "platform/kept_copy_note.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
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
    // `writes` says how ExifTool writes the file meanwhile, for its note (see kept_copy_note.h).
    static std::unique_ptr<FileSnapshot> take(const QString &path, SnapshotFailure *whyNot,
                                              ExifToolWrites writes = ExifToolWrites::NewFile);
    // Removes the copy, unless it could not be put back: then it stays, for the user.
    ~FileSnapshot();
    FileSnapshot(const FileSnapshot &) = delete;
    FileSnapshot &operator=(const FileSnapshot &) = delete;

    // The file the chain has reached: the only file restore() writes into, as the last step
    // left it. Until a step is followed that is the file the copy was taken from; none once
    // the chain has ended.
    std::optional<FileIdentity> chainFile() const;
    // The file a step left at the path, to which the chain goes on; none ends the chain.
    void followChainTo(const std::optional<FileIdentity> &file);

    enum class Restore {
        Done,
        OtherFile,    // another file stands at the path than the one the chain reached
        FileReplaced, // the chain's file was moved, removed or changed since the last step
        CopyChanged,  // the copy no longer holds all that was taken (cut short)
        Failed,       // reading the copy or writing the file failed before its first byte went back
        PartlyPutBack, // the copy ended early, or a write failed, after `putBack` bytes went back
                       // (or the file could not be cut to its earlier size after all of them)
        TimesNotSet,   // every byte went back, but its earlier times could not be set
        NotClosed,     // every byte went back, but closing the file failed
    };
    struct RestoreOutcome {
        Restore result = Restore::Failed;
        QString whyNot;     // for Failed, PartlyPutBack, TimesNotSet and NotClosed: what the system said
                            // (none when the copy ended)
        qint64 putBack = 0; // for PartlyPutBack: the bytes of the earlier content the file begins with now
    };
    // Puts the content and the times back. Otherwise the copy is kept: copyPath() says where.
    RestoreOutcome restore();
    QString copyPath() const { return m_copy; }

private:
    FileSnapshot(const QString &path, const QString &id, const QString &folder, const QString &keptName, int copyFd,
                 int noteFd, const struct stat &before);
    RestoreOutcome writeBack();
    // Says in the note, once, that the copy is not needed (see noteCopyDoneWith()).
    void noteDoneWith();
    // The put-back through a new file beside the file open as `fd` (see above); none when the
    // file's identity cannot be kept so, and its own bytes are to be written back.
    std::optional<RestoreOutcome> replaceWhole(int fd, const struct stat &now, bool newFile);
    QString m_path;
    QString m_id; // the copy's own, in its name and in that of the file put back beside the file
    QString m_folder; // the private folder the copy lies in
    QString m_copy;
    int m_copyFd; // open for the life of the object
    int m_noteFd; // its note (platform/kept_copy_note.h), locked for the life of the object
    struct stat m_before;
    FileIdentity m_written;     // the chain's file, as the last step followed left it
    bool m_chainEnded = false; // a step left a file the chain could not follow
    bool m_keepCopy = false;
    bool m_doneWithNoted = false;
};

// Tests cut the copy short while it goes back: called after every check, right before the
// first byte is written back. Empty: nothing is called.
void setBeforeWriteBackHookForTesting(std::function<void()> hook);
// Tests make setting the times of a file put back fail with `error` (0: they are set).
void setTimesFailureForTesting(int error);
// Tests follow a put-back as it writes: called with the bytes written so far, before the first
// and after each part. Empty: nothing is called.
void setPutBackProgressHookForTesting(std::function<void(qint64 written)> hook);

// The steps of a put-back that tests stop at: right before the new file takes the file's name
// (every check made, the note told), right after it took it, and right after the file's own
// bytes went back whole (cut to size, times set, closed).
enum class PutBackStep { BeforeExchange, Exchanged, WrittenInPlace };
// Tests are called at each of them. Empty: nothing is called.
void setPutBackStepHookForTesting(std::function<void(PutBackStep)> hook);

// The name of the new file a put-back writes beside the file, for the copy of the id `id`:
// hidden, and of no kind the program takes in.
QString putBackFileName(const QString &id);

// The name a kept copy of the file named `fileName` takes: "kept-", the copy's own `id`, and
// the file's name when that fits a name's length, else its suffix.
QString keptCopyName(const QString &id, const QString &fileName);
