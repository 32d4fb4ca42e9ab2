#pragma once
// What tells one file apart from another that takes its name: the device and inode it lives
// on, with its size and modification time for telling whether its content was changed, and
// the time of its last change of any kind for telling whether anything about it was.

#include <QString>
#include <optional>
#include <sys/stat.h>

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};
    // The last change of any kind: it moves with every write, also where the writer sets the
    // modification time back afterwards.
    struct timespec changed {};
    nlink_t names = 0; // hard links: the names the file has in all its folders

    // The same file (device and inode), whatever happened to its content.
    bool sameFileAs(const FileIdentity &other) const { return device == other.device && inode == other.inode; }
    // The same file with the same size and modification time: nothing visibly written since.
    bool unchangedSince(const FileIdentity &other) const
    {
        return sameFileAs(other) && size == other.size && modified.tv_sec == other.modified.tv_sec
            && modified.tv_nsec == other.modified.tv_nsec;
    }
    // The same, with nothing about it changed since, written or not.
    bool untouchedSince(const FileIdentity &other) const
    {
        return unchangedSince(other) && changed.tv_sec == other.changed.tv_sec
            && changed.tv_nsec == other.changed.tv_nsec;
    }
};

FileIdentity fileIdentityOf(const struct stat &st);
// The identity of the file `path` names now (a link counts by its target); none when there is
// no such file.
std::optional<FileIdentity> fileIdentityOf(const QString &path);
// The identity of the file the open descriptor `fd` reaches, wherever its names went.
std::optional<FileIdentity> fileIdentityOf(int fd);
