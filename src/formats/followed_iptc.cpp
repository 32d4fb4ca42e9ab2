#include "formats/followed_iptc.h"

#include "formats/iptc_block.h"
#include "formats/jpeg_metadata_segments.h"
#include "formats/png_iptc.h"
#include "formats/tiff_iptc.h"
#include "batch/value_limits.h"

#include <algorithm>

std::optional<QList<QByteArray>> followedIptcBlocks(const QString &path)
{
    if (const std::optional<QByteArray> block = readJpegIptc(path))
        return block->isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{*block};
    if (isTiffFile(path))
        return readTiffIptc(path);
    if (isPngFile(path))
        return readPngIptc(path);
    return std::nullopt;
}

bool needsIptcTrial(const QString &path, const QList<QByteArray> &blocks)
{
    return !blocks.isEmpty() || isJpegFile(path) || isTiffFile(path);
}

bool isOneBlockWrittenTwice(const QList<QByteArray> &blocks)
{
    return blocks.size() > 1 && std::all_of(blocks.begin(), blocks.end(), [&](const QByteArray &block) {
               return isWholeIptcBlock(block) && sameIptcDatasets(block, blocks.first());
           });
}
