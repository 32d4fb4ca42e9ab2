#pragma once
// The room one ExifTool rewrite of a file takes, at most: ExifTool writes the file's whole new
// content to a new file first. What a run adds is bounded by its arguments (escaped in XMP at
// most six-fold) and a fixed allowance for new segments, padding and converted text.

#include <QList>
#include <QStringList>

// The size of the file of `fileSize` bytes once `run` has rewritten it, at most.
qint64 rewrittenSizeAtMost(qint64 fileSize, const QStringList &run);

// The room that rewriting a file of `fileSize` bytes in place by `runs` takes on its disk, at
// most. Each run writes its new copy beside the file, then copies it over the file, which grows
// by what the run adds: should that growth find no room, ExifTool puts its new file under the
// file's name instead, and the file's other names keep a torn copy.
qint64 roomToRewriteInPlace(qint64 fileSize, const QList<QStringList> &runs);
