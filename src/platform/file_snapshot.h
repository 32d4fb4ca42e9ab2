#pragma once
// A byte copy of a file, kept in the private temp folder while the file is written by more
// than one step, so that a later step that fails leaves the file as it was: its content is
// put back in place (the file keeps its identity, as an in-place write keeps it) and then its
// access and modification times, to the nanosecond.

#include <QString>
#include <memory>
#include <sys/stat.h>

class FileSnapshot {
public:
    // The copy of the regular file at `path`; none when it cannot be made, and `whyNot` says
    // why.
    static std::unique_ptr<FileSnapshot> take(const QString &path, QString *whyNot);
    // Removes the copy, unless putting it back failed: then it stays, for the user.
    ~FileSnapshot();
    FileSnapshot(const FileSnapshot &) = delete;
    FileSnapshot &operator=(const FileSnapshot &) = delete;

    // Puts the content and the times back; false when that failed.
    bool restore();
    QString copyPath() const { return m_copy; }

private:
    FileSnapshot(const QString &path, const QString &copy, const struct stat &before)
        : m_path(path), m_copy(copy), m_before(before) {}
    QString m_path;
    QString m_copy;
    struct stat m_before;
    bool m_keepCopy = false;
};
