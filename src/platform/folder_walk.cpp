#include "platform/folder_walk.h"

#include "platform/name_text.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// A folder's child as its directory entry tells (one lstat where the file system does not say).
// Other: a pipe, a socket, a device, which no reading of ours may open.
enum class ChildKind { Regular, Link, Folder, Other, Unknown };

ChildKind childKind(int folderFd, const dirent &entry)
{
    if (entry.d_type == DT_REG)
        return ChildKind::Regular;
    if (entry.d_type == DT_LNK)
        return ChildKind::Link;
    if (entry.d_type == DT_DIR)
        return ChildKind::Folder;
    if (entry.d_type != DT_UNKNOWN)
        return ChildKind::Other;
    struct stat st {};
    if (::fstatat(folderFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return ChildKind::Unknown; // gone since the folder was read
    return S_ISREG(st.st_mode)   ? ChildKind::Regular
           : S_ISLNK(st.st_mode) ? ChildKind::Link
           : S_ISDIR(st.st_mode) ? ChildKind::Folder
                                 : ChildKind::Other;
}

} // namespace

FolderListing folderChildren(const QString &absolute, const std::function<bool(const QString &name)> &wanted)
{
    FolderListing listing;
    DIR *dir = ::opendir(QFile::encodeName(absolute).constData());
    if (!dir) {
        listing.failure = leftOutForError(absolute, errno);
        return listing;
    }
    if (struct stat st {}; ::fstatat(::dirfd(dir), ".", &st, 0) != 0) {
        listing.failure = leftOutForError(absolute, errno);
        ::closedir(dir);
        return listing;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        if (raw == "." || raw == "..")
            continue;
        const ChildKind kind = childKind(::dirfd(dir), *entry);
        if (kind == ChildKind::Folder || kind == ChildKind::Unknown)
            continue;
        // Qt would turn bytes that are not UTF-8 into U+FFFD, a name that then leads nowhere;
        // such a name is kept byte for byte.
        const std::optional<QString> decoded = nameFromBytes(raw);
        QString name = decoded ? *decoded : nameKeepingBytes(raw);
        // A link's type is its target's, known only later; the rest are judged by their name.
        if (kind != ChildKind::Link && !wanted(name))
            continue;
        const FolderChild::Kind listed = kind == ChildKind::Link     ? FolderChild::Link
                                         : kind == ChildKind::Other ? FolderChild::NotFileOrFolder
                                                                    : FolderChild::RegularFile;
        listing.children.push_back({listed, std::move(name), decoded.has_value()});
    }
    ::closedir(dir);
    std::sort(listing.children.begin(), listing.children.end());
    return listing;
}
