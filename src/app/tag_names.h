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

// The tag a name without its group prefixes and "#" stands for when it ends in a language
// code as ExifTool reads one ("Title-de", "Title-de-CH", "Title-x-default", "Title-en_CA"):
// the part before the code; empty when it ends in none. Only a name of letters, digits and "_"
// takes a code, so "Caption-Abstract" is a name of its own.
QString tagWithoutLanguage(const QString &tag);

// Whether ExifTool itself can write `name`, by its own rules for a tag name: the form above;
// each group prefix one of `groups` (families 0 to 2, which ExifTool writes by), optionally
// behind its family number ("1IPTC"), or "All"; and the tag, without a trailing "#", one of
// `writableTags`, one of them with a language code (ExifTool then writes the tag's entry in
// that language, where the tag holds languages), or one of ExifTool's `shortcuts`, which
// stand for several tags ("AllDates"). Letter case is ignored as ExifTool ignores it. Anything
// else could reach ExifTool as an option ("-TagsFromFile", "-json", "-progress:...") instead
// of a tag. A language code on a tag that holds none (`LensInfo-de`) passes: ExifTool's own
// answer to the value, before any file, names it.
bool isWritableTagName(const QString &name, const QStringList &writableTags, const QStringList &groups,
                       const QStringList &shortcuts);

// Tags ExifTool can write that act on the file instead of its metadata: they move, rename or
// link the file (Directory, FileName, TestName, HardLink, SymLink) or read another file
// (Geotag, Geosync, Geotime), and ExifTool's shortcuts that stand for FileName among others
// (Common, Canon, ls-l). Renaming is the rename pass's work; a free tag only ever writes
// metadata. Group prefixes, letter case, blanks around the name, a language code and a
// trailing "#" make no difference. Tags that only change the file's attributes (FilePermissions, FileModifyDate)
// are not among them.
bool isRefusedFreeTag(const QString &name);
