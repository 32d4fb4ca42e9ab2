#include "formats/png_iptc.h"

#include "formats/byte_order.h"
#include "formats/file_kind.h"
#include "formats/iptc_block.h"
#include "formats/tiff_iptc.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QSet>
#include <zlib.h>

namespace {

// Bounds of the walk: more chunks than a picture's writers make, and an EXIF chunk larger
// than any run writes, leave the file to ExifTool.
constexpr int kMostChunks = 65536;
constexpr qint64 kMostExifBytes = 16 * 65536;
// IPTC of that size written out in hexadecimal digits, with a line break after every 72.
constexpr qint64 kMostProfileBytes = 2 * kMostExifBytes + kMostExifBytes / 36 + 64;
const QByteArray kIptcProfile("Raw profile type iptc");
// The longest keyword of a text chunk, and the NUL that ends it.
constexpr qint64 kKeywordBytes = 80;

// Whether a text chunk that begins so may hold IPTC: a raw profile other than XMP or ICC.
bool textMayHoldIptc(const QByteArray &start)
{
    const QByteArray keyword = start.left(start.indexOf('\0')).toLower();
    const QByteArray profile("raw profile type ");
    static const QSet<QByteArray> harmless{"xmp", "icc", "icm"};
    return keyword.startsWith(profile) && !harmless.contains(keyword.mid(profile.size()));
}

// The text of a zTXt chunk's compressed data, when it inflates whole within the bound.
std::optional<QByteArray> inflated(const QByteArray &compressed)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    QByteArray out(kMostProfileBytes + 1, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.data()));
    stream.avail_in = uInt(compressed.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = inflate(&stream, Z_FINISH);
    const qsizetype size = qsizetype(stream.total_out);
    inflateEnd(&stream);
    if (result != Z_STREAM_END || size > kMostProfileBytes)
        return std::nullopt;
    out.truncate(size);
    return out;
}

// The IPTC block of a raw profile as ExifTool writes it ("\n", its kind, its size in bytes,
// then the bytes in hexadecimal digits over lines): a block of its own, or the one IPTC
// resource of Photoshop resources. None for any other content.
std::optional<QByteArray> iptcOfProfile(const QByteArray &text)
{
    static const QRegularExpression shape(QStringLiteral("^\\n[^\\n]*\\n *(\\d{1,8})\\n([0-9a-f\\n]*)$"));
    const QRegularExpressionMatch match = shape.match(QString::fromLatin1(text));
    if (!match.hasMatch())
        return std::nullopt;
    const QByteArray digits = match.captured(2).remove(QLatin1Char('\n')).toLatin1();
    if (digits.size() != 2 * match.captured(1).toLongLong())
        return std::nullopt;
    const QByteArray bytes = QByteArray::fromHex(digits);
    QByteArray block = bytes;
    if (!bytes.startsWith('\x1c')) {
        const PhotoshopResources resources = photoshopResources(bytes);
        if (!resources.whole || resources.exif || resources.iptc.size() != 1)
            return std::nullopt;
        block = resources.iptc.first();
    }
    return isWholeIptcBlock(block) ? std::optional<QByteArray>(block) : std::nullopt;
}

// Whether EXIF data holds no IPTC, as our TIFF reader follows it.
bool exifWithoutIptc(QByteArray exif)
{
    QBuffer buffer(&exif);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    const std::optional<QList<QByteArray>> blocks = readTiffIptc(buffer);
    return blocks && blocks->isEmpty();
}

} // namespace

std::optional<QList<QByteArray>> readPngIptc(QIODevice &file)
{
    // The signature, whose eight bytes the chunks follow.
    if (fileKindOf(file) != FileKind::Png)
        return std::nullopt;
    const qint64 size = file.size();
    qint64 at = kFileKindBytes;
    QList<QByteArray> blocks;
    for (int chunks = 0; chunks < kMostChunks; ++chunks) {
        if (!file.seek(at))
            return std::nullopt;
        const QByteArray head = file.read(8);
        if (head.size() != 8)
            return std::nullopt;
        const qint64 length = qint64(bigEndian(head, 0, 4));
        const QByteArray type = head.mid(4), kind = type.toLower();
        // The data and the CRC after it are in the file.
        if (length > size - at - 12)
            return std::nullopt;
        if (kind == "iend")
            return at + 12 + length == size ? std::optional<QList<QByteArray>>(blocks) : std::nullopt;
        if (type == "zTXt" && blocks.isEmpty() && length <= kMostExifBytes
            && file.peek(kIptcProfile.size() + 2) == kIptcProfile + QByteArray("\0\0", 2)) {
            // Where ExifTool writes IPTC itself: compressed, after the keyword, its NUL and the
            // method byte.
            const std::optional<QByteArray> text = inflated(file.read(length).mid(kIptcProfile.size() + 2));
            const std::optional<QByteArray> block = text ? iptcOfProfile(*text) : std::nullopt;
            if (!block)
                return std::nullopt;
            blocks << *block;
        } else if (kind == "text" || kind == "ztxt" || kind == "itxt") {
            if (textMayHoldIptc(file.read(std::min(length, kKeywordBytes + 1))))
                return std::nullopt;
        } else if (kind == "exif") {
            if (length > kMostExifBytes || !exifWithoutIptc(file.read(length)))
                return std::nullopt;
        } else if (kind == "zxif" || kind == "cabx") {
            // Compressed EXIF, and JUMBF boxes that may hold EXIF of their own.
            return std::nullopt;
        }
        at += 12 + length;
    }
    return std::nullopt;
}
