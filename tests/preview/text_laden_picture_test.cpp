// Small pictures that carry gigabytes of text: compressed comments in a PNG (zTXt, iTXt,
// XMP), the same bytes under a JPEG name, a JPEG of comment, APP1 and APP2 segments, and a
// TIFF whose private tags all name one block.
// Each is previewed in a child under the data limit of hostile_memory.h: its picture shows,
// and decoding it adds no more than a few megabytes to the program's peak.
#include "child_preview.h"
#include "hostile_memory.h"
#include "picture_bytes.h"

#include "platform/tool_memory.h"
#include "preview/picture_fit.h"
#include "preview/thumbnail_sources.h"
#include "preview/win_drawer.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr char kFolderVariable[] = "TRV_TEXT_LADEN_PICTURE_FOLDER";
const QColor kColour(200, 30, 40);

// What decoding a small picture for the preview may add to the child's resident size.
constexpr qint64 kAddedBoundKb = 16 * 1024;

// A line of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when it cannot be read.
qint64 statusKb(const char *name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression line(QStringLiteral("^%1:\\s*(\\d+) kB").arg(QLatin1String(name)),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// Starts the peak resident size (VmHWM) afresh from the present size.
bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

using picturebytes::encoded;
using picturebytes::jpegSegment;

QByteArray picturePng(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(kColour);
    return encoded(image, "png");
}

// 7.9 MB of text, deflated to about 7.7 KB.
QByteArray packedText()
{
    const QByteArray text(7'900'000, 'x');
    uLongf size = compressBound(uLong(text.size()));
    QByteArray packed(int(size), '\0');
    compress2(reinterpret_cast<Bytef *>(packed.data()), &size, reinterpret_cast<const Bytef *>(text.constData()),
              uLong(text.size()), 9);
    packed.truncate(int(size));
    return packed;
}

// `png` with 60 copies of `chunk` between its header and its pixels.
QByteArray withChunks(const QByteArray &png, const QByteArray &chunk)
{
    constexpr int kAfterHeader = 8 + 25; // the signature and the IHDR chunk
    QByteArray all;
    for (int i = 0; i < 60; ++i)
        all += chunk;
    return png.left(kAfterHeader) + all + png.mid(kAfterHeader);
}

// A JPEG whose 300 comments, 100 APP1 (XMP) and 100 APP2 (ICC profile) segments of 64 KB
// each the decoder would keep, with more comments after its picture data.
QByteArray segmentLadenJpeg()
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(kColour);
    const QByteArray jpeg = encoded(image, "jpeg");
    constexpr int kData = 65533;
    const QByteArray comment = jpegSegment(0xFE, QByteArray(kData, 'c'));
    const QByteArray xmp = jpegSegment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + QByteArray(kData - 29, 'x'));
    const QByteArray profile = jpegSegment(0xE2, QByteArray("ICC_PROFILE\0\1\1", 14) + QByteArray(kData - 14, 'p'));
    QByteArray segments;
    for (int i = 0; i < 100; ++i)
        segments += comment + comment + comment + xmp + profile;
    QByteArray trailing;
    for (int i = 0; i < 100; ++i)
        trailing += comment;
    // After the start marker, and before the end marker.
    return jpeg.left(2) + segments + jpeg.mid(2, jpeg.size() - 4) + trailing + jpeg.right(2);
}

// A 16 x 16 TIFF whose 1,000 private tags each name the same 1 MB block: a decoder that
// reads every tag it does not know keeps a gigabyte.
QByteArray tagLadenTiff()
{
    constexpr int kTags = 1000;
    constexpr quint32 kBlock = 1 << 20;
    constexpr int kEntries = 8 + kTags;
    picturebytes::LittleTiff t(kEntries);
    const quint32 bits = picturebytes::LittleTiff::dataAt(kEntries), pixels = bits + 6, block = pixels + 16 * 16 * 3;
    t.entry(256, 3, 1, 16);
    t.entry(257, 3, 1, 16);
    t.entry(258, 3, 3, bits);
    t.entry(259, 3, 1, 1);
    t.entry(262, 3, 1, 2);
    t.entry(273, 4, 1, pixels);
    t.entry(277, 3, 1, 3);
    t.entry(279, 4, 1, 16 * 16 * 3);
    for (int i = 0; i < kTags; ++i)
        t.entry(40000 + i, 7, kBlock, block);
    t.endDirectory();
    for (int i = 0; i < 3; ++i)
        t.put(8, 2);
    const char rgb[] = {char(kColour.red()), char(kColour.green()), char(kColour.blue())};
    for (int i = 0; i < 16 * 16; ++i)
        t.bytes.append(rgb, 3);
    return t.bytes + QByteArray(kBlock, 't');
}

struct LadenFile {
    QString name;
    QByteArray content;
    QSize size;
};

QList<LadenFile> ladenFiles()
{
    const QByteArray packed = packedText();
    const QByteArray zText = hostile::pngChunk("zTXt", QByteArray("Comment\0\0", 9) + packed);
    const QByteArray iText = hostile::pngChunk("iTXt", QByteArray("Comment\0\1\0en\0\0", 14) + packed);
    const QByteArray xmp = hostile::pngChunk("iTXt", QByteArray("XML:com.adobe.xmp\0\1\0\0\0", 22) + packed);
    const QByteArray small = picturePng(QSize(16, 16));
    return {
        {QStringLiteral("comments.png"), withChunks(small, zText), QSize(16, 16)},
        {QStringLiteral("international.png"), withChunks(small, iText), QSize(16, 16)},
        {QStringLiteral("xmp.png"), withChunks(small, xmp), QSize(16, 16)},
        // Wider than a preview decodes: read row by row.
        {QStringLiteral("wide.png"), withChunks(picturePng(QSize(2000, 2)), zText), QSize(2000, 2)},
        {QStringLiteral("photo.jpg"), withChunks(small, zText), QSize(16, 16)},
        {QStringLiteral("segments.jpg"), segmentLadenJpeg(), QSize(64, 64)},
        {QStringLiteral("tags.tif"), tagLadenTiff(), QSize(16, 16)},
    };
}

// The child: decodes a plain picture for the preview, then each file in the folder,
// reporting how much each decoding added to the resident size at its peak; then previews
// each through the window, reporting what it showed.
TEST(TextLadenPictureChild, PreviewsEachFile)
{
    const QString folder = qEnvironmentVariable(kFolderVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of TextLadenPicture's tests";
    testsupport::TempDir temp;
    const QDir files(folder);
    QStringList names = files.entryList(QDir::Files, QDir::Name);
    names.move(names.indexOf(QStringLiteral("plain.png")), 0);
    ThumbnailTools tools;
    tools.tempFolder = temp.path() + QLatin1Char('/');
    for (const QString &name : names) {
        ASSERT_TRUE(resetPeak());
        const qint64 before = statusKb("VmRSS");
        const Thumbnail thumbnail = stillThumbnail(files.filePath(name), tools, [](const QString &) {});
        // The peak may lag the size read just after its reset by a few pages.
        std::printf("added %s: %lld\n", qPrintable(name), std::max<qint64>(0, statusKb("VmHWM") - before));
        std::printf("decoded %s: %s\n", qPrintable(name), thumbnail.picture.isNull() ? "no" : "yes");
    }
    for (const QString &name : names) {
        if (winDrawer *d = previewAsOnlyFile(files.filePath(name), temp.path())) {
            const QImage shown = d->ImageWell1()->pixmap().toImage();
            std::printf("shown %s: %d %d %s\n", qPrintable(name), shown.width(), shown.height(),
                        qPrintable(shown.isNull() ? QString() : shown.pixelColor(shown.rect().center()).name()));
            std::printf("notice %s: %s\n", qPrintable(name),
                        d->lblpicture()->isVisible() ? qPrintable(d->lblpicture()->text()) : "");
            d->close();
        }
    }
    std::printf("own peak: %lld\ntools peak: %lld\n", hostile::ownPeakKb(), hostile::toolsPeakKb());
    std::fflush(stdout);
}

TEST(TextLadenPicture, DecodingCostsNoMoreThanAFewMegabytesWhateverTextItCarries)
{
    testsupport::TempDir files;
    ASSERT_TRUE(testsupport::writeFile(files.file(QStringLiteral("plain.png")), picturePng(QSize(16, 16))));
    const QList<LadenFile> laden = ladenFiles();
    for (const LadenFile &file : laden)
        ASSERT_TRUE(testsupport::writeFile(files.file(file.name), file.content));
    const QString output = hostile::runWatchedChild(QStringLiteral("TextLadenPictureChild.PreviewsEachFile"),
                                                    kFolderVariable, files.path());
    SCOPED_TRACE(output.toStdString());

    for (const LadenFile &file : laden) {
        SCOPED_TRACE(file.name.toStdString());
        const QStringList shown = reportedValue(output, QStringLiteral("shown ") + file.name).split(QLatin1Char(' '));
        ASSERT_EQ(shown.size(), 3);
        EXPECT_EQ(QSize(shown.at(0).toInt(), shown.at(1).toInt()), fitPicture(file.size, 420, 310).copy);
        const QColor centre(shown.at(2));
        EXPECT_NEAR(centre.red(), kColour.red(), 12) << centre.name().toStdString();
        EXPECT_NEAR(centre.green(), kColour.green(), 12) << centre.name().toStdString();
        EXPECT_NEAR(centre.blue(), kColour.blue(), 12) << centre.name().toStdString();
        EXPECT_EQ(reportedValue(output, QStringLiteral("notice ") + file.name), QString());
        EXPECT_EQ(reportedValue(output, QStringLiteral("decoded ") + file.name), QStringLiteral("yes"));
        const qint64 added = hostile::reportedNumber(output, QStringLiteral("added ") + file.name);
        EXPECT_GE(added, 0);
        EXPECT_LT(added, kAddedBoundKb);
    }
    // ExifTool's listing of them ended within its bound, and the whole program stayed
    // within the data limit.
    hostile::expectWithinBounds(output, kToolMemoryBound);
}

} // namespace
