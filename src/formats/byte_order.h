#pragma once
// Numbers as file formats store them: unsigned, in one to eight bytes, most significant byte
// first (big-endian: JPEG, Photoshop resources, IPTC, PNG, "MM" TIFF) or last (little-endian:
// "II" TIFF). The one reader of them every format reader uses.

#include <QByteArray>

enum class ByteOrder { Big, Little };

// The number of `size` bytes at `at`; the caller has made sure the bytes are there.
quint64 numberAt(const QByteArray &bytes, qsizetype at, int size, ByteOrder order);
inline quint64 bigEndian(const QByteArray &bytes, qsizetype at, int size)
{
    return numberAt(bytes, at, size, ByteOrder::Big);
}
