// The preview of a huge picture: the longest the window goes without a turn of its event
// loop, and what the preview adds to the program's peak memory. Each picture is previewed
// in a fresh child process; a timer ticks every 10 ms there, and the longest gap between
// ticks is the longest stall. The stall should stay under 2 s and the added peak under
// 64 MB, for a picture shown reduced as for one that ends in a notice.
//
//   cmake --build build --target preview_stall && ./build/preview_stall [width [height]]
//
// Pictures, made in a temporary folder: a grey and an RGB PNG of width x height (by default
// 30000 x 30000, under a few megabytes on disk).

#include "../tests/preview/huge_pictures.cpp"
#include "child_run.h"

#include "app/app.h"
#include "app/product_page.h"
#include "mainwindow/window1.h"
#include "preview/win_drawer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

qint64 peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression line(QStringLiteral("^VmHWM:\\s*(\\d+) kB"), QRegularExpression::MultilineOption);
    return line.match(QString::fromLatin1(status.readAll())).captured(1).toLongLong();
}

int runChild(int argc, char **argv, const QString &picture)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvelin"));
    setProductPageForTesting(QUrl(QStringLiteral("http://127.0.0.1:9/products/tarvelin/")));
    QTemporaryDir temp;
    app().pathToExiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    app().pathToffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    app().pathToTemp = temp.path() + QLatin1Char('/');
    Window1::instance();
    app().theFiles = {picture};
    QApplication::processEvents();

    QElapsedTimer sinceTick, total;
    qint64 longestGap = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
    });
    const qint64 before = peakResidentKb();
    ticker.start(10);
    sinceTick.start();
    total.start();
    Window1::instance()->showPreview(0);
    const qint64 took = total.elapsed();
    longestGap = std::max(longestGap, sinceTick.elapsed());
    const qint64 after = peakResidentKb();

    QString shown = QStringLiteral("nothing");
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<winDrawer *>(w); d && d->isVisible()) {
            const QSize size = d->ImageWell1()->pixmap().size();
            if (d->ImageWell1()->isVisible())
                shown = QStringLiteral("a picture of %1 x %2").arg(size.width()).arg(size.height());
            for (QLabel *notice : {d->lblpicture(), d->lblffmpeg(), d->lblraw()})
                if (notice->isVisible())
                    shown = QStringLiteral("the notice \"%1\"").arg(notice->text());
        }
    std::printf("preview %lld ms, longest stall %lld ms, added to the peak %lld MB; shows %s\n", took,
                longestGap, (after - before) / 1024, qPrintable(shown));
    endChild();
}

} // namespace

int main(int argc, char **argv)
{
    return benchmarkMain(argc, argv, runChild, [&] {
        const int width = argc > 1 ? std::atoi(argv[1]) : 30000;
        const int height = argc > 2 ? std::atoi(argv[2]) : width;
        QTemporaryDir folder;
        for (const bool grey : {true, false}) {
            const QString path = folder.filePath(grey ? QStringLiteral("grey.png") : QStringLiteral("rgb.png"));
            if (!makeHugePng(path, QSize(width, height), QColor(200, 30, 40), grey)) {
                std::fprintf(stderr, "could not make %s\n", qPrintable(path));
                return 1;
            }
            std::printf("%s PNG %d x %d, %lld KB on disk: ", grey ? "grey" : "RGB", width, height,
                        QFileInfo(path).size() / 1024);
            std::fflush(stdout);
            runChildOfThisProgram(path);
            QFile::remove(path);
        }
        return 0;
    });
}
