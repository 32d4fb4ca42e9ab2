#pragma once
// The marker segments of a JPEG stream ahead of its picture data, read from their headers: the
// one walk of the markers that every reader of JPEG structure uses.

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <functional>
#include <utility>

struct JpegMarkerSegment {
    int marker = 0;      // the byte after 0xFF: 0xE1 for APP1, 0xDA for the first scan, ...
    qint64 dataAt = 0;   // where its data begins, after the two length bytes
    qint64 length = 0;   // the bytes of its data
};

// How a walk ended. Only a walk that reached the picture data has seen every segment ahead of
// it: any other end says nothing about the segments it did not reach.
enum class JpegWalkEnd {
    NotJpeg,      // the device does not begin with a JPEG start marker
    PictureData,  // it reached the first scan (0xDA) or the end marker (0xD9)
    Stopped,      // `visit` ended it
    Cut,          // the stream ended, or a segment header was cut short or broken, before the picture data
    StepBound,    // it gave up after kMostJpegWalkSteps steps, before the picture data
};

// Every stray byte between segments and every segment is a step; the walk takes at most this
// many. A JPEG file of any size that its makers wrote takes a few dozen; the bound keeps a file
// made of stray bytes from being read byte by byte to its end, which the walk could otherwise
// do for gigabytes.
inline constexpr int kMostJpegWalkSteps = 100000;

// Walks the marker segments of the JPEG stream in `device` from its start, up to and including
// the first scan (0xDA), or up to the end marker. `visit` gets each segment with the device
// standing at its data; it may read from there, and returns false to end the walk. Bytes
// between segments that are no marker are skipped (each is a step).
JpegWalkEnd walkJpegMarkerSegments(QIODevice &device, const std::function<bool(const JpegMarkerSegment &)> &visit);

// The header of an APP13 segment that holds Photoshop image resources.
inline const QByteArray kPhotoshopHeader("Photoshop 3.0\0", 14);

// The Photoshop directories of a JPEG file as ExifTool reads them: the data of "Photoshop 3.0"
// segments that follow each other is joined into one directory; a segment of another kind
// (and, where the reader sees them, stray bytes between segments) ends it.
class PhotoshopDirectories {
public:
    // `mostBytes`: the most data all directories together may hold.
    explicit PhotoshopDirectories(qint64 mostBytes) : m_mostBytes(mostBytes) {}
    // A Photoshop segment's data after its header, joined to the open directory or opening
    // one; false when it would pass the bound: it is not kept.
    bool add(const QByteArray &data);
    // Ends the open directory; whether one was open.
    bool end() { return std::exchange(m_open, false); }

    QList<QByteArray> directories;

private:
    qint64 m_mostBytes;
    qint64 m_bytes = 0;
    bool m_open = false;
};
