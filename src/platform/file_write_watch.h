#pragma once
// What became of the file at a path across a write by another program. The watch holds the
// file open through the write, so it can still tell what became of it when the path names
// another file afterwards: a program that cannot rewrite a file in place (ExifTool, on a disk
// that fills up as the file grows) may write a new file and rename it over the old name, and
// another program may put a file of its own there. The old file then lives on under its
// other names (hard links), as it was or partly rewritten.

#include "platform/file_identity.h"

#include <QString>
#include <optional>

class FileWriteWatch {
public:
    // Notes the file at `path` before the write.
    explicit FileWriteWatch(const QString &path);
    ~FileWriteWatch();
    FileWriteWatch(const FileWriteWatch &) = delete;
    FileWriteWatch &operator=(const FileWriteWatch &) = delete;

    // The regular file the path named as the watch began, held open since; none when there
    // was none.
    const std::optional<FileIdentity> &before() const { return m_before; }
    // That file as it is now, wherever its names went.
    std::optional<FileIdentity> heldNow() const;
    // That file, open for reading; -1 when there was none.
    int heldDescriptor() const { return m_fd; }

    struct Outcome {
        bool inPlace = true;            // `path` still names the file the watch began with
        qint64 otherNames = 0;          // otherwise: the names that file still has
        bool otherNamesChanged = false; // and whether its content was written (size or time)
    };
    // What the write did, asked after it. A file that could not be opened before the write
    // counts as written in place: there was nothing to compare.
    Outcome outcome() const;

private:
    QString m_path;
    int m_fd = -1;
    std::optional<FileIdentity> m_before;
};

// The room free for this user on the file system that holds `path`; none when that cannot be
// asked.
std::optional<qint64> freeRoomFor(const QString &path);
