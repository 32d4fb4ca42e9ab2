#pragma once
// The batch's side of writing a file in place: the room ExifTool needs for it, and the
// words for a write that did not stay in place or a safety copy that could not go back.

#include "platform/file_snapshot.h"
#include "platform/in_place_write.h"

#include <QList>
#include <QStringList>

// Whether the run rewrites its file in place (the form's "Overwrite the original file").
bool rewritesInPlace(const QStringList &run);

// The room that rewriting a file of `fileSize` bytes in place by `runs` takes on its disk, at
// most. ExifTool writes each run's result whole beside the file first, then copies it over
// the file, which grows by what the run adds: should that growth find no room, ExifTool puts
// its new file under the file's name instead, and the file's other names keep a torn copy.
// What a run adds is bounded by its arguments (escaped in XMP at most six-fold) and a fixed
// allowance for new segments, padding and converted text.
qint64 roomToRewriteInPlace(qint64 fileSize, const QList<QStringList> &runs);

// The refusal of a file whose disk has `freeRoom` bytes where `needed` are needed.
QString noRoomToRewriteInPlaceText(qint64 freeRoom, qint64 needed);
// What a write that did not stay in place did; empty when it did.
QString notInPlaceText(const InPlaceWriteWatch::Outcome &outcome);
// Why the copy at `copyPath` was not put back, and that it is kept there.
QString keptCopyText(const FileSnapshot::RestoreOutcome &outcome, const QString &copyPath);
