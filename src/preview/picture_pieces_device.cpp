/*
 * Presents a file as the concatenation of the pieces a PicturePieces walk yields, each either
 * bytes it made itself or a stretch of the file. Opening walks every piece once to sum the size,
 * then restarts the walk. A read maps the device position to the piece holding it through placeAt,
 * which only walks forward and restarts when asked for an earlier place.
 */
#include "preview/picture_pieces_device.h"

#include <algorithm>
#include <cstring>

PicturePiecesDevice::PicturePiecesDevice(QIODevice &file, std::unique_ptr<PicturePieces> pieces)
    : m_file(file), m_pieces(std::move(pieces))
{
}

bool PicturePiecesDevice::open(OpenMode mode)
{
    if (mode & WriteOnly)
        return false;
    m_pieces->restart();
    m_size = 0;
    for (FilePiece piece; m_pieces->next(m_file, piece);)
        m_size += piece.length;
    // The sizing walk leaves the pieces at their end, so reads must start them over.
    m_pieces->restart();
    m_piece = {};
    m_pieceAt = m_at = 0;
    m_walkedOut = false;
    return QIODevice::open(mode | Unbuffered);
}

bool PicturePiecesDevice::seek(qint64 pos)
{
    if (pos < 0 || pos > m_size || !QIODevice::seek(pos))
        return false;
    m_at = pos;
    return true;
}

void PicturePiecesDevice::placeAt(qint64 pos)
{
    if (pos < m_pieceAt) {
        m_pieces->restart();
        m_piece = {};
        m_pieceAt = 0;
        m_walkedOut = false;
    }
    // At the start m_piece is empty (length 0), so position 0 already fetches the first piece.
    while (!m_walkedOut && pos >= m_pieceAt + m_piece.length) {
        m_pieceAt += m_piece.length;
        m_piece = {};
        m_walkedOut = !m_pieces->next(m_file, m_piece);
    }
}

qint64 PicturePiecesDevice::readData(char *data, qint64 maxSize)
{
    qint64 done = 0;
    while (done < maxSize) {
        placeAt(m_at);
        const qint64 offset = m_at - m_pieceAt;
        const qint64 wanted = std::min(maxSize - done, m_piece.length - offset);
        if (wanted <= 0)
            break; // past the last piece
        // A made piece's bytes are in memory; any other is read from the file at its start plus
        // the offset.
        if (!m_piece.made.isEmpty()) {
            std::memcpy(data + done, m_piece.made.constData() + offset, size_t(wanted));
            done += wanted;
            m_at += wanted;
            continue;
        }
        const qint64 from = m_piece.start + offset;
        if (m_file.pos() != from && !m_file.seek(from))
            return done > 0 ? done : -1;
        const qint64 got = m_file.read(data + done, wanted);
        if (got < 0)
            return -1; // a read that was stopped stays stopped
        done += got;
        m_at += got;
        // The file ended before the piece did, so later bytes cannot be read.
        if (got < wanted)
            break;
    }
    return done;
}
