#pragma once
// A picture too large to decode in the program, or of a kind only ffmpeg reads here, is
// decoded and reduced by ffmpeg, which writes a small PNG into the private temporary folder;
// ffmpeg's own memory is its own.

#include "preview/raw_tool.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

// ffmpeg's input arguments for a picture format as Qt's reader names it ("tiff", "png",
// "tga", ...); empty when ffmpeg has no reader for it. The piped readers take the file by
// its name alone, never as a pattern of numbered files.
QStringList ffmpegPictureReader(const QByteArray &format);

// Whether ffmpeg takes a picture of `size` at all: its decoders refuse any picture whose
// rows, at eight bytes a pixel and 128 pixels of margin, would pass 2 GiB (about 268
// megapixels), and say so only after reading the whole file.
bool ffmpegReadsPictureOf(QSize size);

// The run that writes the picture `file`, read with the input arguments `input`, reduced
// to `size` (as stored, not turned) into the new file `out`.
ToolCommand pictureReduceCommand(const QString &ffmpeg, const QStringList &input, const QString &file,
                                 QSize size, const QString &out);

// The same for a picture whose size is not known beforehand: reduced in proportion to at
// most the width and the pixels a preview decodes, never enlarged.
ToolCommand pictureDecodeCommand(const QString &ffmpeg, const QStringList &input, const QString &file,
                                 const QString &out);
