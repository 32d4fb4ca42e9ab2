#include "huge_pictures.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>
#include <zlib.h>

namespace {

void putShort(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void putLong(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// The rows of one strip in `colour`, compressed as TIFF's Deflate scheme wants (a zlib
// stream: qCompress's output without its length prefix).
QByteArray compressedStrip(int width, int rows, QColor colour)
{
    QByteArray raw;
    raw.reserve(width * rows * 3);
    const char pixel[3] = {char(colour.red()), char(colour.green()), char(colour.blue())};
    for (int i = 0; i < width * rows; ++i)
        raw.append(pixel, 3);
    return qCompress(raw, 9).mid(4);
}

void putBigLong(QByteArray &out, quint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

// `raw` deflated on its own (no header), ending at a byte boundary with the compressor's
// state emptied, so that the result can follow itself; `flush` Z_FINISH ends the stream.
QByteArray deflatedRun(const QByteArray &raw, int flush)
{
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out(int(deflateBound(&z, uLong(raw.size()))) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.data()));
    z.avail_in = uInt(raw.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int result = deflate(&z, flush);
    out.resize(int(z.total_out));
    deflateEnd(&z);
    return result == Z_OK || result == Z_STREAM_END ? out : QByteArray();
}

void putChunk(QByteArray &out, const char *type, const QByteArray &data)
{
    putBigLong(out, quint32(data.size()));
    const QByteArray typed = QByteArray(type) + data;
    out += typed;
    putBigLong(out, quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.data()), uInt(typed.size()))));
}

} // namespace

namespace {

// The chunks of a PNG of `size` in one colour, grey (8-bit) or RGB, not interlaced: its
// header and one data chunk. The rows are deflated in runs that each stand alone, and the
// same compressed run is repeated, so a picture of 900 megapixels takes a few megabytes and
// no time to make. Empty when it cannot be made.
QByteArray hugePngChunks(QSize size, QColor colour, bool grey)
{
    // One row: no filter, then the pixels.
    QByteArray row(1, '\0');
    QByteArray pixel;
    if (grey)
        pixel.append(char(colour.lightness()));
    else
        pixel.append(char(colour.red())).append(char(colour.green())).append(char(colour.blue()));
    row += pixel.repeated(size.width());
    constexpr int kRunRows = 64;
    const QByteArray runRaw = row.repeated(kRunRows);
    const int runs = size.height() / kRunRows, rest = size.height() % kRunRows;
    const QByteArray run = deflatedRun(runRaw, Z_FULL_FLUSH);
    const QByteArray last = deflatedRun(row.repeated(rest), Z_FINISH);
    if (run.isEmpty() || last.isEmpty())
        return {};

    // The stream's checksum over every row, combined from that of one run.
    const uLong runSum = adler32(1, reinterpret_cast<const Bytef *>(runRaw.data()), uInt(runRaw.size()));
    uLong sum = 1;
    for (int i = 0; i < runs; ++i)
        sum = adler32_combine(sum, runSum, runRaw.size());
    const QByteArray lastRaw = row.repeated(rest);
    sum = adler32_combine(sum, adler32(1, reinterpret_cast<const Bytef *>(lastRaw.data()), uInt(lastRaw.size())),
                          lastRaw.size());
    QByteArray stream("\x78\xda", 2);
    stream += run.repeated(runs);
    stream += last;
    putBigLong(stream, quint32(sum));

    QByteArray header;
    putBigLong(header, quint32(size.width()));
    putBigLong(header, quint32(size.height()));
    header.append(char(8)).append(char(grey ? 0 : 2)).append('\0').append('\0').append('\0');
    QByteArray out;
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", stream);
    return out;
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

bool makeHugePng(const QString &path, QSize size, QColor colour, bool grey)
{
    const QByteArray chunks = hugePngChunks(size, colour, grey);
    if (chunks.isEmpty())
        return false;
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    out += chunks;
    putChunk(out, "IEND", {});
    return writeBytes(path, out);
}

QByteArray greyPictureChunks(QSize size)
{
    QByteArray chunks = hugePngChunks(size, Qt::gray, true);
    if (!chunks.isEmpty())
        putChunk(chunks, "IEND", {});
    return chunks;
}

bool makeHugeFrameMng(const QString &path, QSize canvas, QSize frame, int magnified)
{
    const QByteArray chunks = hugePngChunks(frame, Qt::gray, true);
    if (chunks.isEmpty())
        return false;
    // The canvas: width, height, ticks a second, layers, frames, play time, profile (simple).
    QByteArray header;
    for (const quint32 value : {quint32(canvas.width()), quint32(canvas.height()), 1u, 0u, 0u, 0u, 1u})
        putBigLong(header, value);
    QByteArray out("\x8AMNG\r\n\x1A\n", 8);
    putChunk(out, "MHDR", header);
    const QByteArray objectOne("\0\1", 2);
    if (magnified > 1)
        putChunk(out, "DEFI", objectOne); // the frame is object 1, which can be magnified
    out += chunks;
    putChunk(out, "IEND", {});
    if (magnified > 1) {
        // Objects 1 to 1, replicated across and down, by `magnified` in the middle and at
        // each edge; then shown.
        QByteArray factors;
        for (int i = 0; i < 6; ++i)
            factors.append(char(magnified >> 8)).append(char(magnified & 0xFF));
        putChunk(out, "MAGN", objectOne + objectOne + '\1' + factors + '\1');
        putChunk(out, "SHOW", objectOne + objectOne + '\0');
    }
    putChunk(out, "MEND", {});
    return writeBytes(path, out);
}

bool makeHugeTiff(const QString &path, QSize size, QColor top, QColor bottom, int orientation)
{
    constexpr int kRowsPerStrip = 8;
    const int strips = size.height() / kRowsPerStrip;
    if (size.height() % kRowsPerStrip != 0 || strips % 2 != 0)
        return false;
    const QByteArray first = compressedStrip(size.width(), kRowsPerStrip, top);
    const QByteArray second = compressedStrip(size.width(), kRowsPerStrip, bottom);

    struct Entry { quint16 tag, type; quint32 count, value; };
    constexpr quint16 kShort = 3, kLong = 4;
    constexpr int kEntries = 11;
    const quint32 ifdSize = 2 + kEntries * 12 + 4;
    const quint32 bitsAt = 8 + ifdSize, offsetsAt = bitsAt + 6, countsAt = offsetsAt + 4 * strips;
    const quint32 dataAt = countsAt + 4 * strips;
    const Entry entries[kEntries] = {
        {256, kLong, 1, quint32(size.width())}, {257, kLong, 1, quint32(size.height())},
        {258, kShort, 3, bitsAt}, {259, kShort, 1, 8 /* Deflate */}, {262, kShort, 1, 2 /* RGB */},
        {273, kLong, quint32(strips), offsetsAt}, {274, kShort, 1, quint32(orientation)},
        {277, kShort, 1, 3}, {278, kLong, 1, kRowsPerStrip},
        {279, kLong, quint32(strips), countsAt}, {284, kShort, 1, 1 /* interleaved */},
    };

    QByteArray out("II*\0", 4);
    putLong(out, 8);
    putShort(out, kEntries);
    for (const Entry &e : entries) {
        putShort(out, e.tag);
        putShort(out, e.type);
        putLong(out, e.count);
        if (e.type == kShort && e.count == 1) {
            putShort(out, quint16(e.value));
            putShort(out, 0);
        } else {
            putLong(out, e.value);
        }
    }
    putLong(out, 0); // no further picture
    for (int i = 0; i < 3; ++i)
        putShort(out, 8);
    auto strip = [&](int s) -> const QByteArray & { return s < strips / 2 ? first : second; };
    for (quint32 s = 0, at = dataAt; s < quint32(strips); at += strip(s).size(), ++s)
        putLong(out, at);
    for (int s = 0; s < strips; ++s)
        putLong(out, quint32(strip(s).size()));
    for (int s = 0; s < strips; ++s)
        out += strip(s);

    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

bool makeHugePicture(const QString &path, QSize size, QColor colour)
{
    const QString source = QStringLiteral("color=c=0x%1:s=%2x%3,format=rgb24")
                               .arg(colour.name().mid(1))
                               .arg(size.width())
                               .arg(size.height());
    QStringList arguments{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                          QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source,
                          QStringLiteral("-frames:v"), QStringLiteral("1")};
    if (path.endsWith(QLatin1String(".jpg")))
        arguments << QStringLiteral("-q:v") << QStringLiteral("20");
    arguments << path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
    return ffmpeg.waitForFinished(240000) && ffmpeg.exitCode() == 0 && QFileInfo(path).size() > 0;
}

bool makePackedTga(const QString &path, QSize size, int grey)
{
    // Header: no ID, no colour map, image type 11 (run-length packed grey), origin 0 0,
    // width, height, 8 bits a pixel, rows from the top.
    QByteArray header(12, '\0');
    header[2] = 11;
    putShort(header, quint16(size.width()));
    putShort(header, quint16(size.height()));
    header.append(char(8)).append(char(0x20));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(header) != header.size())
        return false;
    // Runs of 128 pixels (the count byte 0x80 | 127), written a megabyte at a time.
    const qint64 pixels = qint64(size.width()) * size.height();
    const QByteArray run = QByteArray(1, char(0xFF)) + char(grey);
    const QByteArray block = run.repeated(1 << 19);
    qint64 runs = pixels / 128;
    for (; runs >= (1 << 19); runs -= (1 << 19))
        if (file.write(block) != block.size())
            return false;
    QByteArray rest = run.repeated(int(runs));
    if (pixels % 128)
        rest.append(char(0x80 | (pixels % 128 - 1))).append(char(grey));
    return file.write(rest) == rest.size();
}
