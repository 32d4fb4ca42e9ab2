#include "formats/picture_frames.h"

#include "formats/byte_order.h"

#include <QByteArrayList>
#include <QHash>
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

// The objects an MNG holds at once: each object number keeps the last object made under it
// (object 0 too, until the next) until it is discarded.
class HeldObjects {
public:
    void hold(quint16 id, double pixels)
    {
        m_now += pixels - m_held.value(id);
        m_held.insert(id, pixels);
        m_most = std::max(m_most, m_now);
    }
    double pixelsOf(quint16 id) const { return m_held.value(id); }
    void discard(quint16 id) { m_now -= m_held.take(id); }
    // Every object but object 0.
    void discardAll()
    {
        const double kept = m_held.value(0);
        m_held.clear();
        if (kept > 0)
            m_held.insert(0, kept);
        m_now = kept;
    }
    double most() const { return m_most; }

private:
    QHash<quint16, double> m_held;
    double m_now = 0, m_most = 0;
};

PictureParts mngParts(const Source &file)
{
    Largest objects;
    HeldObjects held;
    quint16 current = 0; // the object number the next object is made under
    // The most an object is magnified across and down; 1 where nothing is magnified.
    quint64 acrossBy = 1, downBy = 1;
    // A JNG's colour stream (JDAT) and alpha stream (JDAA) each go on over the chunks of their
    // type, which may come in turns; a JNG begins both anew, a separator the colour stream.
    JpegFrameScan colour, alpha;
    const qint64 size = file.size;
    auto make = [&](quint64 width, quint64 height) {
        objects.take(width, height);
        held.hold(current, double(width) * double(height));
    };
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
        // The head of the data of a chunk read below (at most 18 bytes), no other's.
        static const QByteArrayList kRead{"IHDR", "JHDR", "BASI", "DEFI", "CLON", "DHDR", "MAGN"};
        const QByteArray data = kRead.contains(type) ? file.bytesAt(dataAt, std::min<qint64>(length, 18)) : QByteArray();
        auto number = [&data](qsizetype from, int bytes) { return bigEndian(data, from, bytes); };
        if ((type == "IHDR" || type == "JHDR" || type == "BASI") && data.size() >= 8) { // width and height first
            make(number(0, 4), number(4, 4));
        } else if (type == "DEFI" && data.size() >= 2) {
            current = quint16(number(0, 2));
        } else if (type == "CLON" && data.size() >= 4) { // the source, then the copy
            held.hold(quint16(number(2, 2)), held.pixelsOf(quint16(number(0, 2))));
        } else if (type == "DISC") {
            if (length == 0)
                held.discardAll();
            // The numbers to discard, which may be many: read as they come.
            for (qint64 i = 0; i + 2 <= length; i += 2) {
                const QByteArray id = file.bytesAt(dataAt + i, 2);
                if (id.size() < 2)
                    break;
                held.discard(quint16(bigEndian(id, 0, 2)));
            }
        } else if (type == "DHDR" && data.size() >= 12) { // object, image type, delta type, block size
            objects.take(number(4, 4), number(8, 4));
        } else if (type == "MAGN") {
            // First and last object, the method across, its factors (middle, then left and
            // right edges across, top and bottom down), the method down; what is left out
            // takes the factor before it.
            auto factor = [&](qsizetype from, quint64 otherwise) {
                return data.size() >= from + 2 ? std::max<quint64>(1, number(from, 2)) : otherwise;
            };
            const int acrossMethod = data.size() > 4 ? quint8(data.at(4)) : 0;
            const int downMethod = data.size() > 17 ? quint8(data.at(17)) : acrossMethod;
            const quint64 middleAcross = factor(5, 1), middleDown = factor(7, middleAcross);
            if (acrossMethod != 0)
                acrossBy = std::max({acrossBy, middleAcross, factor(9, middleAcross), factor(11, middleAcross)});
            if (downMethod != 0)
                downBy = std::max({downBy, middleDown, factor(13, middleDown), factor(15, middleDown)});
        }
    }
    // Any object may be one magnified.
    Largest largest;
    largest.take(objects.width() * acrossBy, objects.height() * downBy);
    const double mostHeld = held.most() * double(acrossBy) * double(downBy);
    return {largest.size(), qint64(std::min(mostHeld, double(std::numeric_limits<qint64>::max() / 2)))};
}

} // namespace

PictureParts picturePartsOf(QIODevice &device, const QByteArray &head)
{
    if (!head.startsWith("\x8AMNG\r\n\x1A\n") && !head.startsWith("\x8BJNG\r\n\x1A\n"))
        return {};
    return mngParts(Source{device, device.size()});
}
