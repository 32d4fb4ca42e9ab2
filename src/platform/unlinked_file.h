#pragma once
// A file that a tool wrote into a folder of the user's for the program's own use (a raw
// photo's thumbnail, which LibRaw's tool writes beside the photo), taken out of that folder
// the moment the tool has ended: opened for reading, then its name removed. Nothing the
// program had written is then left in the user's folder however the program ends (killed,
// crashed, logged out), not even while the picture is read.
//
// Removing the name of a file held open only drops the name, at once; the file system frees
// the file's blocks at its last close, which on a busy disk may wait for the writes under way
// (ext4 does). That close is handed to the removal thread (background_removal.h), so the
// window's thread never waits for it.
//
// The file is read by the path of its descriptor under /proc, which another process of the
// same user (the picture decoder, ffmpeg) opens as the file itself: the decoder is started
// ahead of need and inherits no descriptor.

#include <QString>

class UnlinkedFile {
public:
    // Takes the file at `path` when it is a regular file (a link counts by its target, and the
    // link is the name removed). A regular file that cannot be opened is left to the removal
    // thread to remove by its name; anything else at `path` is left as it is.
    explicit UnlinkedFile(const QString &path);
    // Hands the close to the removal thread.
    ~UnlinkedFile();
    UnlinkedFile(UnlinkedFile &&other) noexcept;
    UnlinkedFile(const UnlinkedFile &) = delete;
    UnlinkedFile &operator=(const UnlinkedFile &) = delete;
    UnlinkedFile &operator=(UnlinkedFile &&) = delete;

    // Whether the file is held: it was a regular file, and it could be opened.
    bool isHeld() const { return m_fd >= 0; }
    // The path by which any process of this user opens the file while it is held; empty when
    // it is not held.
    QString readPath() const;

private:
    int m_fd = -1;
};
