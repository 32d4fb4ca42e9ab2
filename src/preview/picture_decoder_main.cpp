// The picture decoder: a program of its own, so that a preview's decoding runs under a
// tool's bounds (picture_decoder.h). It reads the file named by its one argument and writes
// its report (picture_report.h) to its standard output.
#include "preview/picture_reader.h"
#include "preview/picture_report.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>

#include <fcntl.h>
#include <new>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc != 2)
        return 2;
    // The readers' own warnings about a file reach nobody (a TIFF's reader prints one line
    // for each tag it does not know): only this program's word of a memory death is said.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const int said = ::dup(STDERR_FILENO);
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (said < 0 || nowhere < 0 || ::dup2(nowhere, STDERR_FILENO) < 0)
        return 1;
    int appArgc = 1;
    QCoreApplication application(appArgc, argv);
    QImageReader::setAllocationLimit(kPreviewAllocationLimitMiB);
    try {
        const PreviewPicture picture = readPreviewPicture(QFile::decodeName(argv[1]));
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly) || !writeDecodedPicture(picture, out) || !out.flush())
            return 1;
        // The report is whole in the file: nothing is left to tear down that anyone waits for
        // (the reduction's worker threads, the libraries, the picture's memory).
        ::_exit(0);
    } catch (const std::bad_alloc &) {
        // As the program's tools say it: the run is then told from a damaged picture.
        constexpr char kOutOfMemory[] = "std::bad_alloc\n";
        [[maybe_unused]] const ssize_t written = ::write(said, kOutOfMemory, sizeof kOutOfMemory - 1);
        return 3;
    }
    return 0;
}
