#pragma once
// What a path handed in from outside leads to, judged the way the system walks it and without
// ever opening it (a pipe would hang the reading): a regular file, a folder, or something
// that cannot be taken, with the reason.

#include "platform/left_out_path.h"

#include <QString>
#include <optional>

// The absolute path of the file the system opens for `path`. A relative path is taken from
// the current folder. Everything up to the last ".." is resolved the way the system walks
// it, one name after the other, so a link is followed before the ".." that comes after it:
// "x/link/../a.jpg", with x/link leading into another folder, is the a.jpg of that folder,
// which text alone would make "x/a.jpg", another file. Only "." and doubled slashes are
// dropped as text. When the part up to the ".." leads nowhere, the path stays as given
// (absolute), and so leads nowhere too.
QString systemPath(const QString &path);

// What a path leads to at the end of its chain of links, and that end's own path, every link
// and folder resolved.
struct PathEnd {
    enum Kind { Nothing, RegularFile, Folder, NotFileOrFolder } kind = Nothing; // Nothing: leads nowhere
    QString target;
};
PathEnd pathEnd(const QString &path);

// The entry for the list that a path names when it is given on its own: its absolute path
// (systemPath) when it names a regular file; when it names a link that leads (through any chain of
// links) to a regular file, that file's own path, every link and folder resolved, so that
// a batch writes the file and not the link. Nothing for anything else: a link that leads
// nowhere, a folder, a pipe or a device. Relative paths are taken from the current folder.
std::optional<QString> fileEntry(const QString &path);

// Whether a path from outside stands for a name that could not be decoded and so names no
// file: it holds bytes that are not UTF-8 kept by nameKeepingBytes, or U+FFFD where no file
// has that name (the bytes were lost on the way).
bool looksUndecodable(const QString &path);

// Why a path given on its own cannot be taken, judged by what it leads to: its name is not
// valid UTF-8 (looksUndecodable), the system cannot tell what it leads to (nothing there, a
// folder on the way that may not be entered, with the system's error), or it leads to
// neither a regular file nor a folder (a pipe, a socket, a device). Nothing when it can be
// taken.
std::optional<LeftOutPath> namedPathProblem(const QString &path);

// What a path given on its own leads to, judged once for every way in: a folder, a file's
// entry for the list (fileEntry), or why it is left out.
struct NamedPath {
    bool folder = false;
    std::optional<QString> entry;
    std::optional<LeftOutPath> leftOut;
};
NamedPath judgeNamedPath(const QString &absolute);
