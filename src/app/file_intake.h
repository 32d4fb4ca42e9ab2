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
};

// Why the system cannot tell what `path` leads to, when something may well be there: a
// folder on the way that the user may not enter, a loop of links. Empty when it can, and
// when nothing is there at all (such a path is left out as before, without a word).
QString unreachableReason(const QString &path);

// The one message about what an intake left out, or empty when it left nothing out: names
// that are not valid UTF-8, counted, and every path that cannot be reached, whole, with its
// reason.
QString leftOutMessage(const Intake &taken);

// A name's bytes as the file system holds them, as text; nothing when they are not valid
// UTF-8 (Qt would turn such bytes into U+FFFD, a name that then leads nowhere).
std::optional<QString> nameFromBytes(const QByteArray &bytes);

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
// entries whatever their type, folders by their accepted children; names that lead nowhere
// are left out, and those that cannot be reached are noted. Relative paths are taken from
// the current folder.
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

// Whether a path from outside stands for a name that could not be decoded: it lost bytes
// that are not UTF-8 (they became U+FFFD) and so names no file.
bool looksUndecodable(const QString &path);
