/*
 * Opens a path without following a link or waiting on a pipe, and checks an open file against the
 * identity seen and its digest outside the IPTC.
 */
#include "platform/new_file_evidence.h"

#include "formats/jpeg_outside_iptc.h"

#include <QFile>
#include <fcntl.h>

int openNoLink(const QString &path, int access)
{
    return ::open(QFile::encodeName(path).constData(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

bool showsNewFileEvidence(int fd, const FileIdentity &seen, const QByteArray &outsideIptcBefore)
{
    const std::optional<FileIdentity> opened = fileIdentityOf(fd);
    return opened && opened->unchangedSince(seen) && jpegDigestOutsideIptc(fd) == outsideIptcBefore;
}
