#pragma once
// A picture file as its decoder is handed it: only the pieces the picture needs
// (formats/picture_pieces.h), read from the file as the decoder asks for them. Its size is
// measured once, by a walk when it opens; a seek back walks again from the start, so the
// device holds its place and nothing more, whatever the file holds.

#include "formats/picture_pieces.h"

#include <QIODevice>
#include <memory>

class PicturePiecesDevice : public QIODevice {
public:
    // `file` is open for reading and outlives this device.
    PicturePiecesDevice(QIODevice &file, std::unique_ptr<PicturePieces> pieces);

    bool open(OpenMode mode) override;
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // Walks to the piece that holds `pos` (or past the last one).
    void placeAt(qint64 pos);

    QIODevice &m_file;
    std::unique_ptr<PicturePieces> m_pieces;
    qint64 m_size = 0;
    FilePiece m_piece;     // the piece the walk stands at
    qint64 m_pieceAt = 0;  // where that piece begins in what this device gives
    bool m_walkedOut = false;
    qint64 m_at = 0;       // the place of the next read
};
