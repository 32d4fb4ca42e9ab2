/*
 * Gives each file kind its walk of pieces; Other, and any kind the switch leaves out, gets null.
 */
#include "formats/picture_pieces.h"

std::unique_ptr<PicturePieces> picturePiecesOf(FileKind kind)
{
    switch (kind) {
    case FileKind::Png: return pngPicturePieces();
    case FileKind::Jpeg: return jpegPicturePieces();
    case FileKind::Tiff: return tiffPicturePieces();
    case FileKind::Other: break;
    }
    return nullptr;
}
