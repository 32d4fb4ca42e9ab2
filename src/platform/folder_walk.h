#pragma once
// The direct children of a folder as its directory entries tell them, read in one pass:
// subfolders are not entered, and only links need resolving afterwards, so a large folder
// costs one pass over its entries.

#include "platform/left_out_path.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

struct FolderChild {
    enum Kind { RegularFile, Link, NotFileOrFolder } kind = RegularFile; // NotFileOrFolder: a pipe, a socket, a device
    QString name;        // decoded, or byte for byte where it is not UTF-8 (nameKeepingBytes)
    bool decoded = true; // false: the name is not valid UTF-8
    bool operator<(const FolderChild &other) const { return name < other.name; }
};

struct FolderListing {
    std::vector<FolderChild> children;  // in name order
    std::optional<LeftOutPath> failure; // the folder could not be read or entered: no children
};

// The children of the folder at `absolute` that are not folders, in name order: each link,
// whatever its name (its target decides), and each other child whose name `wanted` accepts.
// A folder that can be read but not entered names its children, none of which can be
// reached: it gives none, and its failure.
FolderListing folderChildren(const QString &absolute, const std::function<bool(const QString &name)> &wanted);
