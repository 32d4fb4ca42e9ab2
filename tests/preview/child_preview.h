#pragma once
// Previews in a fresh child process of this test program: for what only a new process shows
// (its peak memory) or what is fixed as it starts (the size of its screen). The child is a
// test of its own that runs only when the parent names it and sets its variable.

#include <QSize>
#include <QString>
#include <optional>

class winDrawer;

// Runs the test `test` ("Suite.Name") in a child process on an offscreen screen of `screen`
// size, with the environment variable `variable` set to `value`; returns all it printed.
QString runChildTest(const QString &test, const char *variable, const QString &value, QSize screen);

// The text after "`name`: " on a line of a child's output; empty when there is none.
QString reportedValue(const QString &output, const QString &name);

// In the child: previews `path` as the only listed file, as the file list's double click
// does, with the tools found on the machine and `tempFolder` as the private folder, and the
// raw tool `rawTool` (none when empty).
winDrawer *previewAsOnlyFile(const QString &path, const QString &tempFolder, const QString &rawTool = {});
// The same in two steps: the program as it starts, with those tools and that folder (the
// main window of any step before is closed, as at the program's end), then the preview.
void startForPreviews(const QString &tempFolder, const QString &rawTool = {});
winDrawer *previewListedFile(const QString &path);
