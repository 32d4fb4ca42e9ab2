#pragma once
// The batch's side of writing a file in place: the words for a disk without the room it
// takes, a write after which another file stands under the file's name, a safety copy that
// could not go back, and ExifTool's temporary file left beside the file.

#include "platform/file_snapshot.h"
#include "platform/file_write_watch.h"

#include <QStringList>

// Whether the run rewrites its file in place (the form's "Overwrite the original file").
bool rewritesInPlace(const QStringList &run);

// The refusal of a file whose disk has `freeRoom` bytes where `needed` are needed.
QString noRoomToRewriteInPlaceText(qint64 freeRoom, qint64 needed);
// What a write after which another file stands under the file's name learnt of the file it
// began with; empty when the name still names that file.
QString notInPlaceText(const FileWriteWatch::Outcome &outcome);
// Why the copy at `copyPath` was not put back, and that it is kept there.
QString keptCopyText(const FileSnapshot::RestoreOutcome &outcome, const QString &copyPath);

// Why the file at `path` is not given to ExifTool to write: the temporary file ExifTool writes
// its new version into ("<name>_exiftool_tmp") lies beside it, left by an ExifTool that was ended
// meanwhile. Empty when there is none.
QString exifToolTempLeftText(const QString &path);
