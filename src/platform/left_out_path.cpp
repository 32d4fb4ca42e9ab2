#include "platform/left_out_path.h"

#include <QSet>

#include <cerrno>

LeftOutPath leftOutForError(const QString &path, int error)
{
    // A name that leads nowhere, or through a file as if it were a folder, was moved or
    // deleted; a folder on the way that may not be entered needs other permissions.
    const LeftOutReason reason = error == ENOENT || error == ENOTDIR  ? LeftOutReason::Missing
                                 : error == EACCES || error == EPERM ? LeftOutReason::Denied
                                                                     : LeftOutReason::SystemError;
    return {path, reason, error};
}

bool refusedForBeingBusy(LeftOutReason reason)
{
    return reason == LeftOutReason::BatchRuns || reason == LeftOutReason::Starting;
}

QList<LeftOutPath> eachPathOnce(const QList<LeftOutPath> &paths)
{
    QList<LeftOutPath> once;
    QSet<QString> named;
    for (const LeftOutPath &path : paths)
        if (!named.contains(path.path)) {
            named.insert(path.path);
            once.append(path);
        }
    return once;
}
