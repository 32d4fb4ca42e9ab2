#pragma once
// What the picture decoder (picture_decoder.h) hands back on its standard output: what
// readPreviewPicture found, the picture itself in 32-bit colour, its rows one after another.

#include "preview/picture_reader.h"

#include <optional>

class QIODevice;

// The decoder's report of `picture`, written to `out`; false when a write failed.
bool writeDecodedPicture(const PreviewPicture &picture, QIODevice &out);
// The picture and findings of a whole report in `in`; none for anything else (a report cut
// short, or one that claims more than the decoder ever writes).
std::optional<PreviewPicture> readDecodedPicture(QIODevice &in);

// The most a report takes: a reduced picture of kPreviewDecodePixels, with room for
// rounding, at four bytes a pixel, and its header.
inline constexpr qint64 kMostDecodedPictureBytes = 2 * kPreviewDecodePixels * 4 + 4096;

// A decoder that runs out of memory says so on its error output, then names the bound it ran
// under on a line of its own: these words and the bound in bytes.
inline constexpr char kDecoderMemoryBoundWords[] = "memory bound: ";
// The bound that the decoder's error output `said` names; 0 when it names none.
qint64 decoderMemoryBoundOf(const QString &said);

// A decoder started ahead of need learns its picture's path on its standard input, as one
// line: the path's bytes percent-encoded, so that any name (a line break in it too) fits.
QByteArray encodedDecoderRequest(const QString &path);
// The path of such a line (its line break may be gone); empty for a line that holds none.
QString decodedDecoderRequest(const QByteArray &line);
// The longest request line a decoder takes: any path the system takes, encoded.
inline constexpr qsizetype kMostDecoderRequestBytes = 3 * 4096 + 1;
