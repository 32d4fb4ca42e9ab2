/*
 * Tells a file's kind from its first bytes: JPEG start, then a TIFF byte-order mark, then the PNG
 * signature, else Other.
 */
#include "formats/file_kind.h"

#include <QIODevice>

namespace {

const QByteArray kJpegStart("\xff\xd8\xff", 3);
const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);

} // namespace

std::optional<ByteOrder> tiffByteOrder(const QByteArray &head)
{
    if (head.startsWith(QByteArray("II*\0", 4)))
        return ByteOrder::Little;
    if (head.startsWith(QByteArray("MM\0*", 4)))
        return ByteOrder::Big;
    return std::nullopt;
}

FileKind fileKindOf(const QByteArray &head)
{
    if (head.startsWith(kJpegStart))
        return FileKind::Jpeg;
    if (tiffByteOrder(head))
        return FileKind::Tiff;
    if (head.startsWith(kPngSignature))
        return FileKind::Png;
    return FileKind::Other;
}

FileKind fileKindOf(QIODevice &device)
{
    // A device that cannot seek to its start is Other; a short file is judged on the bytes it has.
    return device.seek(0) ? fileKindOf(device.read(kFileKindBytes)) : FileKind::Other;
}
