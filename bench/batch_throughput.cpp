// Throughput of a batch: 200 JPEGs through the process button's batch (descriptive tags and
// a date, no rename or file-date pass) against a plain loop that starts ExifTool with the
// same arguments for each file. The batch should take at most 1.10 times the loop.
//
//   cmake --build build --target batch_throughput && ./build/batch_throughput [files]

#include "app/app.h"
#include "mainwindow/window1.h"
#include "platform/process_runner.h"

#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

namespace {

QStringList makeJpegs(const QString &folder, int count)
{
    QDir().mkpath(folder);
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/photo %1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        image.save(path, "JPEG");
        paths << path;
    }
    return paths;
}

const QString kCaption = QStringLiteral("Harbour at dawn");
const QString kArtist = QStringLiteral("Jane Doe");

// The arguments the batch gives every file for this form.
QStringList plainArguments(const QString &path)
{
    QStringList a{"-m", "-q", "-q", "-wm", "wcg", "-overwrite_original_in_place"};
    for (const char *t : {"-caption-abstract=", "-description=", "-imagedescription=", "-title=", "-about=",
                          "-xptitle=", "-xpsubject="})
        a << QLatin1String(t) + kCaption;
    for (const char *t : {"-artist=", "-author=", "-creator=", "-by-line=", "-ownername="})
        a << QLatin1String(t) + kArtist;
    a << QStringLiteral("-datetimeoriginal=2021:07:04 05:06:07") << QStringLiteral("--") << path;
    return a;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir work;
    qputenv("XDG_CONFIG_HOME", (work.path() + "/config").toUtf8());
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvelin"));
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200;

    const QString exiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    if (exiftool.isEmpty()) {
        std::fprintf(stderr, "exiftool not found\n");
        return 1;
    }
    app().pathToExiftool = exiftool;

    // The plain loop runs before and after the batch; its mean evens out a machine whose
    // load changes while the benchmark runs.
    int failures = 0;
    const auto plainLoop = [&](const QString &folder) {
        const QStringList files = makeJpegs(folder, count);
        QElapsedTimer t;
        t.start();
        for (const QString &path : files)
            failures += runProgram(exiftool, plainArguments(path)).exitCode != 0;
        return t.nsecsElapsed() / 1e9;
    };
    const double loopBefore = plainLoop(work.path() + "/loop1");

    // The batch, with the job in the form.
    Window1 *window = Window1::instance();
    const QStringList batchFiles = makeJpegs(work.path() + "/batch", count);
    app().theFiles = batchFiles;
    window->showFileList();
    window->EditCaption()->setText(kCaption);
    window->EditArtist()->setEditText(kArtist);
    window->CheckBoxOverwrite()->setChecked(true);
    window->EditYear()->setText("2021");
    window->EditMonth()->setText("7");
    window->EditDay()->setText("4");
    window->EditHour()->setText("5");
    window->EditMinute()->setText("6");
    window->EditSecond()->setText("7");
    app().useDate = 0;
    app().isStatic = 0;
    QElapsedTimer timer;
    timer.start();
    app().processBatch();
    const double batchSeconds = timer.nsecsElapsed() / 1e9;
    const double loopSeconds = (loopBefore + plainLoop(work.path() + "/loop2")) / 2;

    const QString written = runProgram(exiftool, {"-s3", "-DateTimeOriginal", "--", batchFiles.last()}).output.trimmed();
    if (written != QLatin1String("2021:07:04 05:06:07")) {
        std::fprintf(stderr, "the batch did not write the files (%s)\n", qPrintable(written));
        return 1;
    }

    std::printf("files: %d\nplain loop: %.2f s (%.1f ms per file, %d failed)\n", count, loopSeconds,
                1000 * loopSeconds / count, failures);
    std::printf("batch: %.2f s (%.1f ms per file)\nratio: %.3f (target <= 1.10)\n", batchSeconds,
                1000 * batchSeconds / count, batchSeconds / loopSeconds);
    return batchSeconds <= 1.10 * loopSeconds ? 0 : 2;
}
