/*
 * Walks JPEG marker segments from the start-of-image marker, hands each segment that has a length
 * to the visitor, and seeks past its data.
 */
#include "platform/jpeg_segments.h"

namespace {

// Every stray byte and every segment is a step.
constexpr int kMostSteps = 100000;

// Markers that stand alone, without a length or data.
bool standsAlone(int marker) { return marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7); }

} // namespace

bool walkJpegSegments(QIODevice &device, const std::function<bool(const JpegSegment &)> &visit)
{
    if (!device.seek(0) || device.read(2) != QByteArray("\xFF\xD8", 2))
        return false;
    for (int step = 0; step < kMostSteps; ++step) {
        char byte = 0;
        if (!device.getChar(&byte))
            return true;
        if (quint8(byte) != 0xFF)
            continue;
        // A run of 0xFF fill bytes before a marker byte is skipped.
        do {
            if (!device.getChar(&byte))
                return true;
        } while (quint8(byte) == 0xFF);
        const int marker = quint8(byte);
        if (standsAlone(marker))
            continue;
        if (marker == 0xD9)
            return true;
        const QByteArray lengthBytes = device.read(2);
        if (lengthBytes.size() != 2)
            return true;
        // The big-endian length counts its own two bytes: 0x0010 gives 14 bytes of data.
        const int length = (quint8(lengthBytes.at(0)) << 8) | quint8(lengthBytes.at(1));
        if (length < 2)
            return true;
        const JpegSegment segment{marker, device.pos(), length - 2};
        // The walk stops at the first scan and leaves the device at its data, because
        // entropy-coded bytes follow it, not segments.
        if (!visit(segment) || marker == 0xDA || !device.seek(segment.dataAt + segment.length))
            return true;
    }
    return true;
}
