#pragma once
// Opening outside data for reading only when it is a regular file. The check and the open
// are one step: a named pipe or a device put in the file's place is refused without ever
// waiting on it. A link counts by its target. When refused, `whyNot` (if given) says why:
// the system's reason, or that it is not a regular file.

class QFile;
class QString;

bool openRegularFile(QFile &file, const QString &path, QString *whyNot = nullptr);

// The same for a file written anew (created when missing, emptied once it is known to be a
// regular file): a pipe put in its place is refused at once, whether or not anyone reads
// it. Its descriptor (closed on exec, for the caller to close), or -1 when refused. A bare
// descriptor, so that its owner may hand its close elsewhere: on ext4 the last close of a
// file emptied so writes out what was written into it since, and waits for the disk.
int openRegularFileForWriting(const QString &path, QString *whyNot = nullptr);
