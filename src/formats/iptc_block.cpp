/*
 * Splits an IPTC block into its datasets and walks a Photoshop image resource directory.
 * datasetsOf steps through the 0x1C-led datasets, reading the plain or extended length, and stops
 * at the first dataset cut short. iptcDatasets, isWholeIptcBlock, endsInCutDataset and
 * sameIptcDatasets all build on it. photoshopResources walks resources while their signature is
 * known, collecting IPTC data, flagging an EXIF resource and passing each whole resource to the
 * callback.
 */
#include "formats/iptc_block.h"

#include "formats/byte_order.h"

#include <QSet>
#include <algorithm>

namespace {

constexpr quint32 kIptcResource = kIptcResourceId, kExifResource = 0x0422;
const QByteArray kPhotoshopSignature("8BIM");

bool isResourceSignature(const QByteArray &signature)
{
    static const QSet<QByteArray> known{kPhotoshopSignature, "PHUT", "DCSR", "AgHg", "MeSa"};
    return known.contains(signature);
}

// The datasets that begin the block, and where the last whole one ends.
QList<IptcDataset> datasetsOf(const QByteArray &block, qsizetype *wholeEnd)
{
    QList<IptcDataset> out;
    qsizetype at = 0;
    // Each dataset needs five header bytes. The loop stops at any byte other than 0x1C, leaving
    // `at` there so isWholeIptcBlock can check what follows.
    while (at + 5 <= block.size() && uchar(block.at(at)) == 0x1c) {
        IptcDataset dataset;
        dataset.record = uchar(block.at(at + 1));
        dataset.number = uchar(block.at(at + 2));
        quint64 length = bigEndian(block, at + 3, 2);
        qsizetype valueAt = at + 5;
        // For example, a length of 0x8004 means four length bytes follow the header and hold the
        // real length.
        if (length & 0x8000) {
            dataset.extended = true;
            // Up to eight length bytes can be read; more, or fewer than the block holds, leave
            // the dataset without an end.
            const int lengthBytes = int(length & 0x7fff);
            if (lengthBytes > 8 || valueAt + lengthBytes > block.size()) {
                dataset.cut = true;
                dataset.value = block.mid(valueAt);
                out << dataset;
                break;
            }
            length = bigEndian(block, valueAt, lengthBytes);
            valueAt += lengthBytes;
        }
        // A length beyond the remaining bytes marks the dataset cut, and its value takes the rest
        // of the block.
        dataset.cut = length > quint64(block.size() - valueAt);
        dataset.value = block.mid(valueAt, dataset.cut ? -1 : qsizetype(length));
        out << dataset;
        if (dataset.cut)
            break;
        at = valueAt + qsizetype(length);
    }
    if (wholeEnd)
        *wholeEnd = at;
    return out;
}

} // namespace

QList<IptcDataset> iptcDatasets(const QByteArray &block) { return datasetsOf(block, nullptr); }

bool isWholeIptcBlock(const QByteArray &block)
{
    qsizetype end = 0;
    const QList<IptcDataset> datasets = datasetsOf(block, &end);
    // An empty block gives end 0 and an empty tail, so it counts as whole. Datasets followed by
    // "\0\0" are whole; a trailing 0x1D byte is not.
    return (!datasets.isEmpty() && datasets.last().cut)
        || std::all_of(block.begin() + end, block.end(), [](char c) { return c == 0; });
}

bool endsInCutDataset(const QByteArray &block)
{
    const QList<IptcDataset> datasets = iptcDatasets(block);
    return !datasets.isEmpty() && datasets.last().cut;
}

bool sameIptcDatasets(const QByteArray &a, const QByteArray &b)
{
    const QList<IptcDataset> first = iptcDatasets(a), second = iptcDatasets(b);
    // The four-iterator form also compares counts, so a block with one extra dataset differs.
    return std::equal(first.begin(), first.end(), second.begin(), second.end(),
                      [](const IptcDataset &x, const IptcDataset &y) {
                          return x.record == y.record && x.number == y.number && x.value == y.value
                              && x.extended == y.extended && x.cut == y.cut;
                      });
}

PhotoshopResources photoshopResources(const QByteArray &directory,
                                      const std::function<void(const PhotoshopResource &)> &each)
{
    PhotoshopResources found;
    qsizetype at = 0;
    // The 12 bytes are the smallest header: a 4-byte signature, a 2-byte id, a name length byte
    // with its pad byte, and a 4-byte size.
    while (at + 12 <= directory.size() && isResourceSignature(directory.mid(at, 4))) {
        const quint32 id = quint32(bigEndian(directory, at + 4, 2));
        const bool iptc = id == kIptcResource && directory.mid(at, 4) == kPhotoshopSignature;
        const int nameLength = uchar(directory.at(at + 6));
        // The length byte plus the name is padded to even. Name length 0 gives sizeAt = at+8; name
        // length 3 gives at+10.
        const qsizetype sizeAt = at + 6 + ((nameLength + 2) & ~1);
        if (sizeAt + 4 > directory.size())
            break;
        const qint64 size = qint64(bigEndian(directory, sizeAt, 4));
        const qsizetype data = sizeAt + 4;
        if (size > directory.size() - data) {
            // Cut short: what there is of an IPTC resource still counts where a block is only
            // measured.
            if (iptc)
                found.iptc << directory.mid(data);
            break;
        }
        if (iptc)
            found.iptc << directory.mid(data, size);
        found.exif = found.exif || id == kExifResource;
        if (each)
            each(PhotoshopResource{at, at + 7 + nameLength, sizeAt, size, iptc});
        at = data + size;
        // The pad byte after odd data may be missing at the very end.
        if (at == directory.size())
            break;
        // Odd data skips its pad byte: a size of 5 moves `at` to data+6.
        at += size & 1;
    }
    found.end = at;
    // `end` stays at the first byte that is not a whole resource, so the directory counts as whole
    // only when this reaches its end.
    found.whole = at == directory.size();
    return found;
}
