#pragma once
// The decisions behind the main window's file list, over plain values: the order and the
// duplicates of the file array, the width its column needs, the removal of selected rows
// and what a key pressed in the list asks for.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The file a path leads to (links followed, case kept), or the path itself when it leads
// nowhere. A path that is not itself a link leads to its resolved folder and its own name,
// and each folder is resolved once: a list's many paths share few folders, and resolving a
// path through all its folders costs a look-up for every one of them.
class PathResolver {
public:
    QString operator()(const QString &path);

private:
    QHash<QString, QString> m_folders; // folder as given -> resolved, empty when it leads nowhere
};

// Removes empty entries and every entry that leads to the same file as an earlier one, so
// the path given first stays (a file and a link to it are one entry; Linux file names that
// differ only in case are different files), then sorts ignoring letter case (then by the
// exact text, so the order is total). O(n log n) besides one resolve per entry.
void normalizeFileList(QStringList &files,
                       const std::function<QString(const QString &)> &resolve = PathResolver());

// The file list as it was last put in order, with the files its entries lead to, so that
// paths added later take their places in it without resolving the list again: one path
// added to a list of many files costs about one file.
class OrderedFileList {
public:
    // Puts `files` in order as normalizeFileList does, and keeps it.
    void rebuild(QStringList &files, const std::function<QString(const QString &)> &resolve = PathResolver());

    // Leaves `files` as rebuild would leave it with `added` appended, and gives the rows the
    // new entries hold now, ascending. That holds only while `files` is the list kept here
    // and the files its entries lead to have not changed since; for any other list nothing
    // changes and nothing is given, and the caller rebuilds.
    std::optional<QList<qsizetype>> add(QStringList &files, const QStringList &added,
                                        const std::function<QString(const QString &)> &resolve = PathResolver());

private:
    QStringList m_files;     // the list last put in order (shares its text with the caller's)
    QSet<QString> m_leadsTo; // the files its entries lead to
};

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
