#pragma once
// The decisions behind the main window's file list, over plain values: the order and the
// duplicates of the file array, the width its column needs, the removal of selected rows
// and what a key pressed in the list asks for.

#include <QList>
#include <QString>
#include <QStringList>

// Sorts the paths ignoring letter case (then by their exact text, so the order is total) and
// removes empty entries and exact duplicates: Linux file names that differ only in case
// are different files. O(n log n).
void normalizeFileList(QStringList &files);

// The width in points of the list's one column: the window's width (at least the window's
// minimum of 765), widened to 7 points per character of the longest path.
int fileListColumnWidth(const QStringList &files, int windowWidth);

// The files without the entries at the given rows; the others keep their order.
QStringList withoutRows(const QStringList &files, const QList<int> &rows);

enum class FileListKey { Other, Remove, Preview };
// Backspace and Delete remove; Enter, Return, the space and the letters o, v and s (either
// case) open previews. Keys without text (Shift, arrows) are other keys.
FileListKey classifyFileListKey(int qtKey, const QString &text);

// More than this many previews at once are confirmed first.
constexpr int previewsWithoutAsking = 10;
