// A date shift on a JPEG that holds its IPTC many times over: N separate "Photoshop 3.0"
// segments, each with one IPTC caption, a comment segment between each two (20,000 by
// default). Such a file goes to a trial copy, whose copies are all judged. Three figures:
// - plain ExifTool, run once with the arguments the batch sends the file, composed by the
//   batch's own functions;
// - the whole batch over the file;
// - the longest the batch goes without a turn of the event loop (a timer ticks every 10 ms;
//   the longest gap between ticks), which is how long the window would not answer.
// The batch should cost a few times plain ExifTool (it reads the file's IPTC, writes a trial
// copy, reads it back and writes the file: four ExifTool runs), and its longest stall should
// stay well under a second.
//
//   cmake --build build --target iptc_copies && ./build/iptc_copies [copies ...]

#include "event_loop_stall.h"
#include "figures.h"
#include "offscreen_application.h"

#include "app/app.h"
#include "batch/batch_run.h"
#include "batch/first_pass.h"
#include "platform/process_runner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

namespace {

QByteArray bigEndian(quint32 value, int size)
{
    QByteArray bytes;
    for (int i = size - 1; i >= 0; --i)
        bytes += char((value >> (8 * i)) & 0xff);
    return bytes;
}

QByteArray segment(uchar marker, const QByteArray &data)
{
    return QByteArray(1, '\xff') + char(marker) + bigEndian(quint32(data.size() + 2), 2) + data;
}

// One caption in an IPTC resource in a segment of its own.
QByteArray captionSegment(int i)
{
    const QByteArray caption = "Caption " + QByteArray::number(i);
    const QByteArray block = QByteArray("\x1c\x02\x78", 3) + bigEndian(quint32(caption.size()), 2) + caption;
    QByteArray resource = "8BIM" + bigEndian(0x0404, 2) + QByteArray(2, '\0') + bigEndian(quint32(block.size()), 4) + block;
    if (block.size() % 2)
        resource += '\0';
    return segment(0xed, QByteArray("Photoshop 3.0\0", 14) + resource);
}

// A small dated JPEG with `copies` caption segments after its first segment.
bool makeFile(const QString &path, const QString &exiftool, int copies)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    if (!image.save(path, "JPEG")
        || runProgram(exiftool, {"-q", "-q", "-overwrite_original", "-DateTimeOriginal=2020:01:01 10:00:00", "--", path})
               .exitCode != 0)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray jpeg = file.readAll();
    file.close();
    const qsizetype firstEnd = 4 + ((uchar(jpeg.at(4)) << 8) | uchar(jpeg.at(5)));
    QByteArray made = jpeg.left(firstEnd);
    for (int i = 0; i < copies; ++i) {
        if (i > 0)
            made += segment(0xfe, "note");
        made += captionSegment(i);
    }
    made += jpeg.mid(firstEnd);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(made) == made.size();
}

// A shift of every date by one day, as the form's "Fixed time to add or subtract" gives it,
// the IPTC dates with the others ("Set the EXIF Create Dates/Times ...").
BatchJob shiftJob()
{
    BatchJob job;
    job.shift[ShiftDays] = QStringLiteral("1");
    job.createDateTags = true;
    app().isStatic = 1;
    return job;
}

// The arguments pass 1 sends the file, composed by the batch's own functions.
QStringList batchArguments(const QString &path)
{
    BatchJob job = shiftJob();
    BatchState s;
    s.isStatic = app().isStatic;
    prepareJob(job, s);
    s.lastFile = 0;
    s.fileIndex = 0;
    s.mimeType = QMimeDatabase().mimeTypeForFile(path).name().toLower();
    return fileTagRunArguments(job, s, path).value_or(QStringList());
}

} // namespace

int main(int argc, char **argv)
{
    OffscreenApplication application(argc, argv);
    QTemporaryDir work;
    app().pathToExiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    app().pathToTemp = work.path() + QLatin1Char('/');
    app().setDates = {QStringLiteral("0-DateTimeOriginal")};
    if (app().pathToExiftool.isEmpty()) {
        std::fprintf(stderr, "exiftool not found\n");
        return 1;
    }
    QList<int> counts;
    for (int i = 1; i < argc; ++i)
        counts << QString::fromLocal8Bit(argv[i]).toInt();
    if (counts.isEmpty())
        counts << 20000;
    std::printf("load average: %s\n", loadAverage().constData());

    for (const int copies : std::as_const(counts)) {
        const QString original = work.filePath(QStringLiteral("copies %1.jpg").arg(copies));
        if (!makeFile(original, app().pathToExiftool, copies)) {
            std::fprintf(stderr, "could not make the file\n");
            return 1;
        }
        const QString plainPath = work.filePath(QStringLiteral("plain %1.jpg").arg(copies));
        const QString batchPath = work.filePath(QStringLiteral("batch %1.jpg").arg(copies));
        QFile::copy(original, plainPath);
        QFile::copy(original, batchPath);

        const QStringList arguments = batchArguments(plainPath);
        QElapsedTimer timer;
        timer.start();
        const ProcessResult plain = runProgram(app().pathToExiftool, arguments);
        const double plainSeconds = timer.nsecsElapsed() / 1e9;

        QStringList notes;
        BatchServices services;
        services.notify = [&](const QStringList &n) { notes << n.join(QLatin1String(" | ")); };
        services.readExif = [](ExifToolSession &, qint64, const QString &, const ListingSearchOrder &) {
            return QStringList();
        };
        services.showProblems = [&](const QString &text) { notes << text; };
        services.showProgress = [] {};
        services.closeMessage = [] {};
        services.showAfterBatch = [&](const QString &text) { notes << text; };
        services.resetFileList = [] { app().theFiles.clear(); };
        app().theFiles = {batchPath};
        BatchJob job = shiftJob();

        double batchSeconds = 0;
        const qint64 longestGap = longestStall(
            [&] {
                timer.restart();
                runBatch(job, services);
                batchSeconds = timer.nsecsElapsed() / 1e9;
            },
            [] { return true; });

        const auto dateOf = [](const QString &path) {
            return runProgram(app().pathToExiftool, {"-s3", "-DateTimeOriginal", "--", path}).output.trimmed();
        };
        std::printf("copies: %d (file %lld KB)\n", copies, QFileInfo(original).size() / 1024);
        std::printf("arguments: %s\n", qPrintable(arguments.join(QLatin1Char(' '))));
        std::printf("plain ExifTool: %.2f s (exit %d, date %s)\n", plainSeconds, plain.exitCode,
                    qPrintable(dateOf(plainPath)));
        std::printf("batch: %.2f s (date %s), %.1f times plain ExifTool\n", batchSeconds, qPrintable(dateOf(batchPath)),
                    batchSeconds / plainSeconds);
        std::printf("longest stall of the event loop: %lld ms\n", longestGap);
        for (const QString &note : std::as_const(notes))
            std::printf("note: %s\n", qPrintable(QString(note).replace(QLatin1Char('\n'), QLatin1String("\\n"))));
        std::fflush(stdout);
    }
    return 0;
}
