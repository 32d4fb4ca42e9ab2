#pragma once
// The form of tag names and assignment operators that may be handed to ExifTool. Names come
// from the user (favourite tags, the free-tag grid), so anything else is refused.

#include <QString>
#include <QStringList>

// Letters, digits, "_" and "-", optionally preceded by "Group:" prefixes and followed by "#".
bool isValidTagName(const QString &name);
// One of "=", "+=", "-=".
bool isValidTagOperator(const QString &op);

// The tag a name stands for: without its group prefixes and a trailing "#".
QString bareTag(const QString &name);

// Whether ExifTool itself can write `name`: it has the form above, the tag (without its group
// prefixes and a trailing "#") is one of `writableTags`, and every group prefix is one of
// `groups`, letter case ignored as ExifTool ignores it. Anything else could reach ExifTool as
// an option ("-TagsFromFile", "-json", "-progress:...") instead of a tag.
bool isWritableTagName(const QString &name, const QStringList &writableTags, const QStringList &groups);

// Tags ExifTool can write that act on the file instead of its metadata: they move, rename or
// link the file (Directory, FileName, TestName, HardLink, SymLink) or read another file
// (Geotag, Geosync, Geotime). Renaming is the rename pass's work; a free tag only ever writes
// metadata. Group prefixes, letter case, blanks around the name and a trailing "#" make no
// difference. Tags that only change the file's attributes (FilePermissions, FileModifyDate)
// are not among them.
bool isRefusedFreeTag(const QString &name);
