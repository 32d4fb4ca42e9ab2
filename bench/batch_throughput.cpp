// Throughput of a batch: 200 JPEGs through the process button's batch (descriptive tags and
// a date, no rename or file-date pass) against a plain loop that starts ExifTool with the
// same arguments for each file, the two taking turns over equal shares of the files. The
// batch should take at most 1.10 times the loop.
//
//   cmake --build build --target batch_throughput && ./build/batch_throughput [files [rounds]]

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

    // Batch and loop take turns in rounds over equal shares of the files, so a machine whose
    // load changes while the benchmark runs weighs on both alike.
    const int rounds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 4;
    Window1 *window = Window1::instance();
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

    int failures = 0;
    double loopSeconds = 0, batchSeconds = 0;
    QStringList batchFiles;
    for (int round = 0; round < rounds; ++round) {
        const int share = count / rounds + (round < count % rounds ? 1 : 0);
        const QStringList loopFiles = makeJpegs(work.path() + QStringLiteral("/loop%1").arg(round), share);
        batchFiles = makeJpegs(work.path() + QStringLiteral("/batch%1").arg(round), share);

        QElapsedTimer timer;
        timer.start();
        for (const QString &path : loopFiles)
            failures += runProgram(exiftool, plainArguments(path)).exitCode != 0;
        loopSeconds += timer.nsecsElapsed() / 1e9;

        app().theFiles = batchFiles;
        window->showFileList();
        app().isStatic = 0;
        timer.restart();
        app().processBatch();
        batchSeconds += timer.nsecsElapsed() / 1e9;
    }

    std::printf("files: %d\nplain loop: %.2f s (%.1f ms per file, %d failed)\n", count, loopSeconds,
                1000 * loopSeconds / count, failures);
    std::printf("batch: %.2f s (%.1f ms per file)\nratio: %.3f (target <= 1.10)\n", batchSeconds,
                1000 * batchSeconds / count, batchSeconds / loopSeconds);
    const QString written = runProgram(exiftool, {"-s3", "-DateTimeOriginal", "--", batchFiles.last()}).output.trimmed();
    if (written != QLatin1String("2021:07:04 05:06:07")) {
        std::fprintf(stderr, "the batch did not write the files (%s)\n", qPrintable(written));
        return 1;
    }
    return batchSeconds <= 1.10 * loopSeconds ? 0 : 2;
}
