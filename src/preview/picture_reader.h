#pragma once
// Reading a picture file for a preview. The viewer shows a copy a few hundred pixels wide,
// so a large picture is decoded reduced, and the program's memory stays bounded whatever
// the picture's size: a picture is read here only when it is decoded reduced (a sequential
// JPEG block by block, a PNG that is not interlaced row by row) or when it is small enough
// to decode whole. Any other picture is reported too large, for an outside tool to reduce.

#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>
#include <QSize>
#include <QString>

class QIODevice;

struct PreviewPicture {
    QImage image; // null when the file could not be read here
    QSize size;   // the picture's own size, turned upright; `image` may be a reduced copy
    // A picture that can be read, but only whole and beyond the bound: its format as the
    // reader names it (empty for any other picture), its size as stored and the turn that
    // makes it upright.
    QByteArray tooLargeFormat;
    QSize storedSize;
    QImageIOHandler::Transformations transformation = QImageIOHandler::TransformationNone;
    bool stopped = false; // the read was stopped (its time ran out, or it was told to): no picture
    // The decoder ended at its memory bound: the bound it ran under, in bytes.
    bool tooMuchMemory = false;
    qint64 memoryBound = 0;
    // The decoder failed, whatever the file: it could not be started (why, in the system's
    // words), ended on a signal nobody here sent (a crash, the system's out-of-memory
    // killer), or ended without a whole report (its exit code; -1: none of these).
    QString decoderStartError;
    int decoderSignal = 0;
    int decoderExitCode = -1;
    bool decoderFailed() const { return !decoderStartError.isEmpty() || decoderSignal != 0 || decoderExitCode >= 0; }
    // The content is of a picture kind the preview does not show (picture_kinds.h).
    bool kindNotShown = false;
    // A picture of a format the reader knows whose data could not be decoded: a file cut
    // short or damaged (never one that is only too large to decode here).
    bool unreadable = false;
    // A picture of a kind that only ffmpeg reads here, and ffmpeg is missing.
    bool needsFfmpeg = false;
    // The raw tool does not take the file for a raw photo it can read.
    bool rawToolRefused = false;
};

// Pictures are decoded at most this wide, and with at most this many pixels.
constexpr int kPreviewDecodeWidth = 1680;
constexpr qint64 kPreviewDecodePixels = 16'000'000;
// The decoders' allocation bound (MiB) in the picture decoder: room for the largest reduced
// picture (kPreviewDecodePixels in 32-bit colour).
constexpr int kPreviewAllocationLimitMiB = 62;
// The most memory a reader may take to decode a picture (48 MiB: a 12 megapixel picture
// of 8-bit colour decoded whole). With the program's own use, a reduced copy and the
// viewer's copy it keeps a preview's peak well under 150 MB.
constexpr qint64 kWholeDecodeBytes = 48LL * 1024 * 1024;
// The most memory the frames or objects a picture's decoder holds at once may take together
// (an MNG keeps every object it is told to keep, and a copy of each picture it reads): four
// pictures decoded whole.
constexpr qint64 kHeldPartsBytes = 4 * kWholeDecodeBytes;

// The size a picture of `own` size is decoded at: `own` itself when it is small enough,
// else reduced in proportion.
QSize previewDecodeSize(QSize own);

// From a PNG's first bytes: whether it can be decoded reduced row by row, which takes a
// PNG that is not interlaced (an interlaced one comes in passes over the whole picture).
bool pngDecodesReduced(const QByteArray &head);

// The frame of a JPEG, read from its markers up to the first scan; none for data that is no
// JPEG stream.
struct JpegFrame {
    bool found = false;
    int components = 0;
    // Progressive, or with scans of single colours: the decoder then keeps every block of
    // the whole picture (two bytes a coefficient) until the last scan, even for a reduced
    // picture.
    bool buffered = false;
};
JpegFrame jpegFrameOf(QIODevice &device);

// The memory the reader takes to decode a picture of `stored` size, judged from the file's
// first bytes, its JPEG frame and the format it decodes to: for a JPEG decoded reduced, the
// picture at an eighth of its width and height (the most a JPEG decoder reduces); for a
// JPEG that keeps its blocks, two bytes a coefficient of each colour; for a PNG read row
// by row, nothing beyond the reduced picture (a few rows); else the whole decoded picture,
// at least four bytes a pixel (a smooth reduction works in 32-bit colour).
qint64 readerDecodeBytes(QSize stored, const QByteArray &head, const JpegFrame &jpeg, QImage::Format decoded);

// `image` turned as the reader turns what it decodes: mirrored and flipped, then a quarter
// turn clockwise.
QImage turnedUpright(const QImage &image, QImageIOHandler::Transformations transformation);

// The picture in `path`, turned upright, decoded here: only in the picture decoder's own
// process (picture_decoder.h), which runs under a tool's bounds. Its format is judged from
// its content, whatever the file's extension says (a raw tool's thumbnail, a camera's
// embedded preview), and only that format's reader is asked; only a TGA, which has no
// signature, is known by its name. Content of any other kind gives no picture. A PNG, JPEG
// or TIFF decoder is handed only the parts of the file its picture needs
// (picture_pieces.h), so the texts and metadata the file carries cost no memory.
PreviewPicture readPreviewPicture(const QString &path);
