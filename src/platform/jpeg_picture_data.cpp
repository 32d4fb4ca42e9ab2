/*
 * Finds where a JPEG file's picture data starts by walking its marker segments, and compares the
 * bytes from there to the end in two files. The walk reads through a QFile that leaves the
 * caller's descriptor open, and the comparison then reads with pread at given offsets, so the file
 * position the walk left does not matter.
 */
#include "platform/jpeg_picture_data.h"

#include "platform/jpeg_segments.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Both buffers have this size (1 MiB), so a comparison holds at most 2 MiB however large the files
// are.
constexpr qint64 kChunk = 1 << 20;
// The first scan's marker and length, ahead of its data.
constexpr qint64 kSegmentHead = 4;

// Reads `size` bytes at `offset` whole; false at an error or the file's end.
bool readWhole(int fd, char *buffer, qint64 size, qint64 offset)
{
    for (qint64 done = 0; done < size;) {
        const ssize_t got = ::pread(fd, buffer + done, size_t(size - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        // A return of 0 is the file's end before `size` bytes were read, so a file shorter than
        // expected fails instead of looping.
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

std::optional<qint64> sizeOf(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return qint64(st.st_size);
}

} // namespace

std::optional<qint64> jpegPictureDataStart(int fd)
{
    QFile file;
    if (fd < 0 || !sizeOf(fd) || !file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return std::nullopt;
    std::optional<qint64> scan;
    const JpegWalkEnd end = walkJpegMarkerSegments(file, [&](const JpegMarkerSegment &segment) {
        // dataAt stands after the two marker bytes and the two length bytes, so four bytes back is
        // the 0xFF 0xDA marker itself.
        if (segment.marker == 0xDA)
            scan = segment.dataAt - kSegmentHead;
        return true;
    });
    return end == JpegWalkEnd::PictureData ? scan : std::nullopt;
}

bool sameJpegPictureData(int first, int second)
{
    const std::optional<qint64> firstStart = jpegPictureDataStart(first);
    const std::optional<qint64> secondStart = jpegPictureDataStart(second);
    const std::optional<qint64> firstSize = sizeOf(first);
    const std::optional<qint64> secondSize = sizeOf(second);
    // The tails must have equal lengths first: 10,000 bytes with data at 600 and 9,500 with data
    // at 100 both give 9,400 and go on to the byte comparison.
    if (!firstStart || !secondStart || !firstSize || !secondSize
        || *firstSize - *firstStart != *secondSize - *secondStart)
        return false;
    const qint64 length = *firstSize - *firstStart;
    const std::unique_ptr<char[]> a(new char[kChunk]);
    const std::unique_ptr<char[]> b(new char[kChunk]);
    for (qint64 done = 0; done < length;) {
        const qint64 size = qMin(kChunk, length - done);
        const bool read = readWhole(first, a.get(), size, *firstStart + done)
            && readWhole(second, b.get(), size, *secondStart + done);
        if (!read || std::memcmp(a.get(), b.get(), size_t(size)) != 0)
            return false;
        done += size;
    }
    return true;
}
