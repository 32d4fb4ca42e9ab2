#pragma once
// A kept copy's note: which file the copy holds the earlier content of. While a batch writes a
// file in several steps, the copy of its earlier content lies in the private temporary folder
// (platform/file_snapshot.h), and beside it a note, "keptnote-<id>", that names the file. The
// batch holds the note under a lock and removes it when it is done with the copy: the copy went
// back, or it is not needed, or it stays and the batch says where. A note with no lock on it was
// left by a program ended meanwhile (killed, or at logout), and the next start tells the user
// which file's earlier content is kept where. Only then does the note go; the copy never does,
// for the user. A note that says its batch was done with a copy not needed goes with its copy.
//
// A put-back says in the note what it is about to do, before it does it, so that a start after
// a kill knows what the file holds: the new file it is about to exchange for the file, which once
// under the file's name holds the earlier content whole, so the copy is of no more use; or that
// its bytes go back into the file itself, which a kill then leaves part earlier content, part
// what the batch wrote. The note only grows, so no moment leaves a file without one.
//
// The note says too whether ExifTool writes the file in place: it then copies its new version
// into the file from a file of its own beside it, which a kill leaves there, and the file may be
// part new version, part what it held before (platform/exiftool_temp_file.h).
//
// A note speaks for its own copy only: the one named after its own id and its file's name.
// One that names any other file of the folder is no note of ours.

#include <QList>
#include <QString>

struct stat;

// How ExifTool writes the file while its copy is kept: a new file put in the file's place, or
// the new version copied into the file itself.
enum class ExifToolWrites { NewFile, InPlace };

// Writes the note for the copy `keptName` (a name in the private folder `folder`) with the id
// `id`, of the file `filePath`, which ExifTool writes as `writes` says: in `ownFolder` (this
// instance's own), locked, then renamed into `folder`, so that no other instance's start finds
// it unlocked. The open descriptor, which holds the lock, or -1 with the system's reason in
// `whyNot`.
int writeKeptCopyNote(const QString &ownFolder, const QString &folder, const QString &id, const QString &filePath,
                      const QString &keptName, ExifToolWrites writes, QString *whyNot);
// Says in the note open as `noteFd` that the put-back is about to exchange the file for the
// new file `putBack`, which holds the earlier content whole; false, with errno set, when the
// note could not say so.
bool noteExchangeAhead(int noteFd, const struct stat &putBack);
// Says in it that the earlier content is about to be written back into the file itself.
bool noteInPlacePutBackAhead(int noteFd);
// Says in it that the batch is done with the copy: the file's steps all went well, or the copy
// went back whole. Said before the copy and its note are handed over for removal, which may
// lag far behind the batch on a busy disk: a program ended meanwhile leaves a note that the
// next start removes with its copy, without a word. False, with errno set, when the note could
// not say so.
bool noteCopyDoneWith(int noteFd);
// Removes the note of the copy `id` in `folder` and closes `noteFd`.
void removeKeptCopyNote(const QString &folder, const QString &id, int noteFd);
// Only removes its name: `noteFd` stays open, and locked.
void removeKeptCopyNoteName(const QString &folder, const QString &id, int noteFd);

// A kept copy whose batch ended before it had done with it.
struct KeptCopyLeft {
    QString file; // the file whose earlier content it holds
    QString copy; // the copy
    QString id;
    QString folder; // the private folder it lies in, with a trailing slash
    int noteFd = -1; // the note, open and locked while the user is being told
    bool inPlacePutBackCut = false; // its content was being written back into the file itself
    // ExifTool's new version beside the file, left there while ExifTool wrote the file in place
    // (it may have been copying it into the file); empty when there is none.
    QString exifToolFile;
};

// The kept copies that no running instance uses and whose notes are left in the private folder
// `folder`, in the order of their files' paths, each note held locked. A note whose copy is gone
// is removed; so is one whose put-back finished, with its copy, which the file holds whole, and
// what the put-back left beside the file; and so is one that says its batch was done with the
// copy, in the same way. A note that is none of ours stays, and so does what it names.
QList<KeptCopyLeft> keptCopiesLeftBehind(const QString &folder);
// Once the user has been told: each note goes, and with it what a put-back left half written
// beside the file (a new file under the name of ours that holds the copy's id); the copies stay.
void forgetKeptCopiesLeft(const QList<KeptCopyLeft> &copies);
// Gives the notes up, as they were: a later start tells of them.
void releaseKeptCopiesLeft(const QList<KeptCopyLeft> &copies);
