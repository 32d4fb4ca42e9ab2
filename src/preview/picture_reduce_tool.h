#pragma once
// A picture too large to decode in the program is reduced by ffmpeg, which writes a small
// PNG into the private temporary folder; ffmpeg's own memory is its own.

#include "preview/raw_tool.h"

#include <QByteArray>
#include <QSize>
#include <QString>

// ffmpeg's reader for a picture format as Qt's reader names it ("tiff", "png", ...);
// empty when ffmpeg has none. The piped readers take the file by its name alone, never as
// a pattern of numbered files.
QString ffmpegPictureReader(const QByteArray &format);

// The run that writes the picture `file`, read by ffmpeg's `reader`, reduced to `size` (as
// stored, not turned) into the new file `out`.
ToolCommand pictureReduceCommand(const QString &ffmpeg, const QString &reader, const QString &file,
                                 QSize size, const QString &out);
