#include "preview/picture_decoder.h"

#include "platform/regular_file.h"
#include "platform/tool_memory.h"
#include "preview/picture_report.h"
#include "preview/raw_tool.h"

#include <QCoreApplication>
#include <QFile>

namespace {

// What the decoder writes on its error output is only ever looked at for a memory death.
constexpr qint64 kDecoderErrorOutput = 64 * 1024;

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

} // namespace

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
    const QString report = temporaryThumbnailPath(tempFolder, QStringLiteral(".picture"));
    ProcessOptions options;
    options.memoryBound = kPictureToolMemoryBound;
    options.stdoutFile = report;
    options.outputFileLimit = kMostDecodedPictureBytes;
    options.outputLimit = kDecoderErrorOutput;
    // Killed at once when stopped: the decoder writes nothing that needs finishing.
    options.stopGraceMs = 0;
    options.environment = {decoderMallocTunables()};
    const ToolRun run = runs.run(pictureDecoderProgram(), {path}, timeLimitMs, options);
    PreviewPicture picture;
    QFile file;
    if (run.endedEarly)
        picture.stopped = true;
    else if (run.result.outOfMemory)
        picture.tooMuchMemory = true;
    else if (run.result.exitCode == 0 && openRegularFile(file, report))
        picture = readDecodedPicture(file).value_or(PreviewPicture());
    file.close();
    QFile::remove(report);
    return picture;
}
