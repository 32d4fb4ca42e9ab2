#pragma once
// The segments of a JPEG stream ahead of its picture data, read from their headers: the one
// walk of the markers that every reader of JPEG structure uses.

#include <QIODevice>
#include <functional>

struct JpegSegment {
    int marker = 0;      // the byte after 0xFF: 0xE1 for APP1, 0xDA for the first scan, ...
    qint64 dataAt = 0;   // where its data begins, after the two length bytes
    qint64 length = 0;   // the bytes of its data
};

// Walks the segments of the JPEG stream in `device` from its start, up to and including the
// first scan (0xDA), or up to the end marker. `visit` gets each segment with the device
// standing at its data; it may read from there, and returns false to end the walk. Bytes
// between segments that are no marker are skipped; a segment header cut short or a length
// below its own two bytes ends the walk, and so does a bound on the number of steps, so a
// broken or hostile file is read no further than its end. False when the device does not
// begin with a JPEG start marker.
bool walkJpegSegments(QIODevice &device, const std::function<bool(const JpegSegment &)> &visit);
