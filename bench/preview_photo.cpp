// The preview of a camera photo: how long its picture takes (the thumbnail step alone: the
// decoder's start, its decoding and reduction, and the picture handed back), and the whole
// preview as the file list's double click opens it (the tag listing by ExifTool, the picture,
// the window). Median of 9 rounds each, after one round that is not counted.
//
//   cmake --build build --target preview_photo && ./build/preview_photo [width height]
//
// The photo, made in a temporary folder: a JPEG of width x height (by default 6000 x 4000,
// 24 megapixels, as a camera writes them) of quality 92, its content a gradient under noise so
// that it compresses as a photo does.

#include "app/app.h"
#include "app/startup_steps.h"
#include "app/product_page.h"
#include "mainwindow/window1.h"
#include "preview/thumbnail_sources.h"
#include "preview/win_drawer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRounds = 9;

bool makePhoto(const QString &path, QSize size)
{
    QImage photo(size, QImage::Format_RGB32);
    QRandomGenerator noise(7);
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int n = int(noise.bounded(24));
            row[x] = qRgb((x * 255 / size.width() + n) & 255, (y * 255 / size.height() + n) & 255, (96 + n) & 255);
        }
    }
    QImageWriter writer(path, "jpeg");
    writer.setQuality(92);
    return writer.write(photo);
}

qint64 median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void closePreviews()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<winDrawer *>(w))
            w->close();
    QApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // Under the process settings the application starts with (its tools' watcher, the reaping
    // of what they leave).
    prepareProcess();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvelin"));
    setProductPageForTesting(QUrl(QStringLiteral("http://127.0.0.1:9/products/tarvelin/")));
    const QSize size(argc > 2 ? std::atoi(argv[1]) : 6000, argc > 2 ? std::atoi(argv[2]) : 4000);
    QTemporaryDir folder, temp;
    const QString photo = folder.filePath(QStringLiteral("camera photo.jpg"));
    if (!makePhoto(photo, size)) {
        std::fprintf(stderr, "could not make %s\n", qPrintable(photo));
        return 1;
    }

    ThumbnailTools tools;
    tools.tempFolder = temp.path() + QLatin1Char('/');
    std::vector<qint64> pictureMs;
    QSize shown;
    for (int round = 0; round <= kRounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        const Thumbnail thumbnail = stillThumbnail(photo, tools, [](const QString &) {});
        if (round > 0)
            pictureMs.push_back(clock.elapsed());
        shown = thumbnail.picture.size();
    }

    app().pathToExiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    app().pathToffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    app().pathToTemp = temp.path() + QLatin1Char('/');
    Window1::instance();
    app().theFiles = {photo};
    QApplication::processEvents();
    std::vector<qint64> previewMs;
    for (int round = 0; round <= kRounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        Window1::instance()->showPreview(0);
        if (round > 0)
            previewMs.push_back(clock.elapsed());
        closePreviews();
    }
    std::printf("JPEG %d x %d, %lld KB: picture %lld ms (decoded to %d x %d), whole preview %lld ms\n",
                size.width(), size.height(), QFileInfo(photo).size() / 1024, median(pictureMs), shown.width(),
                shown.height(), median(previewMs));
    std::fflush(stdout);
    std::_Exit(0);
}
