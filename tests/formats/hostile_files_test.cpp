// What keeps a hostile file cheap for our own readers: each walk and each inflate stops at its
// bound, however the file is built, and two copies of IPTC count as one block only when they
// are one. A picture's parts are told from its structure, whatever their data.
#include "batch/iptc_bytes.h"
#include "formats/picture_part_bytes.h"
#include "test_support.h"

#include "batch/iptc_text_plan.h"
#include "formats/followed_iptc.h"
#include "formats/picture_frames.h"
#include "formats/png_iptc.h"
#include "formats/tiff_iptc.h"

#include <QBuffer>
#include <QFile>
#include <functional>
#include <malloc.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

using namespace iptcbytes;

namespace {

// A buffer that counts the reads asked of it and the bytes they read.
class CountingBuffer : public QBuffer {
public:
    using QBuffer::QBuffer;
    qint64 reads = 0, bytesRead = 0;

protected:
    qint64 readData(char *data, qint64 size) override
    {
        const qint64 got = QBuffer::readData(data, size);
        ++reads;
        bytesRead += qMax<qint64>(got, 0);
        return got;
    }
};

// What `read` returns, run in a process of its own that has room for little more than it
// holds already: 2 when it ran out of that room.
int exitStatusWithinMemory(const std::function<int()> &read)
{
    const pid_t child = fork();
    if (child == 0) {
        QFile status(QStringLiteral("/proc/self/statm"));
        status.open(QIODevice::ReadOnly);
        const rlim_t pages = status.readAll().split(' ').value(0).toULongLong();
        const rlim_t limit = pages * sysconf(_SC_PAGESIZE) + 48 * 1024 * 1024;
        const rlimit bound{limit, limit};
        setrlimit(RLIMIT_AS, &bound);
        try {
            _exit(read());
        } catch (const std::bad_alloc &) {
            _exit(2);
        }
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// How much more memory `read` takes at its peak than before it, in MiB (at most 250), run in a
// process of its own: what it holds, not only what it reads. -1 when that cannot be measured.
int peakGrowthMib(const std::function<void()> &read)
{
    const auto peakKb = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return qint64(-1);
        const QByteArray text = status.readAll();
        const qsizetype at = text.indexOf("VmHWM:");
        return at < 0 ? qint64(-1) : text.mid(at + 6, text.indexOf('\n', at) - at - 6).trimmed().split(' ').value(0).toLongLong();
    };
    const pid_t child = fork();
    if (child == 0) {
        // Memory freed before is handed back, and the peak starts from here.
        malloc_trim(0);
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        const qint64 before = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1 && clear.flush() ? peakKb() : -1;
        if (before < 0)
            _exit(255);
        read();
        _exit(int(std::min<qint64>(250, (peakKb() - before) >> 10)));
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}

std::optional<QList<QByteArray>> readTiff(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return readTiffIptc(buffer);
}

std::optional<QList<QByteArray>> readPng(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return readPngIptc(buffer);
}

// `size` zero bytes, deflated as a zlib stream, a chunk at a time.
QByteArray deflatedZeros(qint64 size)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15, 9, Z_RLE);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray out, chunk(1 << 16, Qt::Uninitialized);
    for (qint64 left = size; left >= 0;) {
        const qint64 now = std::min<qint64>(left, zeros.size());
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.data()));
        stream.avail_in = uInt(now);
        left -= now;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = reinterpret_cast<Bytef *>(chunk.data());
            stream.avail_out = uInt(chunk.size());
            deflate(&stream, flush);
            out += chunk.left(chunk.size() - stream.avail_out);
        } while (stream.avail_out == 0);
        if (flush == Z_FINISH)
            break;
    }
    deflateEnd(&stream);
    return out;
}

} // namespace

TEST(TiffIptcReader, AHugeListOfSubDirectoriesEndsTheWalkWithinItsBound)
{
    // 32 SubIFD entries that share one list of 262,144 offsets, each a directory of its own:
    // 8 million offsets to queue from a file of 1 MB.
    constexpr int kEntries = 32, kOffsets = 262144;
    QByteArray offsets;
    for (int i = 0; i < kOffsets; ++i)
        offsets += number(quint32(16 + 2 * i), 4, true);
    const quint32 dataAt = 8 + 2 + 12 * kEntries + 4;
    QByteArray file = QByteArray("II*\0", 4) + number(8, 4, true) + number(kEntries, 2, true);
    for (int i = 0; i < kEntries; ++i)
        file += number(0x014a, 2, true) + number(4, 2, true) + number(kOffsets, 4, true) + number(dataAt, 4, true);
    file += number(0, 4, true) + offsets;
    // Not followed: its IPTC is for ExifTool to read.
    EXPECT_EQ(exitStatusWithinMemory([&] { return readTiff(file) ? 1 : 0; }), 0);
}

TEST(TiffIptcReader, AChainOfManyValidEmptyDirectoriesEndsAtTheDirectoryBound)
{
    // 100,000 directories, each without entries and linked to the next: every one is valid and
    // new, so only the bound on directories ends the walk, long before the last.
    constexpr quint32 kDirectories = 100000;
    QByteArray file = QByteArray("MM\0*", 4) + number(8, 4, false);
    for (quint32 i = 0; i < kDirectories; ++i)
        file += number(0, 2, false) + number(i + 1 < kDirectories ? 8 + 6 * (i + 1) : 0, 4, false);
    // Not followed, though it holds no IPTC: the walk gave up.
    EXPECT_FALSE(readTiff(file));
    // A short chain of the same kind is followed whole.
    EXPECT_EQ(readTiff(file.left(8 + 6 * 8).replace(8 + 6 * 8 - 4, 4, number(0, 4, false))), QList<QByteArray>{});
}

TEST(FollowedIptc, AFileNamingOneBlockThousandsOfTimesIsNotFollowedAndNotHeld)
{
    for (const auto &[name, bytes] : filesNamingIptcThousandsOfTimes()) {
        // Not followed (a third copy settles that), and read within a few megabytes.
        EXPECT_EQ(exitStatusWithinMemory([&] {
                      QByteArray file = bytes;
                      QBuffer buffer(&file);
                      buffer.open(QIODevice::ReadOnly);
                      return followedIptcBlocks(buffer) ? 1 : 0;
                  }),
                  0)
            << name.toStdString();
    }
}

TEST(FollowedIptc, AFileNamingOneBlockThousandsOfTimesHoldsNoMoreThanTwoCopiesAtOnce)
{
    // The walk reads up to 16 MiB of such data in all; it keeps only the copies the one shape it
    // follows has room for, two of almost 1 MiB, and stops at the third.
    for (const auto &[name, bytes] : filesNamingIptcThousandsOfTimes()) {
        const int grown = peakGrowthMib([&] {
            QByteArray file = bytes;
            QBuffer buffer(&file);
            buffer.open(QIODevice::ReadOnly);
            followedIptcBlocks(buffer);
        });
        EXPECT_GE(grown, 0) << name.toStdString();
        EXPECT_LT(grown, 8) << name.toStdString();
    }
}

TEST(TiffIptcReader, AMakerNoteNamedThousandsOfTimesIsNotReadEachTime)
{
    // Maker notes of almost 1 MB, of a kind that holds no IPTC, named by 4,087 entries.
    QByteArray file = tiffNamingDataManyTimes(0x927c, QByteArray("Canon") + QByteArray(950 * 1024, '\0'), 4096 - 9);
    CountingBuffer buffer(&file);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // Not followed, and read no more than a few times over.
    EXPECT_FALSE(readTiffIptc(buffer));
    EXPECT_LT(buffer.bytesRead, 32 * file.size());
}

TEST(PngIptcReader, AProfileThatInflatesToAGibibyteIsNotInflatedPastItsBound)
{
    // An IPTC profile chunk of about 1 MB, as its keyword and method begin it, whose data
    // inflates to 1 GiB of zeros.
    const QByteArray bomb = deflatedZeros(qint64(1) << 30);
    ASSERT_LE(bomb.size() + 23, 1 << 20);
    const QByteArray header = bigEndian(1, 4) + bigEndian(1, 4) + QByteArray("\x08\0\0\0\0", 5);
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header)
        + pngChunk("zTXt", QByteArray("Raw profile type iptc\0\0", 23) + bomb)
        + pngChunk("IDAT", qCompress(QByteArray(2, '\0')).mid(4)) + pngChunk("IEND", {});
    // Not followed, and read within a few megabytes.
    EXPECT_EQ(exitStatusWithinMemory([&] { return readPng(png) ? 1 : 0; }), 0);
}

TEST(FollowedIptc, TwoCopiesAreOneBlockWrittenTwiceOnlyWhenTheyHoldTheSameDatasets)
{
    // The same city, once as UTF-8 and once one byte apart, which makes it Latin-1.
    const QByteArray utf8 = city("K\xc3\xb6ln"), latin1 = city("K\xf6\xb6ln");
    struct Case {
        QList<QByteArray> blocks;
        bool one;
    };
    const Case cases[] = {
        {{utf8, utf8}, true},
        {{utf8, utf8 + QByteArray(3, '\0')}, true},  // padded with zero bytes
        {{utf8}, false},
        {{utf8, latin1}, false},
        {{latin1, utf8}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isOneBlockWrittenTwice(c.blocks), c.one) << c.blocks.size() << " " << c.blocks.last().toHex().data();
    // Why it matters: text beyond Latin-1 would be declared UTF-8 in both copies by the plan of
    // the first, and the Latin-1 copy would then read garbled; each copy needs a step of its own.
    EXPECT_EQ(iptcPlan({utf8}, IptcTextNeed::BeyondLatin1).step, IptcStep::Declare);
    EXPECT_EQ(iptcPlan({latin1}, IptcTextNeed::BeyondLatin1).step, IptcStep::Convert);
    EXPECT_EQ(iptcPlan({utf8, latin1}, IptcTextNeed::BeyondLatin1).step, IptcStep::LeaveUntouched);
}

namespace {

PictureParts partsOf(QByteArray bytes, qint64 *reads = nullptr)
{
    CountingBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const PictureParts parts = picturePartsOf(buffer, bytes.left(16));
    if (reads)
        *reads = buffer.reads;
    return parts;
}

} // namespace

// An MNG's or JNG's parts far beyond its canvas are found, their data never read, and what its
// decoder holds at once is counted together (its objects, and its copy of each picture it reads
// until its first frame is shown), each object magnified as its own number is; the file is read
// in blocks, not a few bytes a chunk; the files the tools write give their frames' size; the
// kinds whose reader holds every part to the canvas are not read at all.
TEST(PictureParts, EachKindsLargestPartIsToldFromItsStructure)
{
    for (const pictureparts::PartCase &c : pictureparts::hugePartFiles()) {
        SCOPED_TRACE(c.name);
        qint64 reads = 0;
        const PictureParts parts = partsOf(c.bytes, &reads);
        EXPECT_LE(reads, 4 + c.bytes.size() / 4096);
        EXPECT_EQ(parts.largest, c.largest);
        const qint64 largestPixels = c.largest.isValid() ? qint64(c.largest.width()) * c.largest.height() : 0;
        EXPECT_EQ(parts.mostHeldPixels, c.mostHeld >= 0 ? c.mostHeld : largestPixels);
    }

    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("anim.mng"));
    QProcess tool;
    tool.start(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("64x48"), QStringLiteral("-delay"),
                                           QStringLiteral("10"), QStringLiteral("xc:red"), QStringLiteral("xc:blue"),
                                           QStringLiteral("xc:green"), path});
    ASSERT_TRUE(tool.waitForFinished(60000) && tool.exitCode() == 0) << tool.readAllStandardError().toStdString();
    const PictureParts made = partsOf(testsupport::contentOf(path));
    EXPECT_EQ(made.largest, QSize(64, 48));
    // The object and the copies of the pictures read until the delay after the first frame:
    // at least the first picture's, at most all three.
    EXPECT_GE(made.mostHeldPixels, 2 * 64 * 48);
    EXPECT_LE(made.mostHeldPixels, 4 * 64 * 48);

    QBuffer closed;
    for (const QByteArray &head : {QByteArray("\xFF\xD8\xFF\xE0", 4), QByteArray("\x89PNG\r\n\x1a\n", 8),
                                   QByteArray("GIF89a"), QByteArray("II*\0", 4)})
        EXPECT_FALSE(picturePartsOf(closed, head).largest.isValid()) << head.toHex().toStdString();
}
