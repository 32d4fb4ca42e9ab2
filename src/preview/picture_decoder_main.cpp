// The picture decoder: a program of its own, so that a preview's decoding runs under a
// tool's bounds (picture_decoder.h). It reads the file named by its one argument and writes
// its report (picture_report.h) to its standard output.
#include "preview/picture_reader.h"
#include "preview/picture_report.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>

#include <cstdio>
#include <new>

int main(int argc, char *argv[])
{
    if (argc != 2)
        return 2;
    // The readers' own warnings about a file reach nobody.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    int appArgc = 1;
    QCoreApplication application(appArgc, argv);
    QImageReader::setAllocationLimit(kPreviewAllocationLimitMiB);
    try {
        const PreviewPicture picture = readPreviewPicture(QFile::decodeName(argv[1]));
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly) || !writeDecodedPicture(picture, out) || !out.flush())
            return 1;
    } catch (const std::bad_alloc &) {
        // As the program's tools say it: the run is then told from a damaged picture.
        std::fputs("std::bad_alloc\n", stderr);
        return 3;
    }
    return 0;
}
