#pragma once
// What Tarvelin takes from paths handed in from outside: a file is judged by what it leads
// to (a link by its target), a folder gives its direct children that are regular files of
// an accepted type (subfolders are not entered), and names that are not valid UTF-8 are
// counted, so that the user hears about them instead of losing them silently.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A path given that the system cannot reach, and the system's reason.
struct UnreachablePath {
    QString path;
    QString reason;
};

struct Intake {
    QStringList paths;        // the entries for the file list, in the order given
    int undecodableNames = 0; // names left out because they are not valid UTF-8
    QList<UnreachablePath> unreachable; // paths left out because the system cannot reach them

    void add(const Intake &other)
    {
        paths << other.paths;
        undecodableNames += other.undecodableNames;
        unreachable << other.unreachable;
    }
    // Notes `path` as unreachable when the system gives a reason for it (see unreachableReason).
    void noteIfUnreachable(const QString &path);
    // Notes `path` as unreachable when the system cannot tell what it leads to, for whatever
    // reason, nothing being there ("No such file or directory") included.
    void noteIfNotFound(const QString &path);
};

// Why the system cannot tell what `path` leads to, when something may well be there: a
// folder on the way that the user may not enter, a loop of links. Empty when it can, and
// when nothing is there at all (a file in a folder that has gone from a list, for instance).
QString unreachableReason(const QString &path);

// The one message about what an intake left out, or empty when it left nothing out: names
// that are not valid UTF-8, counted, and every path that cannot be reached, whole
// (displayedName), with its reason.
QString leftOutMessage(const Intake &taken);

// A name's bytes as the file system holds them, as text; nothing when they are not valid
// UTF-8 (Qt would turn such bytes into U+FFFD, a name that then leads nowhere).
std::optional<QString> nameFromBytes(const QByteArray &bytes);

// A name's bytes as text that keeps every byte: valid UTF-8 as its letters, and each byte
// that is not part of valid UTF-8 as the code unit U+DC00 plus that byte (a half of a
// UTF-16 pair that stands alone, which no decoded name holds), so that such a name can still
// be shown as it is on disk (displayedName).
QString nameKeepingBytes(const QByteArray &bytes);

// A name as the user is shown it, one to a line: as it is when it holds only printable
// letters; otherwise in the shell's quoting $'...', with \n, \t, \r, \\ and \' for those
// characters, \xHH for other control characters and for each byte that is not UTF-8
// (nameKeepingBytes), and \uHHHH for other characters that break or hide a line, so that it
// can be told apart from every other name and pasted into a shell to find the file.
QString displayedName(const QString &name);

// The absolute path of the file the system opens for `path`. A relative path is taken from
// the current folder. Everything up to the last ".." is resolved the way the system walks
// it, one name after the other, so a link is followed before the ".." that comes after it:
// "x/link/../a.jpg", with x/link leading into another folder, is the a.jpg of that folder,
// which text alone would make "x/a.jpg", another file. Only "." and doubled slashes are
// dropped as text. When the part up to the ".." leads nowhere, the path stays as given
// (absolute), and so leads nowhere too.
QString systemPath(const QString &path);

// The entry for the list that a path names when it is given on its own: its absolute path
// (systemPath) when it names a regular file; when it names a link that leads (through any chain of
// links) to a regular file, that file's own path, every link and folder resolved, so that
// a batch writes the file and not the link. Nothing for anything else: a link that leads
// nowhere, a folder, a pipe or a device. Relative paths are taken from the current folder.
std::optional<QString> fileEntry(const QString &path);

// Accepted children of `folder`, each a regular file whose own name has an accepted type,
// in name order; a child that is a link is listed by the file it leads to, judged by that
// file's name. A folder that cannot be read or entered gives no child and is noted as
// unreachable.
Intake acceptedChildren(const QString &folder);

// The paths from outside (command line, a second start) as list entries: files by their
// entries whatever their type, folders by their accepted children; names that cannot be
// reached, nothing being there included, are left out and noted. Relative paths are taken
// from the current folder.
Intake intakePaths(const QStringList &paths);

// The files picked in the open-file dialog as list entries, whatever their type; those
// that cannot be reached are noted.
Intake pickedFiles(const QStringList &paths);

// The wait cursor for as long as it lives: a large folder takes a moment to read, and the
// window shows that it is at work meanwhile, also when the reading ends in a failure.
class WaitCursorWhileReading {
public:
    WaitCursorWhileReading();
    ~WaitCursorWhileReading();
    WaitCursorWhileReading(const WaitCursorWhileReading &) = delete;
    WaitCursorWhileReading &operator=(const WaitCursorWhileReading &) = delete;
};

// Whether a path from outside stands for a name that could not be decoded: it holds bytes
// that are not UTF-8 (kept by nameKeepingBytes, or lost as U+FFFD) and so names no file.
bool looksUndecodable(const QString &path);
