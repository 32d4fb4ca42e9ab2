#pragma once
// What start-up learns from ExifTool in one run: its list of writable tags ("-listw": a heading
// "Writable tags:" and indented lines of tag names), the names of the groups a tag name may
// be prefixed with ("-listg0" .. "-listg2": a heading "Groups in family N:" and indented lines
// of group names each) and its shortcuts (the end of "-list": a heading "Command-line
// shortcuts:" and indented lines of names).

#include <QStringList>
#include <optional>

struct ProcessResult;

// The arguments of that one run; the writable tags come first.
QStringList exifToolListArguments();

// The tag names, lower-cased and sorted; nothing when the output is not such a list (empty,
// a single word, or not beginning with "writable", as an error message does not). The group
// lists that follow the tag list are no part of it.
std::optional<QStringList> parseWritableTags(const QString &output);

// The group names of every "Groups in family N:" list in the output, lower-cased, sorted and
// without repeats; empty when there is none.
QStringList parseTagGroups(const QString &output);

// The names of the "Command-line shortcuts:" list, lower-cased and sorted; empty when there
// is none.
QStringList parseShortcuts(const QString &output);

// How long start-up waits for that run: about half a second on an idle machine, many seconds
// on a busy one. The window stays alive meanwhile and the user can quit, so the limit only
// ends a tool that hangs. Tests shorten it (0: the normal limit again).
int writableTagsTimeLimitMs();
void setWritableTagsTimeLimitForTesting(int ms);

// What start-up tells the user when that run gave no list: that it took longer than
// `timeLimitMs`, that its list ran over the output limit, or (for anything else: no list, an
// error message) that ExifTool does not give the list.
QString writableTagsFailureText(const ProcessResult &result, int timeLimitMs);
