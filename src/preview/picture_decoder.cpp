#include "preview/picture_decoder.h"

#include "platform/regular_file.h"
#include "platform/tool_memory.h"
#include "preview/picture_report.h"
#include "preview/raw_tool.h"

#include <QCoreApplication>
#include <QFile>
#include <memory>

namespace {

// What the decoder writes on its error output is only ever looked at for a memory death.
constexpr qint64 kDecoderErrorOutput = 64 * 1024;
// A spare takes its request at once (it has waited for it), and says so: one that has not
// within this time (held stopped, or stuck) is given up, and a decoder is started for the
// picture instead.
constexpr int kSpareTakeMs = 3000;

QString &decoderForTesting()
{
    static QString program;
    return program;
}

// The decoder's large blocks in pages of 2 MB where the system gives them on request: a
// camera photo's decoding touches some 25 MB of fresh memory, and faulting that in by pages
// of 4 KB (6,000 faults, a third as many this way) takes a large share of its time. Whatever
// tunables the environment holds stay.
QString decoderMallocTunables()
{
    constexpr char kHugePages[] = "glibc.malloc.hugetlb=1";
    const QByteArray own = qgetenv("GLIBC_TUNABLES");
    return QStringLiteral("GLIBC_TUNABLES=")
        + QString::fromLocal8Bit(own.isEmpty() ? QByteArray(kHugePages) : own + ':' + kHugePages);
}

// The options of every decoder run; its report goes to `report`.
ProcessOptions decoderOptions(const QString &report)
{
    ProcessOptions options;
    options.memoryBound = kPictureToolMemoryBound;
    options.stdoutFile = report;
    options.outputFileLimit = kMostDecodedPictureBytes;
    options.outputLimit = kDecoderErrorOutput;
    // Killed at once when stopped: the decoder writes nothing that needs finishing.
    options.stopGraceMs = 0;
    options.environment = {decoderMallocTunables()};
    return options;
}

// A decoder started ahead of need, waiting for the path of its one picture: its own start
// (loading its libraries and readers) is then over by the time a preview wants a picture.
// Its report file is held open and its name removed while it waits, so that the private
// folder holds no file of a preview that is not running.
struct SpareDecoder {
    QString program;
    QString tempFolder;
    QString reportName;
    QFile report;
    std::unique_ptr<StartedProgram> run;

    ~SpareDecoder()
    {
        run.reset();
        QFile::remove(reportName);
    }
};

std::unique_ptr<SpareDecoder> &spareDecoder()
{
    static std::unique_ptr<SpareDecoder> spare;
    return spare;
}

void startSpareDecoder(const QString &tempFolder)
{
    // Only the decoder itself waits for its path; a test's stand-in takes it as its argument.
    if (!decoderForTesting().isEmpty())
        return;
    auto spare = std::make_unique<SpareDecoder>();
    spare->program = pictureDecoderProgram();
    spare->tempFolder = tempFolder;
    spare->reportName = temporaryThumbnailPath(tempFolder, QStringLiteral(".picture"));
    spare->run = std::make_unique<StartedProgram>(spare->program, QStringList(), decoderOptions(spare->reportName));
    const bool held = spare->run->processId() != 0 && openRegularFile(spare->report, spare->reportName);
    QFile::remove(spare->reportName);
    if (!held)
        return;
    spareDecoder() = std::move(spare);
    static bool endedAtQuit = false;
    if (!endedAtQuit && QCoreApplication::instance()) {
        // No spare outlives the program.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &endSpareDecoder);
        endedAtQuit = true;
    }
}

// The spare that fits a run of `program` into `tempFolder`, taken; none when it has died,
// was never started, or is another's.
std::unique_ptr<SpareDecoder> takeSpareDecoder(const QString &program, const QString &tempFolder)
{
    std::unique_ptr<SpareDecoder> spare = std::move(spareDecoder());
    if (spare && spare->program == program && spare->tempFolder == tempFolder && spare->run->waiting())
        return spare;
    return {};
}

} // namespace

void prepareSpareDecoder(const QString &tempFolder)
{
    if (!spareDecoder() || spareDecoder()->tempFolder != tempFolder || !spareDecoder()->run->waiting())
        startSpareDecoder(tempFolder);
}

void endSpareDecoder() { spareDecoder().reset(); }

qint64 spareDecoderProcessId()
{
    const std::unique_ptr<SpareDecoder> &spare = spareDecoder();
    return spare && spare->run->waiting() ? spare->run->processId() : 0;
}

void setPictureDecoderForTesting(const QString &program) { decoderForTesting() = program; }

QString pictureDecoderProgram()
{
    if (!decoderForTesting().isEmpty())
        return decoderForTesting();
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kPictureDecoderName);
}

PreviewPicture decodePictureAside(const QString &path, const InteractiveRuns &runs, int timeLimitMs,
                                  const QString &tempFolder)
{
    const QString program = pictureDecoderProgram();
    std::unique_ptr<SpareDecoder> spare = takeSpareDecoder(program, tempFolder);
    QString reportName;
    QFile ownReport;
    ToolRun run;
    if (spare) {
        // The next preview's spare starts while this one decodes.
        run = runs.runStarted(*spare->run, program, encodedDecoderRequest(path), timeLimitMs,
                              [&tempFolder] { startSpareDecoder(tempFolder); }, kSpareTakeMs);
        if (run.notTaken)
            spare.reset();
    }
    if (!spare) {
        reportName = temporaryThumbnailPath(tempFolder, QStringLiteral(".picture"));
        run = runs.run(program, {path}, timeLimitMs, decoderOptions(reportName));
        if (runs.wanted())
            prepareSpareDecoder(tempFolder);
    }
    QFile &report = spare ? spare->report : ownReport;
    PreviewPicture picture;
    std::optional<PreviewPicture> decoded;
    if (run.endedEarly)
        picture.stopped = true;
    else if (run.result.outOfMemory) {
        picture.tooMuchMemory = true;
        // The bound the decoder names; the one it was started under when it names none.
        picture.memoryBound = decoderMemoryBoundOf(run.result.output);
        if (picture.memoryBound == 0)
            picture.memoryBound = memoryBoundInForce(kPictureToolMemoryBound);
    }
    else if (!run.result.started)
        picture.decoderStartError = run.result.output;
    else if (run.result.crashSignal != 0)
        picture.decoderSignal = run.result.crashSignal;
    else if (run.result.exitCode == 0 && (spare ? report.seek(0) : openRegularFile(report, reportName))
             && (decoded = readDecodedPicture(report)))
        picture = *decoded;
    else
        picture.decoderExitCode = run.result.exitCode;
    report.close();
    if (!reportName.isEmpty())
        QFile::remove(reportName);
    return picture;
}
