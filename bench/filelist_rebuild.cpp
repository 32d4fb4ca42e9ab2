// How long a folder drop of many files takes to reach the file list: the folder is read,
// its accepted children appended, and the list sorted, cleared of duplicates and rebuilt.
// Run: cmake --build build --target filelist_rebuild && ./build/filelist_rebuild [count]
// It checks 100,000 files (must stay under 2 s) and twice as many (must stay under three
// times as long).
#include "app/app.h"
#include "mainwindow/window1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>

namespace {

// A folder of `count` empty files in a scrambled order, a few of another type among them.
QString makeFolder(const QTemporaryDir &root, int count)
{
    const QString folder = root.filePath(QStringLiteral("drop %1").arg(count));
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        const int n = static_cast<int>((static_cast<long long>(i) * 7919) % count);
        const QString name = (n % 3 ? QStringLiteral("IMG_%1.jpg") : QStringLiteral("clip %1.MP4")).arg(n, 6, 10, QLatin1Char('0'));
        QFile(folder + QLatin1Char('/') + name).open(QIODevice::WriteOnly);
    }
    QFile(folder + QStringLiteral("/notes.txt")).open(QIODevice::WriteOnly);
    return folder;
}

// Seconds for one drop of the folder on an empty list, the best of three.
double timeDrop(Window1 *window, const QString &folder, int expected)
{
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        app().theFiles.clear();
        window->showFileList();
        QElapsedTimer timer;
        timer.start();
        window->Event_DropObject({QUrl::fromLocalFile(folder)});
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        if (app().theFiles.size() != expected || window->FileList()->count() != expected) {
            std::fprintf(stderr, "wrong count: %lld\n", static_cast<long long>(app().theFiles.size()));
            std::exit(2);
        }
        best = std::min(best, seconds);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication application(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;

    QTemporaryDir root;
    const QString small = makeFolder(root, count);
    const QString large = makeFolder(root, 2 * count);
    Window1 *window = Window1::instance();

    const double once = timeDrop(window, small, count);
    const double twice = timeDrop(window, large, 2 * count);
    std::printf("folder drop of %d files: %.3f s\n", count, once);
    std::printf("folder drop of %d files: %.3f s (ratio %.2f)\n", 2 * count, twice, twice / once);
    const bool fast = once < 2.0;
    const bool scales = twice < 3.0 * once;
    std::printf("%s: under 2 s; %s: doubling less than triples the time\n", fast ? "PASS" : "FAIL",
                scales ? "PASS" : "FAIL");
    return fast && scales ? 0 : 1;
}
