#pragma once
// What Tarvelin takes from paths handed in from outside: a file is judged by what it leads
// to (a link by its target), a folder gives its direct children that are regular files of
// an accepted type (subfolders are not entered), and names that are not valid UTF-8 are
// counted, so that the user hears about them instead of losing them silently.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

class QFileInfo;

struct Intake {
    QStringList paths;        // the entries for the file list, in the order given
    int undecodableNames = 0; // names left out because they are not valid UTF-8

    void add(const Intake &other)
    {
        paths << other.paths;
        undecodableNames += other.undecodableNames;
    }
};

// A name's bytes as the file system holds them, as text; nothing when they are not valid
// UTF-8 (Qt would turn such bytes into U+FFFD, a name that then leads nowhere).
std::optional<QString> nameFromBytes(const QByteArray &bytes);

// Whether `entry` is taken as a file of the list: what it leads to (links followed to the
// end) is a regular file whose own name has an accepted type. A link that leads nowhere, a
// folder, a pipe or a device is not.
bool isAcceptedFile(const QFileInfo &entry);

// Accepted children of `folder`; a child that is a link is listed by the path it leads to.
Intake acceptedChildren(const QString &folder);

// The paths from outside (command line, a second start) as list entries: files as they are
// when they are regular files (links followed), folders by their accepted children; names
// that lead nowhere are left out. Relative paths are taken from the current folder.
Intake intakePaths(const QStringList &paths);

// Whether a path from outside stands for a name that could not be decoded: it lost bytes
// that are not UTF-8 (they became U+FFFD) and so names no file.
bool looksUndecodable(const QString &path);
