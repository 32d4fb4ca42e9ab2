#pragma once
// What start-up learns from ExifTool in one run: its list of writable tags ("-listw": a heading
// "Writable tags:" and indented lines of tag names) and the names of the groups a tag name may
// be prefixed with ("-listg0" .. "-listg2": a heading "Groups in family N:" and indented lines
// of group names each).

#include <QStringList>
#include <optional>

// The arguments of that one run; the writable tags come first.
QStringList exifToolListArguments();

// The tag names, lower-cased and sorted; nothing when the output is not such a list (empty,
// a single word, or not beginning with "writable", as an error message does not). The group
// lists that follow the tag list are no part of it.
std::optional<QStringList> parseWritableTags(const QString &output);

// The group names of every "Groups in family N:" list in the output, lower-cased, sorted and
// without repeats; empty when there is none.
QStringList parseTagGroups(const QString &output);
