// Start-up time: from process start to the main window shown (offscreen), measured from
// outside the process, side by side with a bare run of the ExifTool command that learns the
// writable tags and group names ("exiftool -listw -listg0 ...") in the same session.
// Start-up runs that very command, so the difference is Tarvelin's own start-up work,
// which should stay within 300 ms.
//
//   cmake --build build --target startup && ./build/startup [rounds]
//
// Each round starts this program again as a child that does what the application's entry
// does (application object, menu commands, the opening event) with an empty configuration
// folder, and reports once the main window is visible.

#include "app/app.h"
#include "app/product_page.h"
#include "app/writable_tags.h"
#include "mainwindow/window1.h"
#include "figures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

int runChild(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvelin"));
    // Nothing listens here: the update check ends at once and never leaves the machine.
    setProductPageForTesting(QUrl(QStringLiteral("http://127.0.0.1:9/products/tarvelin/")));
    App::bindMenuHandlers();
    if (!app().Event_Opening())
        return 2;
    QApplication::processEvents();
    if (!Window1::exists() || !Window1::instance()->isVisible())
        return 3;
    std::fputs("shown\n", stdout);
    std::fflush(stdout);
    std::_Exit(0); // the measurement ends here; skip tearing down
}

// Milliseconds from starting `program` to its exit (the child exits right after showing).
double timeRun(const QString &program, const QStringList &args, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    p.waitForFinished(60000);
    const double ms = t.nsecsElapsed() / 1e6;
    if (p.exitCode() != 0)
        std::fprintf(stderr, "%s exited with %d\n", qPrintable(program), p.exitCode());
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);

    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const QString exiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    if (exiftool.isEmpty()) {
        std::fputs("exiftool not found\n", stderr);
        return 1;
    }

    QTemporaryDir config;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());

    std::vector<double> startup, listw;
    timeRun(exiftool, exifToolListArguments(), env); // warm the caches once
    for (int i = 0; i < rounds; ++i) {
        // Start every round from an empty configuration folder, as a first start does.
        QDir(config.path()).removeRecursively();
        QDir().mkpath(config.path());
        startup.push_back(timeRun(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")}, env));
        listw.push_back(timeRun(exiftool, exifToolListArguments(), env));
    }
    const double s = median(startup), l = median(listw);
    std::printf("rounds                         %d\n", rounds);
    std::printf("start-up to main window shown  %.0f ms (median)\n", s);
    std::printf("exiftool's lists alone         %.0f ms (median)\n", l);
    std::printf("Tarvelin's own start-up work   %.0f ms (target: at most 300 ms)\n", s - l);
    return s - l <= 300 ? 0 : 1;
}
