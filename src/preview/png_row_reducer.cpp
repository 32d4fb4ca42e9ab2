#include "preview/png_row_reducer.h"

#include <QIODevice>
#include <QScopeGuard>
#include <png.h>

#include <csetjmp>
#include <memory>
#include <vector>

namespace {

// Sums the rows that fall on one reduced row, pixel by reduced pixel, in premultiplied
// colour so that transparent pixels lend no colour to their neighbours.
class RowReducer {
public:
    RowReducer(int width, int height, QSize target)
        : m_height(height), m_target(target), m_columnOf(size_t(width)), m_columnCount(size_t(target.width())),
          m_sums(size_t(target.width()) * 4), m_image(target, QImage::Format_ARGB32_Premultiplied)
    {
        for (int x = 0; x < width; ++x) {
            const int column = int(qint64(x) * target.width() / width);
            m_columnOf[size_t(x)] = column;
            ++m_columnCount[size_t(column)];
        }
    }

    bool valid() const { return !m_image.isNull(); }

    // One row of the picture in 8-bit RGBA.
    void add(const png_byte *rgba, int y)
    {
        const int row = int(qint64(y) * m_target.height() / m_height);
        if (row != m_row)
            flush();
        m_row = row;
        ++m_rowsSummed;
        quint64 *sums = m_sums.data();
        for (size_t x = 0; x < m_columnOf.size(); ++x, rgba += 4) {
            quint64 *s = sums + 4 * size_t(m_columnOf[x]);
            const quint32 alpha = rgba[3];
            s[0] += quint32(rgba[0]) * alpha;
            s[1] += quint32(rgba[1]) * alpha;
            s[2] += quint32(rgba[2]) * alpha;
            s[3] += alpha;
        }
    }

    QImage finish()
    {
        flush();
        return m_image;
    }

private:
    void flush()
    {
        if (m_rowsSummed == 0)
            return;
        auto *line = reinterpret_cast<QRgb *>(m_image.scanLine(m_row));
        for (int x = 0; x < m_target.width(); ++x) {
            quint64 *s = m_sums.data() + 4 * size_t(x);
            const quint64 count = quint64(m_columnCount[size_t(x)]) * quint64(m_rowsSummed);
            const auto channel = [&](quint64 sum) { return int((sum + count * 255 / 2) / (count * 255)); };
            line[x] = qRgba(channel(s[0]), channel(s[1]), channel(s[2]), int((s[3] + count / 2) / count));
            s[0] = s[1] = s[2] = s[3] = 0;
        }
        m_rowsSummed = 0;
    }

    int m_height;
    QSize m_target;
    std::vector<int> m_columnOf;    // the reduced column of each column of the picture
    std::vector<int> m_columnCount; // how many columns of the picture each reduced column takes
    std::vector<quint64> m_sums;
    QImage m_image;
    int m_row = 0;
    int m_rowsSummed = 0;
};

// Errors end the decode without a word: the caller says what the picture lacks.
void quietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quietWarning(png_structp, png_const_charp) {}

void readFromDevice(png_structp png, png_bytep data, size_t length)
{
    auto *device = static_cast<QIODevice *>(png_get_io_ptr(png));
    size_t done = 0;
    while (done < length) {
        const qint64 got = device->read(reinterpret_cast<char *>(data) + done, qint64(length - done));
        if (got <= 0)
            png_error(png, "the file ends early");
        done += size_t(got);
    }
}

// The PNG library leaves by a long jump on every error: this frame holds no object that
// needs its destructor at any call into the library; what it makes lives in `decode`.
struct Decode {
    QSize target;
    std::unique_ptr<RowReducer> reducer;
    std::vector<png_byte> row;
};

bool decodeRows(png_structp png, png_infop info, Decode *decode)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        return false;
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (decode->target.width() > int(width) || decode->target.height() > int(height))
        return false;
    // Every colour type and depth becomes 8-bit RGBA.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        return false;
    decode->reducer = std::make_unique<RowReducer>(int(width), int(height), decode->target);
    if (!decode->reducer->valid())
        return false;
    decode->row.resize(size_t(width) * 4);
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, decode->row.data(), nullptr);
        decode->reducer->add(decode->row.data(), int(y));
    }
    return true;
}

} // namespace

QImage readPngReduced(QIODevice &device, QSize target)
{
    if (target.isEmpty() || !device.seek(0))
        return {};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    const auto release = qScopeGuard([&] { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); });
    if (!info)
        return {};
    png_set_read_fn(png, &device, readFromDevice);
    Decode decode;
    decode.target = target;
    if (!decodeRows(png, info, &decode))
        return {};
    return decode.reducer->finish();
}
