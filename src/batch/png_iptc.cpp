#include "batch/png_iptc.h"

#include "batch/tiff_iptc.h"
#include "platform/regular_file.h"

#include <QBuffer>
#include <QFile>
#include <QSet>

namespace {

const QByteArray kSignature("\x89PNG\r\n\x1a\n", 8);
// Bounds of the walk: more chunks than a picture's writers make, and an EXIF chunk larger
// than any run writes, leave the file to ExifTool.
constexpr int kMostChunks = 65536;
constexpr qint64 kMostExifBytes = 16 * 65536;
// The longest keyword of a text chunk, and the NUL that ends it.
constexpr qint64 kKeywordBytes = 80;

quint32 bigEndian(const QByteArray &bytes, qsizetype at)
{
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = value << 8 | uchar(bytes.at(at + i));
    return value;
}

// Whether a text chunk that begins so may hold IPTC: a raw profile other than XMP or ICC.
bool textMayHoldIptc(const QByteArray &start)
{
    const QByteArray keyword = start.left(start.indexOf('\0')).toLower();
    const QByteArray profile("raw profile type ");
    static const QSet<QByteArray> harmless{"xmp", "icc", "icm"};
    return keyword.startsWith(profile) && !harmless.contains(keyword.mid(profile.size()));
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

bool isPngFile(const QString &path)
{
    QFile file;
    return openRegularFile(file, path) && file.read(kSignature.size()) == kSignature;
}

std::optional<QList<QByteArray>> readPngIptc(const QString &path)
{
    QFile file;
    if (!openRegularFile(file, path) || file.read(kSignature.size()) != kSignature)
        return std::nullopt;
    const qint64 size = file.size();
    qint64 at = kSignature.size();
    for (int chunks = 0; chunks < kMostChunks; ++chunks) {
        if (!file.seek(at))
            return std::nullopt;
        const QByteArray head = file.read(8);
        if (head.size() != 8)
            return std::nullopt;
        const qint64 length = bigEndian(head, 0);
        const QByteArray type = head.mid(4), kind = type.toLower();
        // The data and the CRC after it are in the file.
        if (length > size - at - 12)
            return std::nullopt;
        if (kind == "iend")
            return at + 12 + length == size ? std::optional<QList<QByteArray>>(QList<QByteArray>{}) : std::nullopt;
        if (kind == "text" || kind == "ztxt" || kind == "itxt") {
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
