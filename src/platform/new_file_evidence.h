#pragma once
// The evidence that the file at a path is the new file ExifTool's own steps put there in place
// of the file a run began with, when it writes without an overwrite option: it is no link, it
// is the file that was seen there (the same identity, unchanged since), and every byte outside
// its IPTC is the same as in the file the run began with (see jpeg_outside_iptc.h). Both the
// run chain, which goes on to such a file, and a safety copy, which goes back only into it,
// take a new file with this evidence alone.

#include "platform/file_identity.h"

#include <QByteArray>
#include <QString>

// Opens the file `path` names without following a link (a link fails with ELOOP), never
// creating it and without waiting on a pipe (ENXIO); `access` is O_RDONLY or O_RDWR. The
// descriptor, or -1 with errno set.
int openNoLink(const QString &path, int access);

// Whether the file open as `fd` (opened by openNoLink) is `seen`, unchanged since, and holds
// outside its IPTC what `outsideIptcBefore` (a digest of jpegDigestOutsideIptc) says the file
// the run began with held there.
bool showsNewFileEvidence(int fd, const FileIdentity &seen, const QByteArray &outsideIptcBefore);
