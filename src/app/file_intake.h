#pragma once
// What Tarvelin takes from paths handed in from outside: a file is judged by what it leads
// to (a link by its target), a folder gives its direct children that are regular files of
// an accepted type (subfolders are not entered). Every path left out for another reason than
// its type is kept with that reason, so that the user hears about it by name instead of
// losing it silently.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A path left out, and why: the system's reason where the system gave one.
struct LeftOutPath {
    QString path;
    QString reason;
    bool operator==(const LeftOutPath &) const = default;
};

struct Intake {
    QStringList paths;          // the entries for the file list, in the order given
    QList<LeftOutPath> leftOut; // in the order met

    void add(const Intake &other)
    {
        paths << other.paths;
        leftOut << other.leftOut;
    }
};

// Why a path given on its own cannot be taken, judged by what it leads to without opening it
// (a pipe would hang the reading): its name is not valid UTF-8 (looksUndecodable), the system
// cannot tell what it leads to (nothing there, a folder on the way that may not be entered,
// with the system's reason and a hint that fits), or it leads to neither a regular file nor a
// folder (a pipe, a socket, a device). Empty when it can be taken.
QString namedPathProblem(const QString &path);

// Paths with their reasons, one to a line, each shown so that it can be told apart and found
// (displayedName): "path: reason" for a reason only one path has, and a reason several share
// said once with their count, the paths below it, each block where its first path stands.
QString pathsWithReasons(const QList<LeftOutPath> &paths);

// The one message about what an intake left out, or empty when it left nothing out.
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
// file's name. A child with an accepted type that cannot be taken (a name that is not UTF-8,
// a pipe or a device) is left out with its reason; so is a folder that cannot be read or
// entered, which gives no child.
Intake acceptedChildren(const QString &folder);

// The paths from outside (command line, a second start, a drop) as list entries: files by
// their entries, folders by their accepted children; what cannot be taken (namedPathProblem)
// is left out with its reason, whatever its type, since it was named. Relative paths are
// taken from the current folder.
enum class GivenFiles { AnyType, AcceptedTypes };
Intake intakePaths(const QStringList &paths, GivenFiles files = GivenFiles::AnyType);

// The files picked in the open-file dialog as list entries, whatever their type; what cannot
// be taken is left out with its reason.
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

// Whether a path from outside stands for a name that could not be decoded and so names no
// file: it holds bytes that are not UTF-8 kept by nameKeepingBytes, or U+FFFD where no file
// has that name (the bytes were lost on the way).
bool looksUndecodable(const QString &path);
