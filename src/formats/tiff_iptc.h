#pragma once
// The IPTC of a TIFF file (or a raw file built as one) as read from its own bytes, for the
// shapes read here whole. ExifTool reads IPTC from the IPTC tag (0x83BB, whatever type it is
// given: ExifTool itself writes it as LONGs) and from the IPTC resource of the Photoshop tag
// (0x8649) of every directory it reads as EXIF, and keeps each as a copy of its own; where the
// file has IPTC only among its Photoshop resources, a run makes a second copy in the IPTC tag
// beside it.

#include <QByteArray>
#include <QList>
#include <optional>

class QIODevice;

// The IPTC blocks of TIFF data (a file, or TIFF data held inside another file: a PNG's EXIF
// chunk), read from its first byte, in the order ExifTool reads them, for the shapes ExifTool
// writes itself: none at all; a block in the IPTC tag of the first directory; or that block
// and the same block again in the Photoshop tag of that directory, one block written twice.
// Every directory that may hold a copy is walked whole to know that it holds none: the chain
// from the first, the sub-directories, the EXIF and interoperability directories, Photoshop
// data, and maker notes of the kinds ExifTool finds IPTC in. None for any other shape, for
// a file that holds a directory not walked here that may hold IPTC, when the walk meets its
// bounds, and when the file is no TIFF file (the classic form, in either byte order) or
// cannot be read: its IPTC is then for ExifTool to read.
std::optional<QList<QByteArray>> readTiffIptc(QIODevice &device);
