#pragma once
// A file's kind told by its first bytes, as ExifTool tells it, never by its name: the one
// check of each signature the format readers and the batch use.

#include "formats/byte_order.h"

#include <QByteArray>
#include <optional>

class QIODevice;

enum class FileKind {
    Other,
    Jpeg,  // a JPEG stream: its start marker and the next marker's 0xFF
    Tiff,  // a classic TIFF file (or a raw file built as one), in either byte order
    Png,
};

// The first bytes that tell every kind apart.
inline constexpr qsizetype kFileKindBytes = 8;

// The kind of a file that begins with `head` (its first kFileKindBytes bytes, or all it has).
FileKind fileKindOf(const QByteArray &head);
// The kind of the data in `device`, read from its start; Other when it cannot be read there.
FileKind fileKindOf(QIODevice &device);

// The byte order of TIFF data that begins with `head` ("II*\0" or "MM\0*"); none for data
// that does not begin as classic TIFF data does.
std::optional<ByteOrder> tiffByteOrder(const QByteArray &head);
