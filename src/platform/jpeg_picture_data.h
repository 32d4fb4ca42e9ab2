#pragma once
// The picture data of a JPEG file: its bytes from the first scan (SOS) to the file's end. A
// program that writes only metadata rewrites the segments ahead of it and copies these bytes
// as they are, so two files with the same picture data show the same picture, and a file whose
// picture data differs from another's was not made from it by such a write.

#include <optional>
#include <QtGlobal>

// Where the picture data of the JPEG file open as `fd` begins: at its first scan's marker.
// None when the file is no JPEG file, cannot be read, or its segments do not lead to a scan.
std::optional<qint64> jpegPictureDataStart(int fd);

// Whether the JPEG files open as `first` and `second` hold the same picture data, byte for
// byte. False when either has none (see jpegPictureDataStart) or cannot be read.
bool sameJpegPictureData(int first, int second);
