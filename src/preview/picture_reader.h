#pragma once
// Reading a picture file for a preview. The viewer shows a copy a few hundred pixels wide,
// so a large picture is decoded reduced: a camera's 45 to 61 megapixel JPEG costs a few
// megabytes instead of hundreds, and decoders that can only read a picture whole (TIFF)
// get room for it within a bound.

#include <QImage>
#include <QSize>
#include <QString>

struct PreviewPicture {
    QImage image; // null when the file could not be read
    QSize size;   // the picture's own size, turned upright; `image` may be a reduced copy
};

// Pictures are decoded at most this wide, and with at most this many pixels.
constexpr int kPreviewDecodeWidth = 1680;
constexpr qint64 kPreviewDecodePixels = 16'000'000;
// The decoders' allocation bound (MiB) while a preview reads a picture: room for a picture
// that can only be decoded whole before it is reduced (a 61 megapixel 16-bit TIFF).
constexpr int kPreviewAllocationLimitMiB = 512;

// The size a picture of `own` size is decoded at: `own` itself when it is small enough,
// else reduced in proportion.
QSize previewDecodeSize(QSize own);

// The picture in `path`, turned upright. `formatFromContent`: the format is judged from the
// content alone, whatever the file's extension says.
PreviewPicture readPreviewPicture(const QString &path, bool formatFromContent = false);
