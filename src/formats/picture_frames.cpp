#include "formats/picture_frames.h"

#include "formats/byte_order.h"

#include <QHash>
#include <QIODevice>
#include <QtEndian>
#include <algorithm>
#include <bitset>
#include <limits>
#include <utility>
#include <vector>

namespace {

// The file walked, read ahead in blocks: the chunks' heads and the few bytes read of their data
// come from one block, so a file of many small chunks, or a chunk of many numbers, costs what
// reading the file costs, not a system call for every few bytes.
class Source {
public:
    explicit Source(QIODevice &device) : m_device(device), m_size(device.size()) {}

    qint64 size() const { return m_size; }

    // Up to `count` bytes from `at` (at most a block; fewer where the file ends), valid until the
    // next call.
    QByteArrayView bytesAt(qint64 at, qint64 count)
    {
        if (at < 0 || at >= m_size || count <= 0)
            return {};
        count = std::min({count, kBlock, m_size - at});
        if (at < m_blockAt || at + count > m_blockAt + m_block.size()) {
            m_blockAt = at;
            m_block = m_device.seek(at) ? m_device.read(kBlock) : QByteArray();
        }
        const qint64 there = std::min<qint64>(count, m_blockAt + m_block.size() - at);
        return QByteArrayView(m_block).sliced(at - m_blockAt, there);
    }

    static constexpr qint64 kBlock = 64 * 1024;

private:
    QIODevice &m_device;
    qint64 m_size;
    qint64 m_blockAt = 0;
    QByteArray m_block;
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

    void feed(Source &file, qint64 at, qint64 length)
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
            const QByteArrayView got = file.bytesAt(at, wanted);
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

constexpr int kObjectNumbers = 65536;

// A chunk's type as the four bytes of its name read as one number.
constexpr quint32 chunkType(const char (&name)[5])
{
    return quint32(quint8(name[0])) << 24 | quint32(quint8(name[1])) << 16 | quint32(quint8(name[2])) << 8 | quint8(name[3]);
}

// How far each object number is magnified at most, across and down, by any magnification chunk
// in the file (each names a range of numbers, which holds for every object made under them):
// a tree over the numbers, made at the first such chunk, so that a chunk costs as little
// whatever its range, and its memory is bounded whatever the file holds.
class Magnification {
public:
    struct Factors {
        quint16 across = 1, down = 1;
    };

    void magnify(quint16 first, quint16 last, Factors by)
    {
        if (m_tree.empty())
            m_tree.resize(2 * kObjectNumbers);
        // The nodes that cover the range from first to last, bottom up.
        for (int low = first + kObjectNumbers, high = last + kObjectNumbers + 1; low < high; low /= 2, high /= 2) {
            if (low & 1)
                raise(m_tree[low++], by);
            if (high & 1)
                raise(m_tree[--high], by);
        }
    }
    // Once every chunk is taken: each number's own factors, the most of the nodes above it.
    void settle()
    {
        for (size_t node = 2; node < m_tree.size(); ++node)
            raise(m_tree[node], m_tree[node / 2]);
    }
    Factors of(quint16 id) const { return m_tree.empty() ? Factors() : m_tree[kObjectNumbers + id]; }

private:
    static void raise(Factors &factors, Factors by)
    {
        factors.across = std::max(factors.across, by.across);
        factors.down = std::max(factors.down, by.down);
    }

    std::vector<Factors> m_tree;
};

// What the decoder holds at once as it reads: the last object made under each object number
// (object 0 too, which each picture without a number replaces) until it is discarded, and a
// copy of every picture it has read, each kept whole to play the animation again.
class HeldPixels {
public:
    bool holds(quint16 id) const { return m_held.test(id); }
    double pixelsOf(quint16 id) const { return m_pixels.value(id); }
    // An object of `pixels` made under `id`, and a copy of `copied` pixels kept beside it.
    void make(quint16 id, double pixels, double copied)
    {
        m_held.set(id);
        double &held = m_pixels[id];
        m_objects += pixels - held;
        held = pixels;
        m_copies += copied;
        m_most = std::max(m_most, m_objects + m_copies);
    }
    // A number not held costs a test of one bit, however many a chunk lists.
    void discard(quint16 id)
    {
        if (!holds(id))
            return;
        m_held.reset(id);
        m_objects -= m_pixels.take(id);
    }
    // Every object but object 0: only those held are visited.
    void discardAll()
    {
        const double kept = m_pixels.value(0);
        const bool keptHeld = holds(0);
        for (auto it = m_pixels.cbegin(); it != m_pixels.cend(); ++it)
            m_held.reset(it.key());
        m_pixels.clear();
        m_objects = 0;
        if (keptHeld)
            make(0, kept, 0);
    }
    double most() const { return m_most; }

private:
    std::bitset<kObjectNumbers> m_held;
    QHash<quint16, double> m_pixels;
    double m_objects = 0, m_copies = 0, m_most = 0;
};

// Where the decoder ends the first frame it shows, and so stops reading: at the delay after a
// frame, once a frame whose delay is not zero is followed by a picture it shows (framing modes
// 1 and 3, where each picture shown is a frame) or by the next frame chunk (modes 2 and 4, where
// a frame chunk ends a frame). Only a picture of PNG or JNG chunks whose object is shown counts
// as shown here; what else may show a picture makes no frame, so the measure goes on past where
// the decoder may stop, never ends before it.
class FirstFrame {
public:
    bool ended() const { return m_ended; }

    void pictureShown()
    {
        if (m_shown && (m_mode == 1 || m_mode == 3))
            delay();
        else
            m_delay = m_nextDelay;
        m_shown = true;
    }

    // A frame chunk: the framing mode (0: the default), then an optional name ended by a zero
    // byte, whether the delay changes (1: for the next frame, 2: by default too), three other
    // changes, and the delay when it changes.
    void frameChunk(QByteArrayView data)
    {
        const int mode = data.isEmpty() ? 0 : quint8(data.at(0));
        if (mode > 4)
            return; // no framing mode: the decoder takes no frame of it
        const qsizetype nameEnd = data.indexOf('\0', 1);
        const int changeDelay = nameEnd > 0 && data.size() >= nameEnd + 9 ? quint8(data.at(nameEnd + 1)) : 0;
        const quint32 delay = changeDelay != 0 ? qFromBigEndian<quint32>(data.data() + nameEnd + 5) : 0;
        const int oldMode = m_mode;
        if (oldMode == 2 || oldMode == 4) {
            if (m_framed && mode != 1 && mode != 3)
                this->delay();
            else
                m_delay = m_nextDelay;
        } else if (m_framed && mode == 4) {
            this->delay();
        }
        if (mode != 0)
            m_defaultMode = mode;
        m_mode = m_defaultMode;
        if (changeDelay != 0) {
            m_nextDelay = delay;
            if (oldMode == 2 || oldMode == 4)
                m_delay = m_defaultDelay;
            if (changeDelay == 2)
                m_defaultDelay = delay;
        } else {
            m_nextDelay = m_defaultDelay;
        }
        m_framed = true;
    }

private:
    void delay()
    {
        m_ended = m_ended || m_delay > 0;
        m_delay = m_nextDelay;
    }

    // The framing mode, and the delays (in ticks) after the frame now shown, after the next
    // one, and by default: one tick until a frame chunk says otherwise.
    int m_mode = 1, m_defaultMode = 1;
    quint32 m_delay = 1, m_nextDelay = 1, m_defaultDelay = 1;
    bool m_shown = false, m_framed = false, m_ended = false;
};

// Each chunk of the file in turn (its type, where its data starts, and its length as declared),
// until `take` returns false, the end chunk or the end of the file.
template <typename Take>
void walkChunks(Source &file, Take take)
{
    for (qint64 at = 8; at + 8 <= file.size();) {
        const QByteArrayView head = file.bytesAt(at, 8);
        if (head.size() < 8)
            break;
        const qint64 length = qFromBigEndian<quint32>(head.data());
        const quint32 type = qFromBigEndian<quint32>(head.data() + 4);
        const qint64 dataAt = at + 8;
        at = dataAt + length + 4;
        if (type == chunkType("MEND") || !take(type, dataAt, length))
            break;
    }
}

// The magnification chunk's range of object numbers and factors: first and last object, the
// method across, its factors (middle, then left and right edges across, top and bottom down),
// the method down; what is left out takes the factor before it, and a method of 0 magnifies
// nothing.
void takeMagnification(QByteArrayView data, Magnification &magnification)
{
    auto number = [&data](qsizetype from) { return qFromBigEndian<quint16>(data.data() + from); };
    auto factor = [&](qsizetype from, quint64 otherwise) {
        return data.size() >= from + 2 ? std::max<quint64>(1, number(from)) : otherwise;
    };
    const quint16 first = data.size() >= 2 ? number(0) : 0;
    const quint16 last = data.size() >= 4 ? number(2) : first;
    const int acrossMethod = data.size() > 4 ? quint8(data.at(4)) : 0;
    const int downMethod = data.size() > 17 ? quint8(data.at(17)) : acrossMethod;
    const quint64 middleAcross = factor(5, 1), middleDown = factor(7, middleAcross);
    Magnification::Factors by;
    if (acrossMethod != 0)
        by.across = quint16(std::max({middleAcross, factor(9, middleAcross), factor(11, middleAcross)}));
    if (downMethod != 0)
        by.down = quint16(std::max({middleDown, factor(13, middleDown), factor(15, middleDown)}));
    magnification.magnify(std::min(first, last), std::max(first, last), by);
}

PictureParts mngParts(Source &file)
{
    // Every object is measured with the most its own number is magnified anywhere in the file:
    // those are taken first.
    Magnification magnification;
    walkChunks(file, [&](quint32 type, qint64 dataAt, qint64 length) {
        if (type == chunkType("MAGN"))
            takeMagnification(file.bytesAt(dataAt, std::min<qint64>(length, 18)), magnification);
        return true;
    });
    magnification.settle();

    Largest objects;
    HeldPixels held;
    FirstFrame firstFrame;
    // Each number's last object as made, before it is magnified.
    QHash<quint16, std::pair<quint32, quint32>> made;
    // The object number the next object is made under, and whether it is shown as it is read.
    quint16 current = 0;
    bool shown = true;
    // Within a delta's chunks, which change the object it names (made before), and that number.
    bool inDelta = false;
    quint16 deltaOf = 0;
    // A JNG's colour stream (JDAT) and alpha stream (JDAA) each go on over the chunks of their
    // type, which may come in turns; a JNG begins both anew, a separator the colour stream.
    JpegFrameScan colour, alpha;
    auto hold = [&](quint16 id, quint32 width, quint32 height, Magnification::Factors by, double copied) {
        objects.take(quint64(width) * by.across, quint64(height) * by.down);
        if (!firstFrame.ended())
            held.make(id, double(width) * double(height) * double(by.across) * double(by.down), copied);
    };
    walkChunks(file, [&](quint32 type, qint64 dataAt, qint64 length) {
        if (type == chunkType("JDAT") || type == chunkType("JDAA")) {
            JpegFrameScan &scan = type == chunkType("JDAT") ? colour : alpha;
            if (!scan.done()) {
                scan.feed(file, dataAt, std::min(length, file.size() - dataAt));
                if (scan.done())
                    objects.take(quint64(scan.size().width()), quint64(scan.size().height()));
            }
            return true;
        }
        if (type == chunkType("JHDR"))
            alpha = JpegFrameScan();
        if (type == chunkType("JHDR") || type == chunkType("JSEP"))
            colour = JpegFrameScan();
        if (type == chunkType("DISC")) {
            if (length == 0 && !firstFrame.ended())
                held.discardAll();
            // The numbers to discard, which may be many: read a block at a time.
            for (qint64 done = 0; done + 2 <= length && !firstFrame.ended();) {
                const qint64 wanted = std::min(length - done, Source::kBlock) & ~qint64(1);
                const QByteArrayView ids = file.bytesAt(dataAt + done, wanted);
                if (ids.size() < 2)
                    break;
                for (qsizetype i = 0; i + 2 <= ids.size(); i += 2)
                    held.discard(qFromBigEndian<quint16>(ids.data() + i));
                done += ids.size() & ~qsizetype(1);
            }
            return true;
        }
        // The head of the data of a chunk read below (at most 100 bytes), no other's.
        static constexpr quint32 kRead[] = {chunkType("IHDR"), chunkType("JHDR"), chunkType("BASI"), chunkType("DEFI"),
                                            chunkType("CLON"), chunkType("DHDR"), chunkType("FRAM"), chunkType("IEND")};
        if (std::find(std::begin(kRead), std::end(kRead), type) == std::end(kRead))
            return true;
        const QByteArray data = file.bytesAt(dataAt, std::min<qint64>(length, 100)).toByteArray();
        auto number = [&data](qsizetype from, int bytes) { return bigEndian(data, from, bytes); };
        const bool picture = type == chunkType("IHDR") || type == chunkType("JHDR") || type == chunkType("BASI");
        if (picture && data.size() >= 8) { // width and height first
            const quint32 width = quint32(number(0, 4)), height = quint32(number(4, 4));
            if (inDelta) { // the delta's own picture, which the object it names becomes
                hold(deltaOf, width, height, magnification.of(deltaOf), 0);
                return true;
            }
            made.insert(current, {width, height});
            hold(current, width, height, magnification.of(current), double(width) * double(height));
            // A picture of PNG or JNG chunks is shown as it is read; one of one colour (BASI) is not.
            if (type != chunkType("BASI") && shown && !firstFrame.ended())
                firstFrame.pictureShown();
        } else if (type == chunkType("IEND")) {
            inDelta = false;
        } else if (type == chunkType("DEFI") && data.size() >= 2) { // the number, then whether it is not shown
            current = quint16(number(0, 2));
            shown = data.size() < 3 || data.at(2) == 0;
        } else if (type == chunkType("CLON") && data.size() >= 4) { // the source, then the copy
            const quint16 from = quint16(number(0, 2)), to = quint16(number(2, 2));
            if (held.holds(from)) {
                const Magnification::Factors own = magnification.of(from), its = magnification.of(to);
                const std::pair<quint32, quint32> size = made.value(from);
                made.insert(to, size);
                hold(to, size.first, size.second,
                     {std::max(own.across, its.across), std::max(own.down, its.down)}, 0);
            }
        } else if (type == chunkType("DHDR") && data.size() >= 4) { // object, image type, delta type, block size
            inDelta = true;
            deltaOf = quint16(number(0, 2));
            if (data.size() >= 12)
                objects.take(number(4, 4), number(8, 4));
            // The decoder keeps a copy of object 0 for each delta it reads.
            if (!firstFrame.ended())
                held.make(0, held.pixelsOf(0), held.pixelsOf(0));
        } else if (type == chunkType("FRAM") && !firstFrame.ended()) {
            firstFrame.frameChunk(data);
        }
        return true;
    });
    // At most half of what a qint64 holds, so that the sum with anything of its size still fits.
    constexpr qint64 kMostTold = std::numeric_limits<qint64>::max() / 2;
    return {objects.size(), held.most() >= double(kMostTold) ? kMostTold : qint64(held.most())};
}

} // namespace

PictureParts picturePartsOf(QIODevice &device, const QByteArray &head)
{
    if (!head.startsWith("\x8AMNG\r\n\x1A\n") && !head.startsWith("\x8BJNG\r\n\x1A\n"))
        return {};
    Source file(device);
    return mngParts(file);
}
