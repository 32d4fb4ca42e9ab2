// The preview of a file whose tag listing is as long as the output limit lets it be: the
// longest the window goes without a turn of its event loop while the list is built, and
// while the search fields filter it. A stand-in ExifTool prints 2,000,000 short lines
// (8 MB); the list takes the first 200,000. A timer ticks every 10 ms in a fresh child
// process, and the longest gap between ticks is the longest stall; it should stay under 2 s.
//
//   cmake --build build --target tag_list_stall && ./build/tag_list_stall [lines]
//
// It runs offscreen; on a display (Xvfb, say) with QT_QPA_PLATFORM=xcb.

#include "child_run.h"
#include "event_loop_stall.h"

#include "app/app.h"
#include "app/product_page.h"
#include "mainwindow/window1.h"
#include "preview/tag_list_view.h"
#include "preview/win_drawer.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// A key typed into `field` as the user types it: pressed, then released.
void typeKey(QLineEdit *field, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(field, &press);
    QApplication::sendEvent(field, &release);
}

int rowsOf(winDrawer *d)
{
    return d->ListBox1()->model()->rowCount();
}

int runChild(int argc, char **argv, const QString &exiftool)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvelin"));
    setProductPageForTesting(QUrl(QStringLiteral("http://127.0.0.1:9/products/tarvelin/")));
    QTemporaryDir temp;
    const QString picture = temp.filePath(QStringLiteral("many tags.jpg"));
    QImage(32, 24, QImage::Format_RGB32).save(picture);
    app().pathToExiftool = exiftool;
    app().pathToTemp = temp.path() + QLatin1Char('/');
    Window1::instance();
    app().theFiles = {picture};
    QApplication::processEvents();

    QElapsedTimer total;
    total.start();
    const qint64 listing = longestStall([] { Window1::instance()->showPreview(0); }, [] { return true; });
    const qint64 took = total.elapsed();
    winDrawer *d = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *drawer = qobject_cast<winDrawer *>(w); drawer && drawer->isVisible())
            d = drawer;
    if (!d) {
        std::printf("no preview window opened\n");
        endChild(1);
    }
    const int listed = rowsOf(d);
    d->sfTag()->setFocus();
    const qint64 byTag = longestStall([d] { typeKey(d->sfTag(), QStringLiteral("b")); },
                                      [d] { return !d->filterPending(); });
    const int tagRows = rowsOf(d);
    const qint64 byContent = longestStall([d] { typeKey(d->sfContent(), QStringLiteral("c")); },
                                          [d] { return !d->filterPending(); });
    const int bothRows = rowsOf(d);
    const qint64 cleared = longestStall(
        [d] {
            d->sfTag()->clear();
            d->sfContent()->clear();
            d->filterTags();
        },
        [] { return true; });
    std::printf("preview %lld ms, %d rows, longest stall %lld ms\n", took, listed, listing);
    std::printf("tag filter \"b\": %d rows, longest stall %lld ms\n", tagRows, byTag);
    std::printf("and content filter \"c\": %d rows, longest stall %lld ms\n", bothRows, byContent);
    std::printf("both cleared: %d rows, longest stall %lld ms\n", rowsOf(d), cleared);
    endChild();
}

} // namespace

int main(int argc, char **argv)
{
    return benchmarkMain(argc, argv, runChild, [&] {
        const long lines = argc > 1 ? std::atol(argv[1]) : 2'000'000;
        QTemporaryDir folder;
        // Lines of four bytes with their line end: a tag and its value ("b:c"), cycling through
        // the letters, and every eighth a group heading ("bcd"), set off in bold italic.
        const QString exiftool = folder.filePath(QStringLiteral("exiftool"));
        QFile script(exiftool);
        if (!script.open(QIODevice::WriteOnly)
            || script.write(QStringLiteral("#!/bin/sh\nexec awk 'BEGIN { for (i = 0; i < %1; i++) "
                                           "printf (i % 8 ? \"%c:%c\\n\" : \"%c%c%c\\n\"), 97 + i % 26, "
                                           "97 + int(i / 26) % 26, 97 + i % 7 }'\n")
                                .arg(lines)
                                .toUtf8())
                   < 0
            || !script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
            std::fprintf(stderr, "could not write the stand-in ExifTool\n");
            return 1;
        }
        script.close();
        std::printf("a listing of %ld lines of 4 bytes\n", lines);
        std::fflush(stdout);
        return runChildOfThisProgram(exiftool);
    });
}
