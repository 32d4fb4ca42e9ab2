#include "formats/picture_frames.h"

#include "formats/byte_order.h"

#include <QIODevice>
#include <algorithm>
#include <limits>
#include <utility>

namespace {

// The file walked, with its size taken once.
struct Source {
    QIODevice &device;
    qint64 size;

    bool seek(qint64 at) const { return at >= 0 && at < size && device.seek(at); }
    // `count` bytes from `at`; fewer where the file ends.
    QByteArray bytesAt(qint64 at, qint64 count) const { return seek(at) ? device.read(count) : QByteArray(); }
};

// The largest of the sizes taken, by pixels; sizes beyond what a QSize holds are kept whole
// until the end.
class Largest {
public:
    void take(quint64 width, quint64 height)
    {
        const double pixels = double(width) * double(height);
        if (pixels > m_pixels) {
            m_pixels = pixels;
            m_width = width;
            m_height = height;
        }
    }
    quint64 width() const { return m_width; }
    quint64 height() const { return m_height; }
    QSize size() const
    {
        if (m_pixels <= 0)
            return {};
        constexpr quint64 kMost = std::numeric_limits<int>::max();
        return QSize(int(std::min(m_width, kMost)), int(std::min(m_height, kMost)));
    }

private:
    double m_pixels = 0;
    quint64 m_width = 0, m_height = 0;
};

// --- JPEG streams inside a JNG: split over chunks, so read as they come.

// Finds a JPEG stream's frame header in the pieces of the stream fed to it in order, reading
// only marker segments' heads.
class JpegFrameScan {
public:
    bool done() const { return m_done; }
    QSize size() const { return m_size; }

    void feed(const Source &file, qint64 at, qint64 length)
    {
        while (length > 0 && !m_done) {
            if (m_skip > 0) {
                const qint64 passed = std::min(m_skip, length);
                m_skip -= passed;
                at += passed;
                length -= passed;
                continue;
            }
            const qint64 wanted = std::min<qint64>(wantedBytes() - m_pending.size(), length);
            const QByteArray got = file.bytesAt(at, wanted);
            if (got.size() != wanted) {
                m_done = true;
                return;
            }
            m_pending += got;
            at += wanted;
            length -= wanted;
            if (m_pending.size() == wantedBytes())
                take();
        }
    }

private:
    enum class Step { Marker, Length, Frame };

    int wantedBytes() const { return m_step == Step::Frame ? 5 : 2; }

    void take()
    {
        const QByteArray bytes = std::exchange(m_pending, QByteArray());
        switch (m_step) {
        case Step::Marker: {
            const int marker = quint8(bytes.at(1));
            if (quint8(bytes.at(0)) != 0xFF || marker == 0xD9 || marker == 0xDA) {
                m_done = true; // no frame header before the data: the decoder fails there too
            } else if (marker == 0xFF) {
                m_pending = bytes.mid(1); // filler before the marker
            } else if (!(marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))) {
                m_inFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
                m_step = Step::Length;
            }
            break;
        }
        case Step::Length: {
            const qint64 length = qint64(bigEndian(bytes, 0, 2)) - 2;
            m_done = length < (m_inFrame ? 5 : 0);
            m_step = m_inFrame ? Step::Frame : Step::Marker;
            m_skip = m_inFrame ? 0 : length;
            break;
        }
        case Step::Frame: // precision, height, width
            m_size = QSize(int(bigEndian(bytes, 3, 2)), int(bigEndian(bytes, 1, 2)));
            m_done = true;
            break;
        }
    }

    Step m_step = Step::Marker;
    QByteArray m_pending;
    qint64 m_skip = 0;
    bool m_inFrame = false;
    bool m_done = false;
    QSize m_size;
};

// --- MNG and JNG: chunks (length, type, data, checksum), as PNG's.

QSize mngParts(const Source &file)
{
    Largest objects;
    // The most an object is magnified across and down; 1 where nothing is magnified.
    quint64 acrossBy = 1, downBy = 1;
    // A JNG's colour stream (JDAT) and alpha stream (JDAA) each go on over the chunks of their
    // type, which may come in turns; a JNG begins both anew, a separator the colour stream.
    JpegFrameScan colour, alpha;
    const qint64 size = file.size;
    for (qint64 at = 8; at + 8 <= size;) {
        const QByteArray head = file.bytesAt(at, 8);
        if (head.size() < 8)
            break;
        const qint64 length = qint64(bigEndian(head, 0, 4));
        const QByteArray type = head.mid(4);
        const qint64 dataAt = at + 8;
        at = dataAt + length + 4;
        if (type == "JDAT" || type == "JDAA") {
            JpegFrameScan &scan = type == "JDAT" ? colour : alpha;
            if (!scan.done()) {
                scan.feed(file, dataAt, std::min(length, size - dataAt));
                if (scan.done())
                    objects.take(quint64(scan.size().width()), quint64(scan.size().height()));
            }
            continue;
        }
        if (type == "JHDR")
            alpha = JpegFrameScan();
        if (type == "JHDR" || type == "JSEP")
            colour = JpegFrameScan();
        if (type == "MEND")
            break;
        if (type == "IHDR" || type == "JHDR" || type == "BASI") { // width and height first
            const QByteArray sizes = file.bytesAt(dataAt, 8);
            if (sizes.size() == 8 && length >= 8)
                objects.take(bigEndian(sizes, 0, 4), bigEndian(sizes, 4, 4));
        } else if (type == "DHDR" && length >= 12) { // object, image type, delta type, block size
            const QByteArray delta = file.bytesAt(dataAt, 12);
            if (delta.size() == 12)
                objects.take(bigEndian(delta, 4, 4), bigEndian(delta, 8, 4));
        } else if (type == "MAGN") {
            // First and last object, the method across, its factors (middle, then left and
            // right edges across, top and bottom down), the method down; what is left out
            // takes the factor before it.
            const QByteArray magn = file.bytesAt(dataAt, std::min<qint64>(length, 18));
            auto factor = [&](qsizetype from, quint64 otherwise) {
                return magn.size() >= from + 2 ? std::max<quint64>(1, bigEndian(magn, from, 2)) : otherwise;
            };
            const int acrossMethod = magn.size() > 4 ? quint8(magn.at(4)) : 0;
            const int downMethod = magn.size() > 17 ? quint8(magn.at(17)) : acrossMethod;
            const quint64 middleAcross = factor(5, 1), middleDown = factor(7, middleAcross);
            if (acrossMethod != 0)
                acrossBy = std::max({acrossBy, middleAcross, factor(9, middleAcross), factor(11, middleAcross)});
            if (downMethod != 0)
                downBy = std::max({downBy, middleDown, factor(13, middleDown), factor(15, middleDown)});
        }
    }
    // Any object may be the one magnified.
    Largest largest;
    largest.take(objects.width() * acrossBy, objects.height() * downBy);
    return largest.size();
}

} // namespace

QSize largestPicturePartOf(QIODevice &device, const QByteArray &head)
{
    if (!head.startsWith("\x8AMNG\r\n\x1A\n") && !head.startsWith("\x8BJNG\r\n\x1A\n"))
        return {};
    return mngParts(Source{device, device.size()});
}
