#pragma once
// Pictures of 150 megapixels and more, made quickly and small on disk: decoding one whole
// would take hundreds of megabytes, which is what the preview must never do.

#include <QColor>
#include <QSize>
#include <QString>

// A TIFF of `size` whose upper half (as stored) is `top` and lower half `bottom`, with the
// orientation tag `orientation` (1: upright, 6: turned a quarter clockwise to be upright).
// Each strip of a half holds the same few compressed bytes, so the file stays small.
bool makeHugeTiff(const QString &path, QSize size, QColor top, QColor bottom, int orientation = 1);

// A picture of one colour written by ffmpeg (format from the extension: .png, .jpg).
bool makeHugePicture(const QString &path, QSize size, QColor colour);

// A PNG of `size` in one colour, grey (8-bit) or RGB, not interlaced. The rows are deflated
// in runs that each stand alone, and the same compressed run is repeated: a picture of
// 900 megapixels takes a few megabytes and no time to make.
bool makeHugePng(const QString &path, QSize size, QColor colour, bool grey);

// An MNG whose canvas is `canvas` and whose one frame is a grey picture of `frame` size, made
// as makeHugePng makes its rows: 44000 x 44000 pixels take 1.9 MB. The frame is shown
// magnified `magnified` times across and down.
bool makeHugeFrameMng(const QString &path, QSize canvas, QSize frame, int magnified = 1);

// A grey picture of `size` as an MNG or PNG holds it, its chunks from header to end, its rows
// made as makeHugePng makes them. Empty when it cannot be made.
QByteArray greyPictureChunks(QSize size);

// A run-length packed TGA of `size` in one grey: each run of 128 pixels takes two bytes, so
// 17000 x 17000 pixels take 4.5 MB, and 65535 x 65535 (the most a TGA holds) 67 MB.
bool makePackedTga(const QString &path, QSize size, int grey);
