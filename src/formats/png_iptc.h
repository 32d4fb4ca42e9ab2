#pragma once
// The IPTC of a PNG file as read from its own chunks. ExifTool reads IPTC from text chunks
// that hold a raw profile of IPTC, Photoshop or EXIF data, from EXIF chunks and from JUMBF
// boxes; every other chunk holds none.

#include <QByteArray>
#include <QList>
#include <optional>

class QIODevice;

// The IPTC blocks of the PNG file in `device`, where its chunks, walked to its end, show where
// it holds them: none, or the one block in the compressed text chunk of an IPTC raw profile
// where ExifTool writes it (the block itself, or among Photoshop resources), and no other
// chunk of a kind that may hold IPTC, but for EXIF chunks in which our TIFF reader finds none.
// None for any other file, when the walk meets its bounds, and when the file cannot be read:
// its IPTC is then for ExifTool to read.
std::optional<QList<QByteArray>> readPngIptc(QIODevice &device);
