/*
 * Shifts bytes in most significant first; for little-endian order it walks them from the last.
 */
#include "formats/byte_order.h"

quint64 numberAt(const QByteArray &bytes, qsizetype at, int size, ByteOrder order)
{
    quint64 value = 0;
    for (int i = 0; i < size; ++i) {
        const int k = order == ByteOrder::Little ? size - 1 - i : i;
        value = value << 8 | uchar(bytes.at(at + k));
    }
    return value;
}
