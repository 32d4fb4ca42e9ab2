#include "formats/jpeg_outside_iptc.h"

#include "formats/iptc_block.h"
#include "formats/jpeg_segments.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtEndian>
#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kChunk = 1 << 20;
// A segment's marker and length, ahead of its data.
constexpr qint64 kSegmentHead = 4;
constexpr int kApp13 = 0xED, kFirstScan = 0xDA;
// More Photoshop data than IPTC ever takes in a file is not held to be compared.
constexpr qint64 kMostPhotoshopBytes = 16 << 20;

// Each part of the form goes into the digest with its kind and length, so that no two forms
// run together alike.
void addPart(QCryptographicHash &digest, char kind, const QByteArray &bytes)
{
    const quint64 length = qToBigEndian(quint64(bytes.size()));
    digest.addData(QByteArrayView(&kind, 1));
    digest.addData(QByteArrayView(reinterpret_cast<const char *>(&length), sizeof length));
    digest.addData(bytes);
}

// A Photoshop directory without its IPTC: each other resource as signature, id, name and data,
// without the pad bytes; bytes that form no resource stay as they are.
QByteArray photoshopWithoutIptc(const QByteArray &directory)
{
    QByteArray kept;
    const PhotoshopResources found = photoshopResources(directory, [&](const PhotoshopResource &resource) {
        if (!resource.iptc)
            kept += directory.mid(resource.at, resource.nameEnd - resource.at)
                + directory.mid(resource.sizeAt, 4 + resource.size);
    });
    return kept + directory.mid(found.end);
}

// Reads `size` bytes at `offset` whole; false at an error or the file's end.
bool readWhole(int fd, char *buffer, qint64 size, qint64 offset)
{
    for (qint64 done = 0; done < size;) {
        const ssize_t got = ::pread(fd, buffer + done, size_t(size - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

} // namespace

std::optional<QByteArray> jpegDigestOutsideIptc(int fd)
{
    struct stat st {};
    QFile file;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return std::nullopt;
    QCryptographicHash digest(QCryptographicHash::Sha256);
    // The directory of the Photoshop segments read last, until another comes.
    PhotoshopDirectories photoshop(kMostPhotoshopBytes);
    qint64 segmentEnd = 2; // after the start marker
    std::optional<qint64> scan;
    bool readable = true;
    // A directory that holds IPTC alone is as none: ExifTool adds one where the file's IPTC
    // stood elsewhere (inside EXIF) before.
    const auto endPhotoshop = [&] {
        if (!photoshop.end())
            return;
        const QByteArray kept = photoshopWithoutIptc(photoshop.directories.takeLast());
        if (!kept.isEmpty())
            addPart(digest, 'P', kept);
    };
    const JpegWalkEnd end = walkJpegMarkerSegments(file, [&](const JpegMarkerSegment &segment) {
        const qint64 markerAt = segment.dataAt - kSegmentHead;
        // Stray bytes between two segments, without the fill bytes ahead of the marker.
        QByteArray between;
        if (markerAt > segmentEnd) {
            readable = file.seek(segmentEnd);
            between = file.read(markerAt - segmentEnd);
            readable = readable && between.size() == markerAt - segmentEnd && file.seek(segment.dataAt);
            while (between.endsWith('\xFF'))
                between.chop(1);
        }
        segmentEnd = segment.dataAt + segment.length;
        if (segment.marker == kFirstScan) {
            scan = markerAt;
        } else {
            const QByteArray data = file.read(segment.length);
            readable = readable && data.size() == segment.length;
            const bool photoshopSegment = segment.marker == kApp13 && data.startsWith(kPhotoshopHeader);
            if (!photoshopSegment || !between.isEmpty())
                endPhotoshop();
            if (!between.isEmpty())
                addPart(digest, 'B', between);
            if (photoshopSegment)
                return readable && photoshop.add(data.mid(kPhotoshopHeader.size()));
            addPart(digest, 'S', char(segment.marker) + data);
            return readable;
        }
        endPhotoshop();
        if (!between.isEmpty())
            addPart(digest, 'B', between);
        return readable;
    });
    if (end != JpegWalkEnd::PictureData || !scan || !readable)
        return std::nullopt;
    // The picture data, from the first scan's marker to the file's end.
    const qint64 length = qint64(st.st_size) - *scan;
    const std::unique_ptr<char[]> buffer(new char[kChunk]);
    digest.addData(QByteArrayView("D", 1));
    for (qint64 done = 0; done < length;) {
        const qint64 size = qMin(kChunk, length - done);
        if (!readWhole(fd, buffer.get(), size, *scan + done))
            return std::nullopt;
        digest.addData(QByteArrayView(buffer.get(), size));
        done += size;
    }
    return digest.result();
}
