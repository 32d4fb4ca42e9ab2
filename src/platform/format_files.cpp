/*
 * Every path-based reader here goes through readOpened: it tells the test watch about the path,
 * opens the file as a regular file only, then hands the open device to the format reader of the
 * same name. When the file cannot be opened, the reader is never called and a value-initialized
 * result comes back instead, such as an empty optional.
 */
#include "platform/format_files.h"

#include "formats/followed_iptc.h"
#include "formats/png_iptc.h"
#include "formats/tiff_iptc.h"
#include "platform/regular_file.h"

#include <QFile>

namespace {

// A function-local static exists on first use, whatever the order of static initialization; while
// it holds an empty function, nothing watches.
std::function<void(const QString &)> &formatFileOpenWatch()
{
    static std::function<void(const QString &)> watch;
    return watch;
}

// What `read` finds in the file at `path`; what a default answer says when it cannot be opened,
// and `whyNot`, when given, the reason.
template <typename Read>
auto readOpened(const QString &path, Read read, QString *whyNot = nullptr)
    -> decltype(read(std::declval<QIODevice &>()))
{
    // The watch hears of each attempt before the open, so a path that then fails to open still
    // counts.
    if (formatFileOpenWatch())
        formatFileOpenWatch()(path);
    QFile file;
    // Returns the value-initialized result type, so the reader never sees an unopened file.
    if (!openRegularFile(file, path, whyNot))
        return {};
    return read(file);
}

} // namespace

void watchFormatFileOpensForTesting(std::function<void(const QString &)> watch)
{
    formatFileOpenWatch() = std::move(watch);
}

FileKind fileKindAt(const QString &path)
{
    return readOpened(path, [](QIODevice &file) { return fileKindOf(file); });
}

bool isJpegFile(const QString &path) { return fileKindAt(path) == FileKind::Jpeg; }

std::optional<JpegSegments> readJpegSegments(const QString &path)
{
    // The lambda's QIODevice argument selects the device overload of the same name, not this path
    // function, so there is no recursion.
    return readOpened(path, [](QIODevice &file) { return readJpegSegments(file); });
}

std::optional<QByteArray> readJpegIptc(const QString &path)
{
    return readOpened(path, [](QIODevice &file) { return readJpegIptc(file); });
}

std::optional<QList<QByteArray>> readTiffIptc(const QString &path)
{
    return readOpened(path, [](QIODevice &file) { return readTiffIptc(file); });
}

std::optional<QList<QByteArray>> readPngIptc(const QString &path)
{
    return readOpened(path, [](QIODevice &file) { return readPngIptc(file); });
}

std::optional<QList<QByteArray>> followedIptcBlocks(const QString &path)
{
    return readOpened(path, [](QIODevice &file) { return followedIptcBlocks(file); });
}

FileMetadataPlaces metadataPlacesAt(const QString &path, QString *whyNotOpened)
{
    // This is the only wrapper that passes on the reason for a failed open.
    return readOpened(path, [](QIODevice &file) { return readMetadataPlaces(file); }, whyNotOpened);
}
