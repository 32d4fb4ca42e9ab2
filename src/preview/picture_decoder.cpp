#include "preview/picture_decoder.h"

#include "platform/memory_file.h"
#include "platform/tool_memory.h"
#include "preview/picture_report.h"
#include "preview/raw_tool.h"

#include <QCoreApplication>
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
ProcessOptions decoderOptions(const MemoryFile &report)
{
    ProcessOptions options;
    options.memoryBound = kPictureToolMemoryBound;
    options.stdoutFile = report.outputPath();
    options.outputFileLimit = kMostDecodedPictureBytes;
    options.outputLimit = kDecoderErrorOutput;
    // Killed at once when stopped: the decoder writes nothing that needs finishing.
    options.stopGraceMs = 0;
    options.environment = {decoderMallocTunables()};
    return options;
}

// A decoder started ahead of need, waiting for the path of its one picture: its own start
// (loading its libraries and readers) is then over by the time a preview wants a picture.
struct SpareDecoder {
    QString program;
    MemoryFile report;
    std::unique_ptr<StartedProgram> run;
};

std::unique_ptr<SpareDecoder> &spareDecoder()
{
    static std::unique_ptr<SpareDecoder> spare;
    return spare;
}

void startSpareDecoder()
{
    // Only the decoder itself waits for its path; a test's stand-in takes it as its argument.
    if (!decoderForTesting().isEmpty())
        return;
    auto spare = std::make_unique<SpareDecoder>();
    spare->program = pictureDecoderProgram();
    if (!spare->report.isOpen())
        return;
    spare->run = std::make_unique<StartedProgram>(spare->program, QStringList(), decoderOptions(spare->report));
    if (spare->run->processId() == 0)
        return;
    spareDecoder() = std::move(spare);
    static bool endedAtQuit = false;
    if (!endedAtQuit && QCoreApplication::instance()) {
        // No spare outlives the program.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &endSpareDecoder);
        endedAtQuit = true;
    }
}

// The spare that fits a run of `program`, taken; none when it has died, was never started,
// or is another's.
std::unique_ptr<SpareDecoder> takeSpareDecoder(const QString &program)
{
    std::unique_ptr<SpareDecoder> spare = std::move(spareDecoder());
    if (spare && spare->program == program && spare->run->waiting())
        return spare;
    return {};
}

} // namespace

void prepareSpareDecoder()
{
    if (!spareDecoder() || !spareDecoder()->run->waiting())
        startSpareDecoder();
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

PreviewPicture decodePictureAside(const QString &path, const InteractiveRuns &runs, int timeLimitMs)
{
    const QString program = pictureDecoderProgram();
    std::unique_ptr<SpareDecoder> spare = takeSpareDecoder(program);
    std::unique_ptr<MemoryFile> ownReport;
    ToolRun run;
    if (spare) {
        // The next preview's spare starts while this one decodes.
        run = runs.runStarted(*spare->run, program, encodedDecoderRequest(path), timeLimitMs, &startSpareDecoder,
                              kSpareTakeMs);
        if (run.notTaken)
            spare.reset();
    }
    PreviewPicture picture;
    if (!spare) {
        ownReport = std::make_unique<MemoryFile>();
        if (!ownReport->isOpen()) {
            picture.decoderStartError = ownReport->errorString();
            return picture;
        }
        run = runs.run(program, {path}, timeLimitMs, decoderOptions(*ownReport));
        if (runs.wanted())
            prepareSpareDecoder();
    }
    MemoryFile &report = spare ? spare->report : *ownReport;
    std::optional<PreviewPicture> decoded;
    QFile *reportFile = nullptr;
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
    else if (run.result.exitCode == 0 && (reportFile = report.rewound()) && (decoded = readDecodedPicture(*reportFile)))
        picture = *decoded;
    else
        picture.decoderExitCode = run.result.exitCode;
    return picture;
}
