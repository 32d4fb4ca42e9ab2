#pragma once
// Which files our own reader answers for, and which of the others pay a trial. A file whose
// IPTC stands where ExifTool writes it, or that holds none, is read here from its own bytes
// and written as a camera JPEG is; for any other shape ExifTool reads the IPTC, and the runs
// go first to a trial copy where the file holds some.

#include "formats/file_kind.h"

#include <QByteArray>
#include <QList>
#include <optional>

class QIODevice;

// The file's IPTC blocks as our own reader finds them, in the order ExifTool reads them, for
// the shapes it follows whole (a JPEG, a TIFF or TIFF-based raw file with its IPTC in the
// places a run writes it, a PNG that holds none); none for any other.
std::optional<QList<QByteArray>> followedIptcBlocks(QIODevice &device);
// The same for a file of the kind `kind` whose JPEG IPTC was read already (`jpegIptc`, as
// readJpegIptc answered).
std::optional<QList<QByteArray>> followedIptcBlocks(QIODevice &device, FileKind kind,
                                                    const std::optional<QByteArray> &jpegIptc);

// Whether a file of this kind whose IPTC our reader does not follow, holding these blocks as
// ExifTool reads them, needs its runs tried first: it holds IPTC, or it is a JPEG or TIFF file
// of a shape not followed, where even a new block may land beside Photoshop data ExifTool
// mistakes.
bool needsIptcTrial(FileKind kind, const QList<QByteArray> &blocks);

// Whether the blocks are one block written more than once (the same datasets in each copy):
// a run that rewrites one rewrites each alike.
bool isOneBlockWrittenTwice(const QList<QByteArray> &blocks);
