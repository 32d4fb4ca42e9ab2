#pragma once
// Two tiny files that make a tool take gigabytes, and a way to run a test on them in a child
// process of this test program whose memory is watched whole.
//
// The child runs under a data limit of kTreeBoundKb, which every tool it starts inherits (a
// tool's own bound may only lower it): whatever the program under test does, no process of
// the test takes more than that, so a test of a build without bounds fails at that limit
// instead of filling the machine. The child reports its own peak resident size and that of
// the largest tool it ran and reaped (getrusage's RUSAGE_CHILDREN, which counts every
// process the tools themselves waited for). At no moment can the tree be larger than the
// program's peak and the peaks of the tools running at that moment; a batch runs at most two
// at once (its kept-open ExifTool and a command on its own), a preview one after another.

#include "test_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtEndian>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

namespace hostile {

constexpr qint64 kTreeBoundKb = qint64(2560) * 1024;  // 2.5 GB
constexpr int kToolsAtOnce = 2;

// A TIFF of 68 bytes: IFD0 points through its SubIFD tag to a second directory, whose SubIFD
// and interoperability pointers lead back to IFD0, and IFD0's interoperability pointer to
// itself. ExifTool follows the loop until no memory is left.
inline QByteArray loopingTiff()
{
    QByteArray tiff("II*\0", 4);
    auto put32 = [&tiff](quint32 v) {
        char bytes[4];
        qToLittleEndian(v, bytes);
        tiff.append(bytes, 4);
    };
    auto directory = [&](quint32 subIfd, quint32 interop) {
        tiff.append("\x02\x00", 2);
        tiff.append("\x4a\x01\x04\x00", 4);  // SubIFD, LONG
        put32(1);
        put32(subIfd);
        tiff.append("\x05\xa0\x04\x00", 4);  // InteropOffset, LONG
        put32(1);
        put32(interop);
        put32(0);
    };
    put32(8);
    directory(38, 8);
    directory(8, 8);
    return tiff;
}

inline QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(data.size()), chunk.data());
    chunk += type + data;
    QByteArray crc(4, '\0');
    const QByteArray covered = type + data;
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>(covered.constData()), uInt(covered.size()))),
                 crc.data());
    return chunk + crc;
}

// A PNG of one grey pixel, about 1 MB, whose "Raw profile type iptc" zTXt chunk inflates to
// 1 GiB of zeros.
inline QByteArray iptcBombPng()
{
    z_stream z{};
    deflateInit(&z, 9);
    const QByteArray zeros(1 << 24, '\0');
    QByteArray packed;
    char out[1 << 16];
    for (int i = 0; i < 64; ++i) {
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        z.avail_in = uInt(zeros.size());
        const int flush = i == 63 ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef *>(out);
            z.avail_out = sizeof out;
            deflate(&z, flush);
            packed.append(out, int(sizeof out - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    QByteArray header(13, '\0');
    qToBigEndian(quint32(1), header.data());
    qToBigEndian(quint32(1), header.data() + 4);
    header[8] = 8;  // 8-bit grey
    const uchar row[] = {0, 0x80};
    uLongf size = 64;
    QByteArray pixels(int(size), '\0');
    compress(reinterpret_cast<Bytef *>(pixels.data()), &size, row, sizeof row);
    pixels.truncate(int(size));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header)
           + pngChunk("zTXt", QByteArray("Raw profile type iptc\0\0", 23) + packed) + pngChunk("IDAT", pixels)
           + pngChunk("IEND", {});
}

// Peak resident sizes in kB: this process's so far, and the largest of its reaped children's.
inline qint64 ownPeakKb()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
inline qint64 toolsPeakKb()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

// Runs the test `test` in a child process under the data limit above, with the environment
// variable `variable` set to `value`; returns all it printed.
inline QString runWatchedChild(const QString &test, const char *variable, const QString &value)
{
    return testsupport::runTestAgain({.variable = variable, .value = value, .test = test, .inChild = [] {
                                          rlimit limit{};
                                          ::getrlimit(RLIMIT_DATA, &limit);
                                          limit.rlim_cur = rlim_t(kTreeBoundKb) * 1024;
                                          ::setrlimit(RLIMIT_DATA, &limit);
                                      }})
        .output;
}

// The number after "`name`: " on a line of a child's output; -1 when there is none.
inline qint64 reportedNumber(const QString &output, const QString &name)
{
    const QRegularExpression line(QStringLiteral("^%1: (\\d+)$").arg(QRegularExpression::escape(name)),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(output);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// Checks a child's report: its tools ended at `toolBound` (bytes; what a process keeps
// resident beyond its data, its code, is well within 64 MB), and the whole program stayed
// within kTreeBoundKb.
inline void expectWithinBounds(const QString &output, qint64 toolBound)
{
    const qint64 own = reportedNumber(output, QStringLiteral("own peak"));
    const qint64 tools = reportedNumber(output, QStringLiteral("tools peak"));
    ASSERT_GT(own, 0);
    ASSERT_GT(tools, 0);
    EXPECT_LT(tools, (toolBound >> 10) + 64 * 1024);
    EXPECT_LT(own + kToolsAtOnce * tools, kTreeBoundKb);
}

} // namespace hostile
