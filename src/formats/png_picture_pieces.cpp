/*
 * Walks a PNG chunk by chunk and yields the signature, then each chunk that keeps accepts, as
 * ranges of the file itself. The walk's state is the offset of the next chunk, whether the walk
 * has ended, and one bit for each picture ancillary type already kept. restart clears all three
 * before the same walk is used again.
 */
#include "formats/picture_pieces.h"

#include <QByteArray>
#include <QIODevice>
#include <QtEndian>
#include <algorithm>
#include <array>

namespace {

constexpr qint64 kSignatureBytes = 8;
// A chunk's length, type and checksum around its data.
constexpr qint64 kChunkFrameBytes = 12;

// The ancillary chunks the decoders read for the picture itself.
constexpr std::array<const char *, 7> kPictureAncillary{"tRNS", "gAMA", "cHRM", "sRGB", "iCCP", "pHYs", "oFFs"};

bool isChunkName(const QByteArray &type)
{
    return std::all_of(type.begin(), type.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

class PngPieces : public PicturePieces {
public:
    void restart() override
    {
        m_at = 0;
        m_ended = false;
        m_seen = 0;
    }

    bool next(QIODevice &file, FilePiece &piece) override
    {
        const qint64 size = file.size();
        while (!m_ended && m_at < size) {
            if (m_at == 0) {
                // The first call keeps the signature without checking it; a file shorter than
                // eight bytes is kept whole.
                m_at = std::min(kSignatureBytes, size);
                piece = {0, m_at, {}};
                return true;
            }
            QByteArray header;
            if (file.seek(m_at))
                header = file.read(8);
            // A chunk header cut off by the end of the file ends the walk, and what is left is
            // kept as it stands.
            if (header.size() < 8)
                return keepTheRest(size, piece);
            // The 32-bit length is unsigned, so whole never goes negative; a 13-byte IHDR spans 25
            // bytes.
            const qint64 whole = kChunkFrameBytes + qFromBigEndian<quint32>(header.constData());
            const QByteArray type = header.mid(4);
            const qint64 start = m_at;
            m_at += whole;
            // IEND is kept as a critical chunk, and any bytes after it are left out.
            if (type == "IEND")
                m_ended = true;
            if (keeps(type)) {
                // A chunk that runs past the end is kept cut at the end, so the decoder meets the
                // same truncation.
                piece = {start, std::min(whole, size - start), {}};
                return true;
            }
        }
        return false;
    }

private:
    bool keepTheRest(qint64 size, FilePiece &piece)
    {
        piece = {m_at, size - m_at, {}};
        m_ended = true;
        return true;
    }

    // Critical chunks (a capital first letter), and the first of each ancillary one that the
    // picture needs; a later one the decoder would pass over.
    bool keeps(const QByteArray &type)
    {
        // A set 0x20 bit in the first letter marks a lower-case, ancillary chunk.
        if (!isChunkName(type) || (type.at(0) & 0x20) == 0)
            return true;
        for (size_t i = 0; i < kPictureAncillary.size(); ++i)
            if (type == kPictureAncillary[i]) {
                // Index i in kPictureAncillary owns bit i; the seven types fit in m_seen.
                const unsigned bit = 1u << i;
                const bool first = (m_seen & bit) == 0;
                m_seen |= bit;
                return first;
            }
        // Text chunks and every other ancillary type are dropped.
        return false;
    }

    qint64 m_at = 0;
    bool m_ended = false;
    unsigned m_seen = 0;
};

} // namespace

std::unique_ptr<PicturePieces> pngPicturePieces() { return std::make_unique<PngPieces>(); }
