#include "formats/picture_pieces.h"

#include <QByteArray>
#include <QIODevice>
#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

namespace {

const QByteArray kProfileHeader("ICC_PROFILE\0", 12);

// The first 0xFF at or after `from` whose next byte (0 at the file's end) `ends` takes; the
// file's size when there is none. Read in blocks.
qint64 firstFfAt(QIODevice &file, qint64 from, qint64 size, const std::function<bool(int)> &ends)
{
    constexpr qint64 kBlock = 64 * 1024;
    for (qint64 at = from; at < size;) {
        QByteArray block;
        if (file.seek(at))
            block = file.read(kBlock + 1);
        if (block.isEmpty())
            return size;
        // The block's last byte is read only as the one after a 0xFF, unless the file ends.
        const qsizetype scanned = at + block.size() >= size ? block.size() : block.size() - 1;
        const char *bytes = block.constData();
        for (const char *ff = bytes; (ff = static_cast<const char *>(std::memchr(ff, 0xFF, size_t(scanned - (ff - bytes)))));
             ++ff) {
            const qsizetype i = ff - bytes;
            if (ends(i + 1 < block.size() ? quint8(bytes[i + 1]) : 0))
                return at + i;
        }
        at += scanned;
    }
    return size;
}

// Within picture data a 0xFF stands for itself before 0x00, starts a restart marker before
// 0xD0-0xD7, and is filler before another 0xFF; any other marker ends the data.
bool endsPictureData(int next) { return next != 0x00 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7); }

bool standsAlone(int marker) { return marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8); }

class JpegPieces : public PicturePieces {
public:
    void restart() override
    {
        m_at = 0;
        m_ended = m_inPictureData = m_seenApp1 = false;
        m_profileBytes = 0;
    }

    bool next(QIODevice &file, FilePiece &piece) override
    {
        const qint64 size = file.size();
        while (!m_ended && m_at < size) {
            if (m_at == 0)
                return keepUpTo(std::min<qint64>(2, size), piece);
            if (std::exchange(m_inPictureData, false)) {
                const qint64 end = firstFfAt(file, m_at, size, endsPictureData);
                if (end > m_at)
                    return keepUpTo(end, piece);
                continue;
            }
            QByteArray head;
            if (file.seek(m_at))
                head = file.read(4);
            if (head.size() < 2)
                return keepUpTo(size, piece);
            if (quint8(head.at(0)) != 0xFF) // stray bytes, which the decoder passes over to the next 0xFF
                return keepUpTo(firstFfAt(file, m_at, size, [](int) { return true; }), piece);
            const int marker = quint8(head.at(1));
            if (marker == 0xFF) // filler, up to the 0xFF that starts the marker
                return keepUpTo(firstFfAt(file, m_at, size, [](int next) { return next != 0xFF; }), piece);
            if (standsAlone(marker) || marker == 0xD9) {
                m_ended = marker == 0xD9;
                return keepUpTo(m_at + 2, piece);
            }
            if (head.size() < 4)
                return keepUpTo(size, piece);
            const int length = (quint8(head.at(2)) << 8) | quint8(head.at(3));
            if (length < 2)
                return keepUpTo(size, piece);
            const qint64 start = m_at;
            m_at += 2 + length;
            m_inPictureData = marker == 0xDA;
            if (keeps(file, marker, start, length - 2)) {
                piece = {start, std::min<qint64>(2 + length, size - start), {}};
                return true;
            }
        }
        return false;
    }

private:
    bool keepUpTo(qint64 end, FilePiece &piece)
    {
        piece = {m_at, end - m_at, {}};
        m_at = end;
        return true;
    }

    bool keeps(QIODevice &file, int marker, qint64 start, qint64 dataLength)
    {
        if (marker == 0xFE)
            return false;
        if (marker == 0xE1)
            return !std::exchange(m_seenApp1, true);
        if (marker != 0xE2)
            return true;
        QByteArray header;
        if (file.seek(start + 4))
            header = file.read(kProfileHeader.size());
        if (header != kProfileHeader || m_profileBytes + dataLength > kMostJpegProfileBytes)
            return false;
        m_profileBytes += dataLength;
        return true;
    }

    qint64 m_at = 0;
    bool m_ended = false;
    bool m_inPictureData = false;
    bool m_seenApp1 = false;
    qint64 m_profileBytes = 0;
};

} // namespace

std::unique_ptr<PicturePieces> jpegPicturePieces() { return std::make_unique<JpegPieces>(); }
