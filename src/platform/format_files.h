#pragma once
// The format readers over a file named by its path: each opens the file as outside data (a
// regular file only, see regular_file.h) and reads it from there. A file that cannot be opened
// is of no kind here, and its metadata is not followed: it is for ExifTool to read.

#include "formats/file_kind.h"
#include "formats/jpeg_metadata_segments.h"
#include "formats/metadata_places.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The kind of the file at `path` by its first bytes (see file_kind.h).
FileKind fileKindAt(const QString &path);
// Whether the file at `path` holds a JPEG stream: its first bytes decide, as they do for
// ExifTool, not its name. A file that cannot be read is no JPEG here (ExifTool will not write it).
bool isJpegFile(const QString &path);

// See jpeg_metadata_segments.h, tiff_iptc.h, png_iptc.h and followed_iptc.h.
std::optional<JpegSegments> readJpegSegments(const QString &path);
std::optional<QByteArray> readJpegIptc(const QString &path);
std::optional<QList<QByteArray>> readTiffIptc(const QString &path);
std::optional<QList<QByteArray>> readPngIptc(const QString &path);
std::optional<QList<QByteArray>> followedIptcBlocks(const QString &path);
// The kind and metadata places of the file at `path`, all read in one opening of it (see
// metadata_places.h). When it cannot be opened, `whyNotOpened` (when given) gets the reason,
// the system's where it gave one.
FileMetadataPlaces metadataPlacesAt(const QString &path, QString *whyNotOpened = nullptr);

// Tests watch how often the functions here open a file: `watch` gets the path of each file
// opened from now on (an empty function: nobody watches).
void watchFormatFileOpensForTesting(std::function<void(const QString &)> watch);
