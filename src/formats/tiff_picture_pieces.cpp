#include "formats/picture_pieces.h"

#include "formats/byte_order.h"
#include "formats/file_kind.h"

#include <QIODevice>
#include <algorithm>

namespace {

constexpr quint16 kProfileTag = 34675;
constexpr qint64 kEntryBytes = 12;

// The tags the decoder reads to decode the pixels, turn them upright and give their
// density; 512-521 are the old JPEG compression's, 32995-32998 SGI's.
bool tellsThePicture(quint16 tag)
{
    static constexpr quint16 kTags[] = {254, 256, 257, 258, 259, 262, 266, 273, 274, 277, 278, 279, 280, 281, 282,
                                        283, 284, 296, 301, 317, 318, 319, 320, 322, 323, 324, 325, 332, 334, 338,
                                        339, 340, 341, 347, 529, 530, 531, 532};
    return std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags) || (tag >= 512 && tag <= 521)
           || (tag >= 32995 && tag <= 32998);
}

// The bytes of an entry's value: its count times its type's size (0 for a type the format
// does not know, whose value the decoder passes over).
qint64 valueBytes(quint16 type, quint32 count)
{
    static constexpr int kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    return type < std::size(kSizes) ? qint64(kSizes[type]) * count : 0;
}

// `value` in `size` bytes, appended in `order`.
void append(QByteArray &bytes, quint64 value, int size, ByteOrder order)
{
    for (int i = 0; i < size; ++i) {
        const int shift = 8 * (order == ByteOrder::Big ? size - 1 - i : i);
        bytes.append(char((value >> shift) & 0xFF));
    }
}

class TiffPieces : public PicturePieces {
public:
    void restart() override { m_step = 0; }

    bool next(QIODevice &file, FilePiece &piece) override
    {
        const qint64 size = file.size();
        if (m_step == 0 && !madeDirectory(file, size)) {
            m_step = 3;
            piece = {0, size, {}};
            return size > 0;
        }
        switch (m_step++) {
        case 0:
            piece = {0, m_header.size(), m_header};
            return true;
        case 1:
            piece = {8, size - 8, {}};
            return true;
        case 2:
            piece = {0, m_directory.size(), m_directory};
            return true;
        default:
            return false;
        }
    }

private:
    // The header and the copy of the first directory, placed after the file's bytes; false
    // when the first directory cannot be read whole.
    bool madeDirectory(QIODevice &file, qint64 size)
    {
        m_header.clear();
        m_directory.clear();
        QByteArray head;
        if (file.seek(0))
            head = file.read(8);
        const std::optional<ByteOrder> order = tiffByteOrder(head);
        if (!order || head.size() < 8)
            return false;
        const ByteOrder o = *order;
        const qint64 at = qint64(numberAt(head, 4, 4, o));
        // The copy begins on a word boundary after the file's bytes, where a classic TIFF's
        // offset still reaches.
        const qint64 placed = size + (size & 1);
        QByteArray entryCount;
        if (at < 8 || placed > 0xFFFFFFF0LL || !file.seek(at) || (entryCount = file.read(2)).size() != 2)
            return false;
        const qint64 entries = qint64(numberAt(entryCount, 0, 2, o));
        const QByteArray all = file.read(entries * kEntryBytes);
        if (all.size() != entries * kEntryBytes)
            return false;
        QByteArray kept;
        quint16 keptCount = 0;
        for (qint64 i = 0; i < entries; ++i) {
            const qsizetype e = qsizetype(i * kEntryBytes);
            const auto tag = quint16(numberAt(all, e, 2, o));
            const bool profile =
                tag == kProfileTag
                && valueBytes(quint16(numberAt(all, e + 2, 2, o)), quint32(numberAt(all, e + 4, 4, o))) <= kMostTiffProfileBytes;
            if (tellsThePicture(tag) || profile) {
                kept += all.mid(e, kEntryBytes);
                ++keptCount;
            }
        }
        m_header = head.left(4);
        append(m_header, quint64(placed), 4, o);
        m_directory = QByteArray(qsizetype(placed - size), '\0');
        append(m_directory, keptCount, 2, o);
        m_directory += kept;
        append(m_directory, 0, 4, o);
        return true;
    }

    int m_step = 0;
    QByteArray m_header, m_directory;
};

} // namespace

std::unique_ptr<PicturePieces> tiffPicturePieces() { return std::make_unique<TiffPieces>(); }
