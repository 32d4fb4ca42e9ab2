// Throughput of a batch over 200 JPEGs (caption, artist and a date), four ways over copies of
// the same files, taking turns in rounds so that changes in machine load weigh on all alike:
// - a plain loop that starts ExifTool for each file with the arguments the batch sends it,
//   composed by the batch's own functions;
// - the floor: a loop that hands the same arguments to one ExifTool kept running, as the
//   batch's running ExifTool gets them;
// - the Process button's batch;
// - the batch with renaming and the file-date pass on as well.
// The batch should take at most 1.5 times the floor, the one with both passes at most 4 times.
// Then the same batch writing Polish, Russian and Japanese instead of English (artist, caption
// and a keyword, so IPTC takes text beyond Latin-1), on camera JPEGs without IPTC and on ones
// whose IPTC declares UTF-8, the two languages taking turns: at most 1.25 times the English
// batch on each. Files with Latin-1 IPTC are converted first (a run of their own, and a byte
// copy that puts the file back should the tag run fail); where the quick bound proves the
// converted file fits, no trial copies are made: at most 2.5 times the English batch.
// Last, TIFF and raw files (little-endian TIFFs with IPTC that ExifTool wrote, raw files
// without) beside camera JPEGs, each batch against the floor of its own arguments: read from
// their own bytes, they should cost what camera JPEGs cost, at most 1.1 times their ratio.
// Beside each batch's wall time, the program's own CPU time (ExifTool's not counted): what the
// batch costs the program itself, apart from waiting on ExifTool.
//
//   cmake --build build --target batch_throughput && ./build/batch_throughput [files [rounds]]

#include "app/app.h"
#include "app/startup_steps.h"
#include "batch/batch_run.h"
#include "batch/first_pass.h"
#include "mainwindow/job_from_window.h"
#include "mainwindow/window1.h"
#include "platform/exiftool_argfile.h"
#include "platform/name_text.h"
#include "platform/process_runner.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

namespace {

QStringList makeJpegs(const QString &folder, int count)
{
    QDir().mkpath(folder);
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/photo %1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        image.save(path, "JPEG");
        paths << path;
    }
    return paths;
}

// Copies of the camera samples in turn, or pictures of our own where the samples are missing;
// `iptc` is given to ExifTool for each, to give it the IPTC of the case.
QStringList makeCameraJpegs(const QString &folder, int count, const QStringList &iptc)
{
    const QString samples = QStringLiteral(TARVELIN_SOURCE_DIR "/../shared/fixtures/samples/");
    const QStringList cameras{QStringLiteral("Canon.jpg"), QStringLiteral("Nikon.jpg"), QStringLiteral("ExifTool.jpg")};
    QStringList paths = makeJpegs(folder, count);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString camera = samples + cameras.at(i % cameras.size());
        if (QFileInfo::exists(camera) && QFile::remove(paths[i]))
            QFile::copy(camera, paths[i]);
        QFile::setPermissions(paths[i], QFile::ReadOwner | QFile::WriteOwner);
    }
    if (!iptc.isEmpty())
        runProgram(QStandardPaths::findExecutable(QStringLiteral("exiftool")),
                   QStringList{"-q", "-q", "-overwrite_original"} + iptc + QStringList{"--"} + paths);
    return paths;
}

// Little-endian TIFFs whose IPTC ExifTool wrote (as LONGs), taking turns with copies of the
// raw samples (CR2, DNG), which hold none; TIFFs in their place where the samples are missing.
QStringList makeTiffsAndRaws(const QString &folder, int count)
{
    QDir().mkpath(folder);
    const QString samples = QStringLiteral(TARVELIN_SOURCE_DIR "/../shared/fixtures/samples/");
    const QStringList raws{QStringLiteral("CanonRaw.cr2"), QStringLiteral("DNG.dng")};
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QStringList paths, tiffs;
    for (int i = 0; i < count; ++i) {
        const QString raw = samples + raws.at(i / 2 % raws.size());
        const QString name = folder + QStringLiteral("/picture %1.").arg(i, 3, 10, QLatin1Char('0'));
        if (i % 4 >= 2 && QFileInfo::exists(raw)) {
            paths << name + QFileInfo(raw).suffix();
            QFile::copy(raw, paths.last());
            QFile::setPermissions(paths.last(), QFile::ReadOwner | QFile::WriteOwner);
        } else {
            paths << name + QStringLiteral("tif");
            image.save(paths.last(), "TIFF");
            tiffs << paths.last();
        }
    }
    runProgram(QStandardPaths::findExecutable(QStringLiteral("exiftool")),
               QStringList{"-q", "-q", "-overwrite_original", "-City=Koln", "-Keywords=harbour", "--"} + tiffs);
    return paths;
}

QStringList copies(const QStringList &originals, const QString &folder)
{
    QDir().mkpath(folder);
    QStringList paths;
    for (const QString &original : originals) {
        const QString path = folder + QLatin1Char('/') + QFileInfo(original).fileName();
        QFile::copy(original, path);
        paths << path;
    }
    return paths;
}

const QString kCaption = QStringLiteral("Harbour at dawn");
const QString kArtist = QStringLiteral("Jane Doe");
const QString kKeyword = QStringLiteral("harbour");
const QString kCaptionJapanese = QStringLiteral("夜明けの港");
const QString kArtistPolish = QStringLiteral("Łukasz Żak");
const QString kKeywordRussian = QStringLiteral("Москва");

// The arguments pass 1 of the batch sends each file for the form as it stands, composed by
// the batch's own functions (this form's date source has no per-file step). Empty when
// the form has problems.
QList<QStringList> batchArguments(Window1 *window, const QStringList &files)
{
    BatchJob job = readJobFromForm(window);
    job.useDate = app().useDate;
    job.removeData = app().removeData;
    BatchState s;
    s.isStatic = app().isStatic;
    prepareJob(job, s);
    if (!s.problemText.isEmpty())
        return {};
    s.lastFile = files.size() - 1;
    const QMimeDatabase mimeDatabase;
    QList<QStringList> arguments;
    for (s.fileIndex = 0; s.fileIndex <= s.lastFile; ++s.fileIndex) {
        const QString &path = files.at(s.fileIndex);
        s.mimeType = mimeDatabase.mimeTypeForFile(path).name().toLower();
        arguments << fileTagRunArguments(job, s, path).value_or(QStringList());
    }
    return arguments;
}

// One ExifTool kept running, fed each file's arguments and read up to its ready line.
class RunningExifTool {
public:
    explicit RunningExifTool(const QString &program)
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program, {"-stay_open", "True", "-@", "-"});
        m_process.waitForStarted(-1);
    }
    ~RunningExifTool()
    {
        m_process.write("-stay_open\nFalse\n");
        m_process.waitForFinished(-1);
    }
    // Takes the arguments of a one-off run and sends them as the batch's running ExifTool
    // gets them.
    bool run(const QStringList &arguments)
    {
        const std::optional<QStringList> lines = sessionArguments(arguments);
        if (!lines)
            return false;
        const QByteArray id = QByteArray::number(++m_commands);
        QByteArray command;
        for (const QString &line : *lines)
            command += line.toUtf8() + '\n';
        m_process.write(command + "-execute" + id + '\n');
        const QByteArray ready = "{ready" + id + "}\n";
        QByteArray answer;
        while (!answer.endsWith(ready)) {
            if (!m_process.waitForReadyRead(-1))
                return false;
            answer += m_process.readAll();
        }
        return answer == ready;  // -q -q: a run that went well prints nothing
    }

private:
    QProcess m_process;
    int m_commands = 0;
};

struct Way {
    const char *name;
    double seconds = 0;
    int failures = 0;
    QStringList lastFiles;
    double cpuSeconds = 0;
};

// The CPU time this process has used so far, all its threads, none of its children.
double ownCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void printWay(const Way &way, int count)
{
    std::printf("%s: %.2f s (%.1f ms per file", way.name, way.seconds, 1000 * way.seconds / count);
    if (way.failures >= 0)
        std::printf(", %d failed", way.failures);
    if (way.cpuSeconds > 0)
        std::printf(", the program's own CPU %.2f s", way.cpuSeconds);
    std::printf(")\n");
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir work;
    qputenv("XDG_CONFIG_HOME", (work.path() + "/config").toUtf8());
    // Under the process settings the application starts with (its tools' watcher, the reaping
    // of what they leave).
    prepareProcess();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvelin"));
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200;
    const int rounds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 4;

    const QString exiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    if (exiftool.isEmpty()) {
        std::fprintf(stderr, "exiftool not found\n");
        return 1;
    }
    app().pathToExiftool = exiftool;
    app().setDates = {QStringLiteral("0-DateTimeOriginal")};
    app().setNumbers = {QStringLiteral("0-SequenceNumber")};
    app().setDigits = QStringLiteral("0-3");

    Window1 *window = Window1::instance();
    window->EditCaption()->setText(kCaption);
    window->EditArtist()->setEditText(kArtist);
    window->CheckBoxOverwrite()->setChecked(true);
    window->EditYear()->setText("2021");
    window->EditMonth()->setText("7");
    window->EditDay()->setText("4");
    window->EditHour()->setText("5");
    window->EditMinute()->setText("6");
    window->EditSecond()->setText("7");
    app().useDate = 0;
    const auto setPasses = [&](bool passes) {
        window->CheckBoxRename()->setChecked(passes);
        window->EditDocname()->setEditText(passes ? QStringLiteral("%d_%n") : QString());
        window->CheckBoxModifyDateFile()->setChecked(passes);
        app().isStatic = 0;
    };
    double lastBatchCpu = 0;  // the program's own CPU time in the last batch
    const auto runBatch = [&](const QStringList &files, bool passes) {
        setPasses(passes);
        app().theFiles = files;
        window->showFileList();
        QElapsedTimer timer;
        const double cpuBefore = ownCpuSeconds();
        timer.start();
        app().processBatch();
        lastBatchCpu = ownCpuSeconds() - cpuBefore;
        return timer.nsecsElapsed() / 1e9;
    };

    const QStringList originals = makeJpegs(work.path() + QStringLiteral("/originals"), count);
    // The batches report failures per file in their notifications, not here.
    Way plain{"plain loop", 0, 0, {}, 0}, floor{"floor (one running ExifTool)", 0, 0, {}, 0}, batch{"batch", 0, -1, {}, 0},
        batchWithPasses{"batch with renaming and file dates", 0, -1, {}, 0};
    for (int round = 0; round < rounds; ++round) {
        const int first = round * count / rounds, last = (round + 1) * count / rounds;
        const QStringList share = originals.mid(first, last - first);
        const QString folder = work.path() + QStringLiteral("/round%1-").arg(round);

        // The loops send what the batch of this round sends.
        setPasses(false);
        plain.lastFiles = copies(share, folder + "plain");
        floor.lastFiles = copies(share, folder + "floor");
        const QList<QStringList> plainArguments = batchArguments(window, plain.lastFiles);
        const QList<QStringList> floorArguments = batchArguments(window, floor.lastFiles);
        if (plainArguments.size() != share.size() || floorArguments.size() != share.size()) {
            std::fprintf(stderr, "the form has problems\n");
            return 1;
        }
        if (round == 0)
            std::printf("arguments of a file: %s\n", qPrintable(shellQuoted(exiftool, floorArguments.first())));

        QElapsedTimer timer;
        timer.start();
        for (const QStringList &arguments : plainArguments)
            plain.failures += runProgram(exiftool, arguments).exitCode != 0;
        plain.seconds += timer.nsecsElapsed() / 1e9;

        timer.restart();
        {
            RunningExifTool running(exiftool);
            for (const QStringList &arguments : floorArguments)
                floor.failures += !running.run(arguments);
        }
        floor.seconds += timer.nsecsElapsed() / 1e9;

        batch.lastFiles = copies(share, folder + "batch");
        batch.seconds += runBatch(batch.lastFiles, false);
        batch.cpuSeconds += lastBatchCpu;

        batchWithPasses.lastFiles = copies(share, folder + "passes");
        batchWithPasses.seconds += runBatch(batchWithPasses.lastFiles, true);
        batchWithPasses.cpuSeconds += lastBatchCpu;
    }

    std::printf("files: %d\n", count);
    for (const Way *way : {&plain, &floor, &batch, &batchWithPasses})
        printWay(*way, count);
    const double ratio = batch.seconds / floor.seconds, ratioWithPasses = batchWithPasses.seconds / floor.seconds;
    std::printf("batch / floor: %.2f (target <= 1.5)\n", ratio);
    std::printf("batch with renaming and file dates / floor: %.2f (target <= 4)\n", ratioWithPasses);
    std::printf("plain loop / batch: %.1f\n", plain.seconds / batch.seconds);

    // English against other scripts, on the three kinds of IPTC.
    setPasses(false);
    const auto setLanguage = [&](bool english) {
        window->EditCaption()->setText(english ? kCaption : kCaptionJapanese);
        window->EditArtist()->setEditText(english ? kArtist : kArtistPolish);
        window->EditKeyword()->setPlainText(english ? kKeyword : kKeywordRussian);
    };
    struct Kind {
        const char *name;
        QStringList iptc;
        double target;
        double english = 0, other = 0;
        QStringList lastFiles;
    } kinds[] = {
        {"camera JPEGs without IPTC", {}, 1.25, 0, 0, {}},
        {"camera JPEGs with UTF-8 IPTC", {"-CodedCharacterSet=UTF8", "-City=Kraków", "-Keywords=Москва"}, 1.25, 0, 0, {}},
        {"camera JPEGs with Latin-1 IPTC", {"-City=Köln", "-Keywords=Straße"}, 2.5, 0, 0, {}},
    };
    bool scriptsWithinTarget = true;
    for (Kind &kind : kinds) {
        const QString base = work.path() + QStringLiteral("/%1-").arg(&kind - kinds);
        const QStringList cameraOriginals = makeCameraJpegs(base + "originals", count, kind.iptc);
        for (int round = 0; round < rounds; ++round) {
            const int first = round * count / rounds, last = (round + 1) * count / rounds;
            const QStringList share = cameraOriginals.mid(first, last - first);
            // Each round the other language goes first.
            for (int turn = 0; turn < 2; ++turn) {
                const bool english = (round + turn) % 2 == 0;
                setLanguage(english);
                const QStringList files = copies(share, base + QStringLiteral("round%1-%2").arg(round).arg(english));
                (english ? kind.english : kind.other) += runBatch(files, false);
                if (!english)
                    kind.lastFiles = files;
            }
        }
        const double ratio = kind.other / kind.english;
        std::printf("%s: English %.2f s, Polish/Russian/Japanese %.2f s: %.2f (target <= %.2f)\n", kind.name,
                    kind.english, kind.other, ratio, kind.target);
        scriptsWithinTarget = scriptsWithinTarget && ratio <= kind.target;
        const QString keyword = runProgram(exiftool, {"-s3", "-IPTC:Keywords", "--", kind.lastFiles.last()}).output.trimmed();
        if (keyword != kKeywordRussian) {
            std::fprintf(stderr, "the batch did not write the keyword (%s)\n", qPrintable(keyword));
            return 1;
        }
    }
    setLanguage(true);

    // TIFF and raw files beside camera JPEGs, in English, taking turns: each batch against the
    // floor of its own arguments. Their IPTC stands where ExifTool writes it, or they hold
    // none, so they cost what camera JPEGs cost: the same commands, and at most 1.1 times the
    // camera JPEGs' ratio to their floor.
    struct Row {
        const char *name;
        QStringList originals;
        double batch = 0, floor = 0;
        QStringList lastFiles;
        double cpu = 0;
    } rows[] = {
        {"camera JPEGs", makeCameraJpegs(work.path() + "/row-camera", count, {}), 0, 0, {}, 0},
        {"TIFF and raw files", makeTiffsAndRaws(work.path() + "/row-tiff", count), 0, 0, {}, 0},
    };
    for (int round = 0; round < rounds; ++round) {
        const int first = round * count / rounds, last = (round + 1) * count / rounds;
        for (Row &row : rows) {
            const QString folder = work.path() + QStringLiteral("/row%1-round%2-").arg(&row - rows).arg(round);
            const QStringList share = row.originals.mid(first, last - first);
            const QStringList floorFiles = copies(share, folder + "floor");
            const QList<QStringList> floorArguments = batchArguments(window, floorFiles);
            QElapsedTimer timer;
            timer.start();
            {
                RunningExifTool running(exiftool);
                for (const QStringList &arguments : floorArguments)
                    running.run(arguments);
            }
            row.floor += timer.nsecsElapsed() / 1e9;
            row.lastFiles = copies(share, folder + "batch");
            row.batch += runBatch(row.lastFiles, false);
            row.cpu += lastBatchCpu;
        }
    }
    for (const Row &row : rows)
        std::printf("%s: batch %.2f s, floor %.2f s: %.2f; the program's own CPU %.2f s\n", row.name, row.batch,
                    row.floor, row.batch / row.floor, row.cpu);
    const double tiffRatio = (rows[1].batch / rows[1].floor) / (rows[0].batch / rows[0].floor);
    std::printf("TIFF and raw files / camera JPEGs, each to its floor: %.2f (target <= 1.1)\n", tiffRatio);
    for (const Row &row : rows) {
        const QString caption
            = runProgram(exiftool, {"-s3", "-IPTC:Caption-Abstract", "--", row.lastFiles.last()}).output.trimmed();
        if (caption != kCaption) {
            std::fprintf(stderr, "the batch did not write the caption of %s (%s)\n", row.name, qPrintable(caption));
            return 1;
        }
    }

    // The batches did their work: the date is written, and the second one renamed the files.
    const QString written = runProgram(exiftool, {"-s3", "-DateTimeOriginal", "--", batch.lastFiles.last()}).output.trimmed();
    const QString renamed = QFileInfo(batchWithPasses.lastFiles.last()).path() + QStringLiteral("/20210704_")
        + QFileInfo(batchWithPasses.lastFiles.last()).fileName();
    if (written != QLatin1String("2021:07:04 05:06:07") || !QFileInfo::exists(renamed)) {
        std::fprintf(stderr, "the batches did not do their work (%s)\n", qPrintable(written));
        return 1;
    }
    return ratio <= 1.5 && ratioWithPasses <= 4 && scriptsWithinTarget && tiffRatio <= 1.1 ? 0 : 2;
}
