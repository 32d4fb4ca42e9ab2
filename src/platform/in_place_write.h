#pragma once
// Whether a write that should rewrite a file in place did so. A program that cannot rewrite
// the file (ExifTool, on a disk that fills up as the file grows) may write a new file and
// rename it over the old name: the file then has another identity, and the old file lives on
// under its other names (hard links), as it was or partly rewritten. The watch holds the old
// file open through the write, so it can still tell what became of it.

#include "platform/file_identity.h"

#include <QString>
#include <optional>

class InPlaceWriteWatch {
public:
    // Notes the file at `path` before the write.
    explicit InPlaceWriteWatch(const QString &path);
    ~InPlaceWriteWatch();
    InPlaceWriteWatch(const InPlaceWriteWatch &) = delete;
    InPlaceWriteWatch &operator=(const InPlaceWriteWatch &) = delete;

    struct Outcome {
        bool inPlace = true;            // `path` still names the file that was written
        qint64 otherNames = 0;          // otherwise: the names the old file still has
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
