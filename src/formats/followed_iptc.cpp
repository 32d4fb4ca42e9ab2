/*
 * Collects a file's IPTC blocks: the JPEG segment's when one was read, otherwise the TIFF's or
 * PNG's by the file's kind, then judges them.
 */
#include "formats/followed_iptc.h"

#include "formats/iptc_block.h"
#include "formats/jpeg_metadata_segments.h"
#include "formats/png_iptc.h"
#include "formats/tiff_iptc.h"

#include <QIODevice>
#include <algorithm>

std::optional<QList<QByteArray>> followedIptcBlocks(QIODevice &device)
{
    const std::optional<QByteArray> jpegIptc = readJpegIptc(device);
    return followedIptcBlocks(device, fileKindOf(device), jpegIptc);
}

std::optional<QList<QByteArray>> followedIptcBlocks(QIODevice &device, FileKind kind,
                                                    const std::optional<QByteArray> &jpegIptc)
{
    // An empty JPEG IPTC yields an empty list, whereas no JPEG IPTC and no TIFF or PNG kind yield
    // nullopt.
    if (jpegIptc)
        return jpegIptc->isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{*jpegIptc};
    switch (kind) {
    case FileKind::Tiff:
        return readTiffIptc(device);
    case FileKind::Png:
        return readPngIptc(device);
    case FileKind::Jpeg:
    case FileKind::Other:
        break;
    }
    return std::nullopt;
}

bool needsIptcTrial(FileKind kind, const QList<QByteArray> &blocks)
{
    // JPEG and TIFF files need a trial even with no block found.
    return !blocks.isEmpty() || kind == FileKind::Jpeg || kind == FileKind::Tiff;
}

bool isOneBlockWrittenTwice(const QList<QByteArray> &blocks)
{
    // Needs two or more blocks, each whole and matching the first's datasets.
    return blocks.size() > 1 && std::all_of(blocks.begin(), blocks.end(), [&](const QByteArray &block) {
               return isWholeIptcBlock(block) && sameIptcDatasets(block, blocks.first());
           });
}
