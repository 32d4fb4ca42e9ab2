#pragma once
// What a batch learns of a file from its own bytes before ExifTool first runs on it: its kind
// and where its metadata stands, read in one pass over the file, so that every decision taken
// before that run rests on the same reading. What a run changes is read anew after it.

#include "formats/file_kind.h"
#include "formats/jpeg_metadata_segments.h"

#include <QByteArray>
#include <QList>
#include <optional>

class QIODevice;

struct FileMetadataPlaces {
    FileKind kind = FileKind::Other;
    // The IPTC blocks where our reader follows the file's shape whole; none where ExifTool
    // must read them (see followed_iptc.h).
    std::optional<QList<QByteArray>> followedIptc;
    // The JPEG IPTC block as readJpegIptc answers (empty: none; none: not followed).
    std::optional<QByteArray> jpegIptc;
    // A JPEG file's segments (see readJpegSegments); none for another kind, or not measured.
    std::optional<JpegSegments> jpegSegments;
};

// The places of the file in `device`; a device that cannot be read holds no kind and nothing
// followed or measured, as for a file that cannot be opened.
FileMetadataPlaces readMetadataPlaces(QIODevice &device);
