#pragma once
// Where ExifTool keeps a tag: what the group prefixes of a tag name ("EXIF:", "XMP-dc:",
// "IPTC:", "Author:") say about it, and the place a tag's value takes in a JPEG file.

#include <QLatin1StringView>
#include <QString>

// The EXIF directory a tag lives in; Unknown when the group leaves it to ExifTool.
enum class ExifDirectory { Unknown, Ifd0, ExifIfd, Gps, Interop };

enum class GroupKind {
    Other,     // a place outside EXIF, XMP and IPTC (QuickTime, PNG, File, ...)
    Exif,
    Xmp,
    Iptc,
    Category,  // ExifTool's family 2: what a tag is about, not where it is kept
};

struct TagGroup {
    GroupKind kind = GroupKind::Other;
    ExifDirectory directory = ExifDirectory::Unknown;  // for Exif
    QString xmpNamespace;                              // for Xmp: "dc" for "XMP-dc"; empty for "XMP"
};

// The group prefix, letter case ignored.
TagGroup classifyTagGroup(const QString &group);

// How a JPEG file stores a tag's value.
enum class TagStore {
    None,         // not known
    ExifText,     // a NUL-terminated string
    ExifUtf16,    // UTF-16 with a NUL character (the "XP" tags)
    ExifComment,  // an 8-byte character code, then ASCII or UTF-16
    ExifNumbers,  // four rationals
    Xmp,          // an XMP property
    XmpAbout,     // the subject of every XMP description
    Iptc,         // an IPTC dataset
};

struct TagPlace {
    TagStore store = TagStore::None;
    ExifDirectory directory = ExifDirectory::Unknown;
    QLatin1StringView xmpNamespace;
};
