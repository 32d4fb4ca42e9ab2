#include "formats/jpeg_segments.h"

namespace {

// Markers that stand alone, without a length or data.
bool standsAlone(int marker) { return marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7); }

} // namespace

JpegWalkEnd walkJpegMarkerSegments(QIODevice &device, const std::function<bool(const JpegMarkerSegment &)> &visit)
{
    if (!device.seek(0) || device.read(2) != QByteArray("\xFF\xD8", 2))
        return JpegWalkEnd::NotJpeg;
    for (int step = 0; step < kMostJpegWalkSteps; ++step) {
        char byte = 0;
        if (!device.getChar(&byte))
            return JpegWalkEnd::Cut;
        if (quint8(byte) != 0xFF)
            continue;
        do {
            if (!device.getChar(&byte))
                return JpegWalkEnd::Cut;
        } while (quint8(byte) == 0xFF);
        const int marker = quint8(byte);
        if (standsAlone(marker))
            continue;
        if (marker == 0xD9)
            return JpegWalkEnd::PictureData;
        const QByteArray lengthBytes = device.read(2);
        if (lengthBytes.size() != 2)
            return JpegWalkEnd::Cut;
        const int length = (quint8(lengthBytes.at(0)) << 8) | quint8(lengthBytes.at(1));
        if (length < 2)
            return JpegWalkEnd::Cut;
        const JpegMarkerSegment segment{marker, device.pos(), length - 2};
        if (!visit(segment))
            return JpegWalkEnd::Stopped;
        if (marker == 0xDA)
            return JpegWalkEnd::PictureData;
        // Forward, the walk skips ahead: the device passes over what it holds buffered, where a
        // seek goes to the system for each of what may be tens of thousands of segments.
        const qint64 end = segment.dataAt + segment.length, ahead = end - device.pos();
        if (ahead >= 0 ? device.skip(ahead) != ahead : !device.seek(end))
            return JpegWalkEnd::Cut;
    }
    return JpegWalkEnd::StepBound;
}

bool PhotoshopDirectories::add(const QByteArray &data)
{
    if (m_bytes + data.size() > m_mostBytes)
        return false;
    m_bytes += data.size();
    if (!m_open)
        directories << QByteArray();
    directories.last() += data;
    m_open = true;
    return true;
}
