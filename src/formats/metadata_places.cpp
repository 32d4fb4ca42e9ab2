/*
 * Reads the JPEG IPTC block first and hands it, with the file's kind, to followedIptcBlocks;
 * segment counts are measured only for JPEG files, so other kinds keep none.
 */
#include "formats/metadata_places.h"

#include "formats/followed_iptc.h"

#include <QIODevice>

FileMetadataPlaces readMetadataPlaces(QIODevice &device)
{
    FileMetadataPlaces places;
    places.jpegIptc = readJpegIptc(device);
    places.kind = fileKindOf(device);
    places.followedIptc = followedIptcBlocks(device, places.kind, places.jpegIptc);
    if (places.kind == FileKind::Jpeg)
        places.jpegSegments = readJpegSegments(device);
    return places;
}
