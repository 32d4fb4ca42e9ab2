// How long a folder drop of many files takes to reach the file list: the folder is read,
// its accepted children appended, and the list sorted, cleared of duplicates and rebuilt.
// Beside it, in the same run and on the same folder, the floor that any listing costs: the
// folder's names read, one stat per child and the paths sorted. The two take turns, so a
// change in the machine's load weighs on both alike; each figure is the best of its rounds.
// Then one file is added to the list of twice as many files, until the list has laid its
// rows out again: it should cost about one file, not a second pass over the list.
// Run: cmake --build build --target filelist_rebuild && ./build/filelist_rebuild [count]
// It checks 100,000 files: the drop takes at most 2.5 times the floor and under 2 s, twice
// as many files take less than three times as long, and the one-file add on the list of
// 200,000 takes less than a twentieth of the floor for 100,000.
#include "app/app.h"
#include "mainwindow/window1.h"
#include "figures.h"
#include "offscreen_application.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace {

constexpr int kRounds = 5;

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

double secondsOf(const QElapsedTimer &timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e9; }

// Seconds for the floor: the folder's names read, one stat per child, the paths sorted.
double timeFloor(const QString &folder, int expected)
{
    const std::string base = QFile::encodeName(folder).toStdString() + '/';
    QElapsedTimer timer;
    timer.start();
    std::vector<std::string> paths;
    DIR *dir = ::opendir(base.c_str());
    while (const dirent *entry = dir ? ::readdir(dir) : nullptr) {
        std::string path = base + entry->d_name;
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            paths.push_back(std::move(path));
    }
    if (dir)
        ::closedir(dir);
    std::sort(paths.begin(), paths.end());
    const double seconds = secondsOf(timer);
    if (paths.size() != static_cast<size_t>(expected) + 1) { // notes.txt is a file too
        std::fprintf(stderr, "floor: wrong count: %zu\n", paths.size());
        std::exit(2);
    }
    return seconds;
}

// Seconds for one drop of the folder on an empty list.
double timeDrop(Window1 *window, const QString &folder, int expected)
{
    app().theFiles.clear();
    window->showFileList();
    QElapsedTimer timer;
    timer.start();
    window->Event_DropObject({QUrl::fromLocalFile(folder)});
    const double seconds = secondsOf(timer);
    if (app().theFiles.size() != expected || window->FileList()->count() != expected) {
        std::fprintf(stderr, "drop: wrong count: %lld\n", static_cast<long long>(app().theFiles.size()));
        std::exit(2);
    }
    return seconds;
}

// Seconds for a drop of one file on the list as the last drop left it, until the list has
// laid out its rows again.
double timeOneFileAdd(Window1 *window, const QString &file, qsizetype listed)
{
    QApplication::processEvents(); // the rows of the last drop are laid out first
    QElapsedTimer timer;
    timer.start();
    window->Event_DropObject({QUrl::fromLocalFile(file)});
    QApplication::processEvents();
    const double seconds = secondsOf(timer);
    if (app().theFiles.size() != listed + 1 || window->FileList()->count() != listed + 1
        || !app().theFiles.contains(file)) {
        std::fprintf(stderr, "add: wrong count: %lld\n", static_cast<long long>(app().theFiles.size()));
        std::exit(2);
    }
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    OffscreenApplication application(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;

    QTemporaryDir root;
    const QString small = makeFolder(root, count);
    const QString large = makeFolder(root, 2 * count);
    const QString single = root.filePath(QStringLiteral("IMG_050000a.jpg"));
    QFile(single).open(QIODevice::WriteOnly);
    Window1 *window = Window1::instance();
    window->show();

    std::printf("load average before: %s\n", loadAverage().constData());
    double floor = 1e9;
    double once = 1e9;
    double twice = 1e9;
    double add = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        floor = std::min(floor, timeFloor(small, count));
        once = std::min(once, timeDrop(window, small, count));
        twice = std::min(twice, timeDrop(window, large, 2 * count));
        add = std::min(add, timeOneFileAdd(window, single, 2 * count));
    }
    std::printf("load average after: %s\n", loadAverage().constData());
    std::printf("floor for %d files (read the folder, stat each child, sort): %.3f s\n", count, floor);
    std::printf("folder drop of %d files: %.3f s (%.2f times the floor)\n", count, once, once / floor);
    std::printf("folder drop of %d files: %.3f s (%.2f times as long)\n", 2 * count, twice, twice / once);
    std::printf("one file added to the list of %d files: %.4f s (%.3f of the floor)\n", 2 * count, add, add / floor);
    const bool nearFloor = once <= 2.5 * floor;
    const bool fast = once < 2.0;
    const bool scales = twice < 3.0 * once;
    const bool addsOne = add < floor / 20;
    std::printf("%s: at most 2.5 times the floor; %s: under 2 s; %s: doubling less than triples the time; "
                "%s: one file added in less than a twentieth of the floor\n",
                nearFloor ? "PASS" : "FAIL", fast ? "PASS" : "FAIL", scales ? "PASS" : "FAIL", addsOne ? "PASS" : "FAIL");
    return nearFloor && fast && scales && addsOne ? 0 : 1;
}
