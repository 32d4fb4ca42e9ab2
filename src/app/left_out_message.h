#pragma once
// Paths that were left out or refused, put into words where the user is shown them.

#include "platform/kept_copy_note.h"
#include "platform/left_out_path.h"

#include <QList>
#include <QString>

// Why `path` was left out, in the user's language; a reason the system gave in its own words
// with a hint that fits it (moved or deleted, perhaps; permissions on the way).
QString shownReason(const LeftOutPath &path);

// Paths with their reasons, one to a line, each shown so that it can be told apart and found
// (displayedName): "path: reason" for a reason only one path has, and a reason several share
// said once with their count, the paths below it, each block where its first path stands.
QString pathsWithReasons(const QList<LeftOutPath> &paths);

// The one message about what an intake left out, or empty when it left nothing out.
QString leftOutMessage(const QList<LeftOutPath> &leftOut);

// The message about the kept copies that a batch ended before it finished left, each file
// with its copy, those whose earlier content was being written back into them apart, as
// possibly damaged, and apart again those ExifTool was ended while it wrote in place, each also
// with ExifTool's new version; empty when there are none.
QString keptCopiesMessage(const QList<KeptCopyLeft> &kept);
