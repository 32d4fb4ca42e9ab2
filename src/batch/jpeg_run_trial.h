#pragma once
// A file's ExifTool runs tried on private copies before the file itself is written, so that a
// JPEG file is measured as it will be written.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Whether a file's tag runs (`runs`, each options, tags, "--", the path; run in this order)
// leave the JPEG file at `path` with each block in one segment and nothing dropped. A single
// run whose values surely fit the file's present segments is settled at once; otherwise each
// run is tried on a private copy of the one before (`writeCopy` has ExifTool run the arguments
// it is given), and the last copy is measured against the file; the copies are then removed.
// Copies that cannot be written leave the answer to the runs, which fail the same way.
bool jpegRunsKeepBlocksWhole(const QString &path, const QList<QStringList> &runs,
                             const std::function<bool(const QStringList &)> &writeCopy);
