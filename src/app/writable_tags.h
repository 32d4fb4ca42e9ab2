#pragma once
// ExifTool's list of writable tags ("exiftool -listw": a heading "Writable tags:" and
// indented lines of tag names).

#include <QStringList>
#include <optional>

// The tag names, lower-cased and sorted; nothing when the output is not such a list (empty,
// a single word, or not beginning with "writable", as an error message does not).
std::optional<QStringList> parseWritableTags(const QString &output);
