#pragma once
// The parts of an MNG or JNG picture that its decoder makes whole in memory beside the canvas
// it shows: every object (the frames an animation draws), magnified as far as the file asks,
// and the JPEG streams of a JNG. Each is declared with its own size, which may be far beyond
// the canvas, and the decoder takes the memory an object needs before it knows whether the
// data that fills it is there (an object of one colour has none). It also keeps a copy of
// every picture it reads, to play the animation again, so a frame made of many pictures holds
// them all. The walk tells them from the file's chunks, read in order in blocks and passed over
// one by one: its cost is that of reading the file, whatever the chunks hold, and it stops
// where the structure is cut, as the decoder does.
//
// The other kinds the preview decodes make nothing beyond their canvas, which the reader's
// size already holds to its bound: a JPEG, PNG, PBM/PGM/PPM or BMP holds one picture of the
// header's size; a GIF's frames are cut to its screen (one with no screen takes the first
// frame's size); a WebP's frames and bitstreams must lie within its canvas, or the file is not
// read; a TIFF's reader decodes only the first page, and no tile larger than the page.

#include <QByteArray>
#include <QSize>

class QIODevice;

struct PictureParts {
    // The largest part by its number of pixels; invalid where there is none. A size beyond
    // what a QSize holds is given as the most it holds.
    QSize largest;
    // The most pixels the decoder holds at once until it shows its first frame: its objects and
    // its copies of the pictures read.
    qint64 mostHeldPixels = 0;
};

// The parts of the picture file in `file` whose first bytes are `head`: of an MNG or JNG, the
// largest of its objects (IHDR, JHDR, BASI, a delta's block) and of the frame headers of its
// JPEG streams (JDAT, JDAA), and the most pixels its decoder holds at once before the delay
// that ends the first frame it shows (each object number keeps its last object until a DISC
// chunk discards it, a CLON chunk copies one, and every picture read is also kept as a copy).
// Each object is magnified across and down by the largest factors that any magnification
// chunk gives its own number. None for any other kind, which is not read, and for a file that
// declares no part.
PictureParts picturePartsOf(QIODevice &file, const QByteArray &head);
