#pragma once
// What Tarvelin takes from paths handed in from outside: a file is judged by what it leads
// to (a link by its target), a folder gives its direct children that are regular files of
// an accepted type (subfolders are not entered). Every path left out for another reason than
// its type is kept with that reason, so that the user hears about it by name instead of
// losing it silently.

#include "platform/left_out_path.h"

#include <QList>
#include <QString>
#include <QStringList>

struct Intake {
    QStringList paths;          // the entries for the file list, in the order given
    QList<LeftOutPath> leftOut; // in the order met

    void add(const Intake &other)
    {
        paths << other.paths;
        leftOut << other.leftOut;
    }
};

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
