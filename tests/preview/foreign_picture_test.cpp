// Files of kinds the preview does not show, or that would make a decoder take gigabytes, read
// another file or never end: the program itself stays within a few MB of its idle size, its
// window keeps turning, nobody opens a file the previewed one names, and once the preview
// shows its notice, or is closed, no decoder is left running (hostile_memory.h says how the
// child test is watched).
#include "child_preview.h"
#include "formats/picture_part_bytes.h"
#include "hostile_memory.h"
#include "huge_pictures.h"
#include "window_turns.h"

#include "app/app.h"
#include "platform/interactive_run.h"
#include "platform/tool_watch.h"
#include "preview/picture_decoder.h"
#include "preview/win_drawer.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImageWriter>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kFolderVariable[] = "TRV_FOREIGN_PICTURE_FOLDER";

// The files of the child's previews, each with the notice it must show.
const QString kIcon = QStringLiteral("icon 'texts' $(x).ico");
const QString kIconAsJpeg = QStringLiteral("icon named é.jpg");
const QString kGzip = QStringLiteral("drawing.svgz");
const QString kInlinePngs = QStringLiteral("inline pictures.svg");
const QString kFifoImage = QStringLiteral("names a pipe.svg");
const QString kBigTiff = QStringLiteral("big \"tags\".tif");
const QString kFifo = QStringLiteral("pipe");
// Pictures whose one frame or tile lies far beyond their canvas of 100 x 100, each shown or
// named as its reader takes it: a GIF's frame is cut to its screen, a WebP's frame beyond its
// canvas and a TIFF's tile beyond its page are not read.
const QString kFrameGif = QStringLiteral("frame 44000 é.gif");
const QString kFrameWebp = QStringLiteral("frame 'beyond' $(x).webp");
const QString kTileTiff = QStringLiteral("tiles 30000.tif");
const QString kTileBigTiff = QStringLiteral("tiles \"big\".tif");
const QStringList kShapes{kIcon, kIconAsJpeg, kGzip, kInlinePngs, kFifoImage, kBigTiff,
                          kFrameGif, kFrameWebp, kTileTiff, kTileBigTiff};
// Photos whose previews read the thumbnail left beside each (a name that says MNG would go to
// ffmpeg as a video): an MNG of a few MB or less whose one frame or object is far beyond what
// is decoded whole, on a canvas of 100 x 100. A frame of 44000 x 44000 and one of 30000 x 30000,
// an object of 30000 x 30000 with no data, one of 100 x 100 magnified 340 times, 80 objects
// of 3000 x 3000 with no data kept at once, and one frame of 400 pictures of 3000 x 3000
// without a number (its decoder keeps a copy of each).
const QStringList kPhotosWithThumbs{QStringLiteral("harbour é.jpg"), QStringLiteral("quay 'x'.jpg"),
                                    QStringLiteral("pier $(y).jpg"), QStringLiteral("dock \"z\".jpg"),
                                    QStringLiteral("mooring.jpg"), QStringLiteral("slipway 'w'.jpg")};
// A decoder that never ends (and leaves a helper spinning), stopped once at its time limit
// and once by closing its preview.
const QString kStuckDecoder = QStringLiteral("stuck decoder");
const QString kStuckPids = QStringLiteral("stuck pids");
constexpr int kStuckLimitMs = 1000;

QByteArray pngOf(const QImage &image)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return buffer.data();
}

// `bytes` zero bytes deflated, as a zlib stream (`gzip`: as a gzip stream).
QByteArray deflatedZeros(qint64 bytes, bool gzip)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, gzip ? 31 : 15, 9, Z_DEFAULT_STRATEGY);
    const QByteArray zeros(1 << 24, '\0');
    QByteArray packed;
    char out[1 << 16];
    for (qint64 left = bytes; left > 0;) {
        const qint64 piece = qMin<qint64>(left, zeros.size());
        left -= piece;
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        z.avail_in = uInt(piece);
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef *>(out);
            z.avail_out = sizeof out;
            deflate(&z, flush);
            packed.append(out, int(sizeof out - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return packed;
}

// An icon file holding one 16x16 PNG that carries 24 comments of 7.5 MB each (just under
// what the PNG reader inflates), compressed.
QByteArray iconWithTextLadenPng()
{
    QImage pixels(16, 16, QImage::Format_ARGB32);
    pixels.fill(QColor(20, 120, 200));
    QByteArray png = pngOf(pixels);
    const QByteArray comment = hostile::pngChunk("zTXt", QByteArray("Comment\0\0", 9) + deflatedZeros(7'500'000, false));
    png.insert(8 + 25, comment.repeated(24)); // after the signature and the header chunk
    QByteArray icon("\0\0\1\0\1\0", 6);
    QByteArray entry("\x10\x10\0\0\1\0\x20\0", 8);
    char numbers[8];
    qToLittleEndian(quint32(png.size()), numbers);
    qToLittleEndian(quint32(6 + 16), numbers + 4);
    return icon + entry + QByteArray(numbers, 8) + png;
}

// A 64x64 drawing holding ten 3900x3900 pictures inline, each under the readers' pixel bound.
QByteArray drawingWithInlinePictures()
{
    QImage large(3900, 3900, QImage::Format_RGB32);
    large.fill(Qt::darkGreen);
    const QByteArray data = "data:image/png;base64," + pngOf(large).toBase64();
    QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="64" height="64">)";
    for (int i = 0; i < 10; ++i)
        svg += R"(<image x="0" y="0" width="64" height="64" xlink:href=")" + data + R"("/>)";
    return svg + "</svg>";
}

// A drawing whose picture is the file at `path` (an absolute path).
QByteArray drawingNaming(const QString &path)
{
    return R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="64" height="64">)"
           R"(<image x="0" y="0" width="64" height="64" xlink:href=")" + path.toUtf8() + R"(" href=")" + path.toUtf8()
           + R"("/></svg>)";
}

// A BigTIFF of one grey pixel whose 200 private tags each name the same 1 MB block.
QByteArray bigTiffNamingOneBlockOften()
{
    constexpr int kPrivateTags = 200;
    constexpr quint64 kBlock = 1 << 20;
    struct Entry { quint16 tag, type; quint64 count, value; };
    QList<Entry> entries{{256, 3, 1, 1}, {257, 3, 1, 1}, {258, 3, 1, 8}, {259, 3, 1, 1}, {262, 3, 1, 1},
                         {273, 16, 1, 0}, {277, 3, 1, 1}, {278, 3, 1, 1}, {279, 16, 1, 1}};
    const quint64 ifd = 16, ifdSize = 8 + 20 * quint64(entries.size() + kPrivateTags) + 8;
    const quint64 pixel = ifd + ifdSize, block = pixel + 8;
    entries[5].value = pixel;
    for (int i = 0; i < kPrivateTags; ++i)
        entries.append({quint16(60000 + i), 7, kBlock, block});
    QByteArray tiff("II\x2B\0\x08\0\0\0", 8);
    auto put = [&tiff](auto value) {
        char bytes[sizeof value];
        qToLittleEndian(value, bytes);
        tiff.append(bytes, sizeof value);
    };
    put(ifd);
    put(quint64(entries.size()));
    for (const Entry &e : entries) {
        put(e.tag);
        put(e.type);
        put(e.count);
        put(e.value);
    }
    put(quint64(0));
    tiff += QByteArray(8, '\x80') + QByteArray(kBlock, 'x');
    return tiff;
}

// The process's own processor time so far, in ms.
qint64 ownCpuMs()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

// The processes this one started that still run, but the tool watcher.
int runningChildren()
{
    int count = 0;
    DIR *proc = ::opendir("/proc");
    while (const dirent *entry = proc ? ::readdir(proc) : nullptr) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(QLatin1String(entry->d_name)));
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9' || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        const qint64 pid = QByteArray(entry->d_name).toLongLong();
        if (fields.size() > 2 && fields.at(1).toLongLong() == ::getpid() && fields.at(0) != "Z"
            && pid != toolWatchProcessId())
            ++count;
    }
    if (proc)
        ::closedir(proc);
    return count;
}

QString noticeOf(const winDrawer *d)
{
    if (d->lblpicture()->isVisible())
        return d->lblpicture()->text();
    if (d->lblraw()->isVisible())
        return d->lblraw()->text();
    return d->ImageWell1()->isVisible() ? QStringLiteral("(picture)") : QString();
}

// The processor time the program spends within a second once it has settled: a decoder
// left running in it would spend most of it.
qint64 cpuMsOverASecond()
{
    const qint64 before = ownCpuMs();
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
    return ownCpuMs() - before;
}

// The child: previews each file in turn with the longest gap between the event loop's turns
// watched (window_turns.h), reporting each notice, whether anyone reads the pipe, the processor time spent
// once all has settled, and the peaks.
TEST(ForeignPictureChild, PreviewsEachFile)
{
    const QString folder = qEnvironmentVariable(kFolderVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of ForeignPicture's tests";
    const QDir files(folder);
    testsupport::TempDir temp;
    // Once, so that what every preview loads is there before the idle size is taken.
    if (winDrawer *d = previewAsOnlyFile(files.filePath(QStringLiteral("photo.jpg")), temp.path()))
        d->close();
    std::printf("idle peak: %lld\n", hostile::ownPeakKb());

    // The main window's closing between previews, as at the program's end, is left out.
    WindowTurnGaps gaps;
    const auto previewWatched = [&](const QString &path, const QString &rawTool = {}) {
        gaps.pause();
        startForPreviews(temp.path(), rawTool);
        gaps.start();
        return previewListedFile(path);
    };
    for (const QString &name : kShapes) {
        winDrawer *d = previewWatched(files.filePath(name));
        std::printf("notice %s: %s\n", qPrintable(name), d ? qPrintable(noticeOf(d)) : "(no window)");
        if (d)
            d->close();
    }
    const QString libRaw = QStandardPaths::findExecutable(QStringLiteral("simple_dcraw"));
    for (const QString &name : kPhotosWithThumbs) {
        winDrawer *d = previewWatched(files.filePath(name), libRaw);
        std::printf("notice %s: %s\n", qPrintable(name), d ? qPrintable(noticeOf(d)) : "(no window)");
        if (d)
            d->close();
    }
    const int fifo = ::open(QFile::encodeName(files.filePath(kFifo)).constData(), O_WRONLY | O_NONBLOCK);
    std::printf("pipe read: %s\n", fifo >= 0 ? "yes" : errno == ENXIO ? "no" : "unknown");
    if (fifo >= 0)
        ::close(fifo);

    // A decoder that never ends: stopped at its time limit, and by closing its preview.
    const QString stuck = files.filePath(kStuckDecoder);
    setPictureDecoderForTesting(stuck);
    setRunLimitForTesting(stuck, kStuckLimitMs);
    winDrawer *d = previewWatched(files.filePath(QStringLiteral("photo.jpg")));
    std::printf("notice at its limit: %s\n", d ? qPrintable(noticeOf(d)) : "(no window)");
    if (d)
        d->close();
    setRunLimitForTesting(stuck, 0);
    // The test's own removal of what the stand-in wrote is no preview's: on a busy disk it waits
    // for the writes under way, and it is left out of the gaps.
    gaps.pause();
    QFile::remove(files.filePath(kStuckPids));
    // Closed once the decoder runs.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!QFile::exists(files.filePath(kStuckPids)))
            return;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<winDrawer *>(w))
                w->close();
    });
    closer.start(20);
    QElapsedTimer closing;
    closing.start();
    previewWatched(files.filePath(QStringLiteral("photo.jpg")));
    std::printf("closed after: %lld\n", closing.elapsed());
    closer.stop();
    setPictureDecoderForTesting({});
    gaps.pause();

    std::printf("children: %d\n", runningChildren());
    std::printf("settled cpu ms: %lld\n", cpuMsOverASecond());
    std::printf("longest gap: %lld\nlongest gap with waits for a processor: %lld\n", gaps.longestMs(),
                gaps.longestWallMs());
    std::printf("own peak: %lld\ntools peak: %lld\n", hostile::ownPeakKb(), hostile::toolsPeakKb());
    std::fflush(stdout);
}

// The decoder asks only the reader it chose, never one that takes the content for its own: a
// file named as a TGA (a kind that only its name tells) that holds a GIF is not decoded by the
// GIF reader, and no picture comes of it; the same GIF under its own name is shown.
TEST(ForeignPicture, OnlyTheChosenReaderDecodes)
{
    testsupport::TempDir files;
    const QString gif = files.file(QStringLiteral("moving.gif")), asTga = files.file(QStringLiteral("moving.tga"));
    QProcess ffmpeg;
    ffmpeg.start(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                 {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48", "-frames:v", "1", gif});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    ASSERT_TRUE(QFile::copy(gif, asTga));
    EXPECT_EQ(decodePictureAside(gif, InteractiveRuns(), 60000).image.size(), QSize(64, 48));
    const PreviewPicture picture = decodePictureAside(asTga, InteractiveRuns(), 60000);
    EXPECT_TRUE(picture.image.isNull()) << "decoded by the GIF reader";
    EXPECT_FALSE(picture.decoderFailed());
    endSpareDecoder();
}

TEST(ForeignPicture, NeitherTakesTheProgramNorOutlivesItsPreview)
{
    testsupport::TempDir files;
    const QDir folder(files.path());
    ASSERT_TRUE(testsupport::makeJpeg(folder.filePath(QStringLiteral("photo.jpg")), 64, 48));
    const QByteArray icon = iconWithTextLadenPng();
    ASSERT_TRUE(testsupport::writeFile(folder.filePath(kIcon), icon));
    ASSERT_TRUE(testsupport::writeFile(folder.filePath(kIconAsJpeg), icon));
    ASSERT_TRUE(testsupport::writeFile(folder.filePath(kGzip), deflatedZeros(qint64(256) << 20, true)));
    ASSERT_TRUE(testsupport::writeFile(folder.filePath(kInlinePngs), drawingWithInlinePictures()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath(kFifo)).constData(), 0600), 0);
    ASSERT_TRUE(testsupport::writeFile(folder.filePath(kFifoImage), drawingNaming(folder.filePath(kFifo))));
    ASSERT_TRUE(testsupport::writeFile(folder.filePath(kBigTiff), bigTiffNamingOneBlockOften()));
    const QList<pictureparts::PartCase> parts = pictureparts::hugePartFiles();
    auto partNamed = [&parts](const char *start) {
        return std::find_if(parts.begin(), parts.end(), [&](const auto &c) { return QByteArray(c.name).startsWith(start); })->bytes;
    };
    ASSERT_TRUE(testsupport::writeFile(folder.filePath(kFrameGif), partNamed("GIF")));
    ASSERT_TRUE(testsupport::writeFile(folder.filePath(kFrameWebp), partNamed("WebP, an animation")));
    ASSERT_TRUE(testsupport::writeFile(folder.filePath(kTileTiff), partNamed("TIFF")));
    ASSERT_TRUE(testsupport::writeFile(folder.filePath(kTileBigTiff), partNamed("BigTIFF")));
    QStringList thumbs;
    for (const QString &name : kPhotosWithThumbs) {
        ASSERT_TRUE(testsupport::makeJpeg(folder.filePath(name), 64, 48));
        thumbs << folder.filePath(name + QStringLiteral(".thumb.jpg"));
    }
    ASSERT_TRUE(makeHugeFrameMng(thumbs.at(0), QSize(100, 100), QSize(44000, 44000)));
    ASSERT_TRUE(makeHugeFrameMng(thumbs.at(1), QSize(100, 100), QSize(30000, 30000)));
    ASSERT_TRUE(testsupport::writeFile(thumbs.at(2), partNamed("MNG, a solid object")));
    ASSERT_TRUE(makeHugeFrameMng(thumbs.at(3), QSize(100, 100), QSize(100, 100), 340));
    ASSERT_TRUE(testsupport::writeFile(thumbs.at(4), pictureparts::mngOfSolidObjects(80, 3000, true)));
    const QByteArray grey3000 = greyPictureChunks(QSize(3000, 3000));
    ASSERT_FALSE(grey3000.isEmpty());
    ASSERT_TRUE(testsupport::writeFile(thumbs.at(5), pictureparts::kMng + pictureparts::mngHeader(3000, 3000)
                                                         + pictureparts::frameChunk(0) + grey3000.repeated(400)
                                                         + pictureparts::chunk("MEND", {})));
    ASSERT_TRUE(testsupport::writeShellScript(
        folder.filePath(kStuckDecoder),
        QStringLiteral("(while :; do :; done) &\necho $$ $! > '%1'\nwhile :; do :; done\n")
            .arg(folder.filePath(kStuckPids))));

    const QString output =
        hostile::runWatchedChild(QStringLiteral("ForeignPictureChild.PreviewsEachFile"), kFolderVariable, files.path());
    SCOPED_TRACE(output.toStdString());

    const QString notShown = App::ltPictureKindNotShown();
    for (const QString &name : {kIcon, kIconAsJpeg, kGzip, kInlinePngs, kFifoImage})
        EXPECT_EQ(reportedValue(output, QStringLiteral("notice ") + name), notShown) << name.toStdString();
    // A BigTIFF is a picture kind the preview takes: its decoder reads every tag's block, in a
    // process of its own, and the picture shows.
    EXPECT_EQ(reportedValue(output, QStringLiteral("notice ") + kBigTiff), QStringLiteral("(picture)"));
    // A GIF's frame is cut to its screen, and the picture shows; a WebP's frame beyond its
    // canvas, and a TIFF's tile beyond its page, make the file one the reader does not take.
    EXPECT_EQ(reportedValue(output, QStringLiteral("notice ") + kFrameGif), QStringLiteral("(picture)"));
    for (const QString &name : {kFrameWebp, kTileTiff, kTileBigTiff})
        EXPECT_EQ(reportedValue(output, QStringLiteral("notice ") + name), App::ltPictureUnreadable()) << name.toStdString();
    // Each MNG's frame or object is measured before it is decoded, and the photo is shown in
    // place of its thumbnail.
    for (const QString &name : kPhotosWithThumbs)
        EXPECT_EQ(reportedValue(output, QStringLiteral("notice ") + name), QStringLiteral("(picture)")) << name.toStdString();
    EXPECT_EQ(reportedValue(output, QStringLiteral("pipe read")), QStringLiteral("no"));
    EXPECT_EQ(reportedValue(output, QStringLiteral("notice at its limit")), App::ltPictureReadTooLong());

    // No decoder runs on, in the program or beside it, and the program is idle.
    EXPECT_EQ(hostile::reportedNumber(output, QStringLiteral("children")), 0);
    const qint64 settledCpu = hostile::reportedNumber(output, QStringLiteral("settled cpu ms"));
    ASSERT_GE(settledCpu, 0);
    EXPECT_LT(settledCpu, 200);
    // The window was never held up longer than 0.4 s, also while a decoder was stopped, nor
    // while the disk was busy: the program's own hold, without its thread's waits for a
    // processor on a busy machine.
    const qint64 gap = hostile::reportedNumber(output, QStringLiteral("longest gap"));
    std::printf("longest gap %lld ms (with waits for a processor %lld ms)\n", gap,
                hostile::reportedNumber(output, QStringLiteral("longest gap with waits for a processor")));
    ASSERT_GE(gap, 0);
    EXPECT_LT(gap, 400);

    // The program's own peak: under 512 MB, and a few MB beyond its idle size.
    const qint64 idle = hostile::reportedNumber(output, QStringLiteral("idle peak"));
    const qint64 own = hostile::reportedNumber(output, QStringLiteral("own peak"));
    ASSERT_GT(idle, 0);
    EXPECT_LT(own, 512 * 1024);
    EXPECT_LT(own - idle, 16 * 1024);
    hostile::expectWithinBounds(output, kPictureToolMemoryBound);
    // No decoder, nor any other tool, came near its bound: whatever the picture, under 1 GB.
    EXPECT_LT(hostile::reportedNumber(output, QStringLiteral("tools peak")), 1024 * 1024);
}

} // namespace
