#pragma once
// The IPTC of a TIFF file as read from its own bytes, for the one shape read here whole. ExifTool
// reads IPTC from the IPTC tag (0x83BB) and from the IPTC resource of the Photoshop tag (0x8649)
// of any directory it reads as EXIF, and keeps each as a copy of its own; where the file has
// IPTC only among its Photoshop resources, a run makes a second copy in the IPTC tag beside it.

#include <QByteArray>
#include <QString>
#include <optional>

// The block of the IPTC tag of the first directory (empty when the file has IPTC nowhere), when
// that is the only IPTC the file holds: the directories that may hold a copy (the chain from
// the first, its EXIF directory and its sub-directories) walked whole, any Photoshop data among
// them whole and without IPTC, and the block whole datasets (or its last cut short). None for
// any other shape, and when the file is no TIFF file (the classic form, in either byte order)
// or cannot be read: its IPTC is then for ExifTool to read.
std::optional<QByteArray> readTiffIptc(const QString &path);

// Whether the file begins as a classic TIFF file does, in either byte order.
bool isTiffFile(const QString &path);
