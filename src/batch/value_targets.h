#pragma once
// What the check before a batch learned of each value the user typed: where it was typed,
// the argument the runs hand ExifTool, and the tags ExifTool names for it.
#include <QList>
#include <QString>
#include <QStringList>
struct ValueTarget {
    QString argument;  // as handed to ExifTool, e.g. "-QuickTime:Title=Harbour"
    QString source;    // where it was typed: the field's caption(s), or the Other-tags row
    QStringList tags;  // "GROUP:Tag" that ExifTool writes or would write (also "if tag exists")
    // The value as the user typed it where the argument says it otherwise (a shift's amount,
    // which ExifTool takes in its own notation); empty: the argument says it.
    QString shown = {};
    // A stand-in for a value that differs from file to file: its value is no value of any file.
    bool perFile = false;
    // Values of different places that share a non-empty `eitherOr` never meet in one file's
    // run: a file gets one place's or the other's (the form's position, or its side file's in
    // place of it).
    QString eitherOr = {};
    // For a structure that ExifTool lists by the XMP property holding it rather than by the
    // tag's name: that property ("XMP-mwg-rs:Regions" for "XMP-mwg-rs:RegionInfo"), under
    // which a file's run lists each field it writes (structure_properties.h).
    QStringList listedUnder = {};
};
// The `eitherOr` of the form's position and of a side file's.
inline constexpr char kPositionEitherOr[] = "position";
using ValueTargets = QList<ValueTarget>;
