/*
 * Parses stored IPTC bytes. iptcDatasets walks the dataset run from the start of a block.
 * iptcOfPhotoshopResources walks Photoshop image resources and joins the data of the IPTC ones.
 * Both stop at the first entry whose marker or header does not fit and return what was read so
 * far.
 */
#include "batch/iptc_block.h"

namespace {

// Reads `size` bytes from `at` as one big-endian number, with the caller keeping the range inside
// the block; for example, bytes 0x01 0x02 give 258.
quint64 bigEndian(const QByteArray &bytes, qsizetype at, int size)
{
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | uchar(bytes.at(at + i));
    return value;
}

constexpr quint32 kIptcResource = 0x0404;

} // namespace

QList<IptcDataset> iptcDatasets(const QByteArray &block)
{
    QList<IptcDataset> out;
    qsizetype at = 0;
    while (at + 5 <= block.size() && uchar(block.at(at)) == 0x1c) {
        IptcDataset dataset;
        dataset.record = uchar(block.at(at + 1));
        dataset.number = uchar(block.at(at + 2));
        quint64 length = bigEndian(block, at + 3, 2);
        qsizetype valueAt = at + 5;
        if (length & 0x8000) {
            // Up to eight length bytes can be read; more say the block is broken.
            const int lengthBytes = int(length & 0x7fff);
            if (lengthBytes > 8 || valueAt + lengthBytes > block.size())
                break;
            dataset.extended = true;
            length = bigEndian(block, valueAt, lengthBytes);
            valueAt += lengthBytes;
        }
        // A length reaching past the block's end marks the value cut: it takes the rest of the
        // block, and the walk stops after it.
        dataset.cut = length > quint64(block.size() - valueAt);
        dataset.value = block.mid(valueAt, dataset.cut ? -1 : qsizetype(length));
        out << dataset;
        if (dataset.cut)
            break;
        at = valueAt + qsizetype(length);
    }
    return out;
}

QByteArray iptcOfPhotoshopResources(const QByteArray &resources)
{
    // Each resource: "8BIM", its id, a name padded to an even length, its size and its data,
    // padded to an even length as well.
    QByteArray iptc;
    qsizetype at = 0;
    while (at + 12 <= resources.size() && resources.mid(at, 4) == "8BIM") {
        const quint32 id = quint32(bigEndian(resources, at + 4, 2));
        const int nameLength = uchar(resources.at(at + 6));
        // The name field is its length byte plus the name, padded to even: a 3-byte name gives
        // (3+2)&~1 = 4 bytes, and an empty name gives 2.
        const qsizetype sizeAt = at + 6 + ((nameLength + 2) & ~1);
        if (sizeAt + 4 > resources.size())
            break;
        const qint64 size = qint64(bigEndian(resources, sizeAt, 4));
        const qsizetype data = sizeAt + 4;
        if (id == kIptcResource)
            iptc += resources.mid(data, qMin<qint64>(size, resources.size() - data));
        at = data + ((size + 1) & ~qint64(1));
    }
    return iptc;
}
