#pragma once
// The parts of a picture file that its decoder needs for the picture, walked in order, and
// the rest passed over: text, comments and other ancillary data that a decoder would
// inflate and keep in memory for nothing the preview shows. The walk holds only its place,
// so a file of any number of parts costs the same memory.

#include <QtGlobal>
#include <memory>

class QIODevice;

// `length` bytes of the file from `start`.
struct FilePiece {
    qint64 start = 0;
    qint64 length = 0;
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
