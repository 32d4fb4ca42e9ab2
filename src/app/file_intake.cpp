// File intake's decisions: which of the paths handed in become entries of the file list, and
// which are left out and why. What each path leads to is the system's to tell (path_judging.h,
// folder_walk.h).
#include "app/file_intake.h"

#include "app/file_types.h"
#include "platform/folder_walk.h"
#include "platform/path_judging.h"

Intake acceptedChildren(const QString &folder)
{
    Intake taken;
    // The children are named below the folder that was read, not below its name as given.
    const QString absolute = systemPath(folder);
    const FolderListing listing = folderChildren(absolute, FileTypes1::passesFolderFilter);
    if (listing.failure) {
        taken.leftOut.append(*listing.failure);
        return taken;
    }
    const QString base = absolute == QLatin1String("/") ? absolute : absolute + QLatin1Char('/');
    taken.paths.reserve(static_cast<qsizetype>(listing.children.size()));
    for (const FolderChild &child : listing.children) {
        const QString path = base + child.name;
        if (!child.decoded) {
            taken.leftOut.append({path, LeftOutReason::NotUtf8});
        } else if (child.kind == FolderChild::NotFileOrFolder) {
            taken.leftOut.append({path, LeftOutReason::NotFileOrFolder});
        } else if (child.kind == FolderChild::RegularFile) {
            taken.paths << path;
        } else if (const PathEnd end = pathEnd(path); end.kind == PathEnd::RegularFile) {
            // A link is judged by the name of the file it leads to.
            if (FileTypes1::passesFolderFilter(end.target))
                taken.paths << end.target;
        } else if (end.kind == PathEnd::NotFileOrFolder && FileTypes1::passesFolderFilter(end.target)) {
            taken.leftOut.append({path, LeftOutReason::NotFileOrFolder});
        }
    }
    return taken;
}

Intake intakePaths(const QStringList &paths, GivenFiles files)
{
    Intake taken;
    for (const QString &path : paths) {
        if (path.isEmpty())
            continue;
        const QString absolute = systemPath(path);
        const NamedPath named = judgeNamedPath(absolute);
        if (named.folder)
            taken.add(acceptedChildren(absolute));
        else if (named.entry && (files == GivenFiles::AnyType || FileTypes1::passesFolderFilter(*named.entry)))
            taken.paths << *named.entry;
        else if (named.leftOut)
            taken.leftOut.append(*named.leftOut);
    }
    // A path can be named on its own and met again inside a folder also named.
    taken.leftOut = eachPathOnce(taken.leftOut);
    return taken;
}

Intake pickedFiles(const QStringList &paths)
{
    Intake taken;
    for (const QString &path : paths) {
        const NamedPath named = judgeNamedPath(systemPath(path));
        if (named.entry)
            taken.paths << *named.entry;
        else if (!named.folder && named.leftOut) // the dialog picks files only
            taken.leftOut.append(*named.leftOut);
    }
    return taken;
}
