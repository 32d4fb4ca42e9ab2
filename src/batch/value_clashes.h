#pragma once
// Two places of the form that give one tag a value where ExifTool keeps only one. ExifTool
// takes the assignments of a command in turn: of two assignments of different values to a tag
// that holds one value, the later one wins; a shift of a tag moves the date the file held and
// drops one assigned to it in the same command, whatever the order; of two shifts of a tag,
// only the last one moves it. A value that differs from file to file (a date from the date
// source or a side file, the file's own name) is one more assignment, of a value no other
// equals. Values added to a list (several assignments or additions) are all kept. A tag is
// one tag under every name ExifTool gives it: an XMP text's default language is named with
// and without "-x-default". Two places a file gets one or the other of (`eitherOr`: the
// form's position and a side file's) never meet, but each meets every other value.

#include "batch/value_targets.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// A tag ExifTool names for a value, with what it would do ("Writing", "Adding", "Deleting",
// "Shifting", "Replacing").
struct NamedTag {
    QString verb;
    QString tag;  // "GROUP:Tag"
};
using NamedTags = QList<NamedTag>;

// One problem line for each two places of the form (`targets`, their sources) that give a tag
// values ExifTool cannot both keep: two assignments of different values to a tag that is not
// among `listTags`, an assignment and a shift, or two shifts. `named` holds the tags ExifTool
// named for each target, by the same index. Each line names the tags and both places, each
// with its values as the user typed them (a value that differs from file to file by its place
// alone).
QStringList valueClashes(const ValueTargets &targets, const QList<NamedTags> &named, const QSet<QString> &listTags);
