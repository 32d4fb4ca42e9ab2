#pragma once
// The parts of a picture file that its decoder needs for the picture, walked in order, and
// the rest passed over: text, comments and other ancillary data that a decoder would
// inflate and keep in memory for nothing the preview shows. The walk holds only its place,
// so a file of any number of parts costs the same memory.

#include "formats/file_kind.h"

#include <QByteArray>
#include <memory>

class QIODevice;

// `length` bytes of the file from `start`, or, when `made` holds any, those bytes in place
// of the file's (`length` is then their count).
struct FilePiece {
    qint64 start = 0;
    qint64 length = 0;
    QByteArray made;
};

class PicturePieces {
public:
    virtual ~PicturePieces() = default;
    // Back to the file's start.
    virtual void restart() = 0;
    // The next piece to keep, read from `file`; false once there is none. Pieces come in the
    // file's order and end within it; what the walk cannot make out (a cut or broken part)
    // is kept as it is, so the decoder finds the damage where it would have.
    virtual bool next(QIODevice &file, FilePiece &piece) = 0;
};

// A PNG stream keeps its signature, every critical chunk and the first of each ancillary
// chunk that tells how its pixels are decoded (transparency, gamma, primaries, colour
// profile, pixel density, offset); a chunk whose type is no chunk name is kept for the
// decoder to refuse. Text chunks, and every other ancillary chunk, are left out.
std::unique_ptr<PicturePieces> pngPicturePieces();

// A JPEG stream keeps every marker segment and all picture data but the segments that its
// decoder keeps in memory as they are: comments, and APP1 and APP2 segments beyond the
// first APP1 (where the turn of the picture is read) and an ICC profile of at most
// kMostJpegProfileBytes.
std::unique_ptr<PicturePieces> jpegPicturePieces();
inline constexpr qint64 kMostJpegProfileBytes = qint64(2) << 20;

// A classic TIFF keeps all its bytes, but its header leads to a copy of its first directory
// made of only the entries that tell how the picture is stored (its size, samples,
// compression, strips or tiles, colours, turn and density, and an ICC profile of at most
// kMostTiffProfileBytes), with no directory after it. The decoder never reads the data of
// the other entries: descriptions, metadata blocks and private tags, which it would keep in
// memory as often as entries name them. A file whose first directory cannot be read
// whole is kept as it is.
std::unique_ptr<PicturePieces> tiffPicturePieces();
inline constexpr qint64 kMostTiffProfileBytes = qint64(2) << 20;

// The walk for a file of `kind`; none for a kind whose decoder is handed the whole file.
std::unique_ptr<PicturePieces> picturePiecesOf(FileKind kind);
