// The picture decoder: a program of its own, so that a preview's decoding runs under a
// tool's bounds (picture_decoder.h). It reads the file named by its one argument, or, started
// without one, the file named by the one line it then waits for on its standard input, and
// writes its report (picture_report.h) to its standard output.
#include "platform/tool_memory.h"
#include "preview/picture_reader.h"
#include "preview/picture_report.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace {

// Loads the readers that come as plugins of the picture kinds the preview decodes here, as a
// decoder started ahead of need does before it waits: finding them among the image plugins
// and loading their libraries is then over by the time its picture comes. (The other kinds'
// readers are part of the libraries; naming one of them here would have every plugin loaded
// to ask whether it reads the empty data.)
void loadReaders()
{
    for (const char *format : {"jpeg", "tiff", "webp", "gif", "mng", "tga"}) {
        QBuffer nothing;
        nothing.open(QIODevice::ReadOnly);
        QImageReader(&nothing, format).canRead();
    }
}

// A reader's allocation that failed: its library says so (libjpeg's "Insufficient memory",
// libtiff's "Failed to allocate", Qt's "out of memory") and gives up as on damaged data. (The
// reduction's worker threads say theirs too.) Qt's readers fail to allocate a picture
// without a word; the C library's ENOMEM is what is left of that.
std::atomic<bool> readerRanOutOfMemory = false;

void noteMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    for (const char *said : {"out of memory", "insufficient memory", "failed to allocate", "cannot allocate"})
        if (message.contains(QLatin1String(said), Qt::CaseInsensitive))
            readerRanOutOfMemory = true;
}

// Says on the program's error output that the memory ran out, in words the program reads as
// a death at the memory bound, and names the bound this decoder ran under (the program's own
// limits may have lowered it), for the notice. Written from a buffer of its own: nothing is
// left to allocate.
int outOfMemory(int said, const char *words)
{
    char line[128];
    const int length = std::snprintf(line, sizeof line, "%s%s%lld\n", words, kDecoderMemoryBoundWords,
                                     static_cast<long long>(memoryBoundInForce(0)));
    if (length > 0) {
        [[maybe_unused]] const ssize_t written = ::write(said, line, std::min(size_t(length), sizeof line - 1));
    }
    return 3;
}

// The path in the one request line on the standard input; empty when none comes whole.
QString requestedPath()
{
    QByteArray line;
    char piece[512];
    while (!line.endsWith('\n') && line.size() < kMostDecoderRequestBytes) {
        const ssize_t got = ::read(STDIN_FILENO, piece, sizeof piece);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        line.append(piece, got);
    }
    return line.endsWith('\n') ? decodedDecoderRequest(line) : QString();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 2)
        return 2;
    // The readers' own warnings about a file reach nobody (a TIFF's reader prints one line
    // for each tag it does not know): only this program's word of a memory death is said.
    qInstallMessageHandler(noteMessage);
    const int said = ::dup(STDERR_FILENO);
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (said < 0 || nowhere < 0 || ::dup2(nowhere, STDERR_FILENO) < 0)
        return 1;
    int appArgc = 1;
    QCoreApplication application(appArgc, argv);
    QImageReader::setAllocationLimit(kPreviewAllocationLimitMiB);
    QString path;
    if (argc == 2) {
        path = QFile::decodeName(argv[1]);
    } else {
        loadReaders();
        path = requestedPath();
        if (path.isEmpty())
            return 2;
        // Taken: the program waits for this word before it counts on this decoder.
        if (::write(said, "taken\n", 6) != 6)
            return 1;
    }
    try {
        errno = 0;
        const PreviewPicture picture = readPreviewPicture(path);
        if (picture.image.isNull() && picture.tooLargeFormat.isEmpty() && (readerRanOutOfMemory || errno == ENOMEM))
            return outOfMemory(said, "Cannot allocate memory\n");
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly) || !writeDecodedPicture(picture, out) || !out.flush())
            return 1;
        // The report is whole in the file: nothing is left to tear down that anyone waits for
        // (the reduction's worker threads, the libraries, the picture's memory).
        ::_exit(0);
    } catch (const std::bad_alloc &) {
        // As the program's tools say it: the run is then told from a damaged picture.
        return outOfMemory(said, "std::bad_alloc\n");
    }
    return 0;
}
