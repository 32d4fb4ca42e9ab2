// Previews while another program fills the disk: the longest the window goes without a turn of
// its event loop while it previews a photo (the decoder's picture) and a video (ffmpeg's frame,
// a file in the private folder that is removed afterwards), first on a quiet disk, then while
// `dd ... conv=fsync` writes to the same disk, one run after another. Each kind is previewed in
// a fresh child process, on a 10 ms timer there: `rounds` times on the quiet disk, and beside dd
// again and again until two of its runs have ended (each run fills the memory's cache before
// the disk, and its flush at the end is when the disk is busiest). A stall of a second and
// more beside the writer is the window waiting for the disk.
//
//   cmake --build build --target preview_busy_disk && ./build/preview_busy_disk [rounds [MB]]
//
// `rounds` defaults to 8, MB (what each dd writes before it starts again) to 3000. The files,
// the private folder and dd's file lie in one temporary folder under $TMPDIR (or /tmp), so
// that everything is on one disk; dd's file is removed at the end.

#include "child_run.h"
#include "event_loop_stall.h"

#include "app/app.h"
#include "app/product_page.h"
#include "mainwindow/window1.h"
#include "preview/win_drawer.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// The child's argument: "<photo or video>|<private folder>|<rounds>|<file that ends the
// rounds once it exists, or nothing>".
int runChild(int argc, char **argv, const QString &argument)
{
    const QStringList parts = argument.split(QLatin1Char('|'));
    if (parts.size() != 4)
        return 2;
    const QString enough = parts.at(3);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvelin"));
    setProductPageForTesting(QUrl(QStringLiteral("http://127.0.0.1:9/products/tarvelin/")));
    app().pathToExiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    app().pathToffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    app().pathToTemp = parts.at(1) + QLatin1Char('/');
    Window1::instance();
    app().theFiles = {parts.at(0)};
    QApplication::processEvents();

    QList<qint64> stalls;
    for (int round = 0; round < parts.at(2).toInt() || (!enough.isEmpty() && !QFile::exists(enough)); ++round) {
        stalls << longestStall(
            [] {
                Window1::instance()->showPreview(0);
                QApplication::processEvents();
            },
            [] { return true; });
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<winDrawer *>(w); d && d->isVisible())
                d->close();
        QApplication::processEvents();
    }
    std::sort(stalls.begin(), stalls.end());
    QStringList each;
    for (const qint64 stall : std::as_const(stalls))
        each << QString::number(stall);
    std::printf("%lld previews: longest stall %lld ms, median %lld ms (the 10 longest, in ms: %s)\n",
                qint64(stalls.size()), stalls.last(), stalls.at(stalls.size() / 2),
                qPrintable(each.mid(std::max<qsizetype>(0, each.size() - 10)).join(QStringLiteral(", "))));
    endChild();
}

// dd writing `megabytes` to `path` and flushing them, started anew each time it ends, until the
// object ends; once two runs have ended, the file `enough` is made.
class DiskFiller {
public:
    DiskFiller(const QString &path, int megabytes, const QString &enough)
        : m_path(path), m_megabytes(megabytes), m_enough(enough)
    {
        QObject::connect(&m_dd, &QProcess::finished, [this] {
            if (++m_ended == 2)
                QFile(m_enough).open(QIODevice::WriteOnly);
            start();
        });
        start();
    }
    ~DiskFiller()
    {
        m_ending = true;
        m_dd.kill();
        m_dd.waitForFinished(-1);
        QFile::remove(m_path);
    }

private:
    void start()
    {
        if (m_ending)
            return;
        m_dd.start(QStringLiteral("dd"), {QStringLiteral("if=/dev/zero"), QStringLiteral("of=") + m_path,
                                          QStringLiteral("bs=1M"), QStringLiteral("count=%1").arg(m_megabytes),
                                          QStringLiteral("conv=fsync"), QStringLiteral("status=none")});
    }

    QString m_path;
    int m_megabytes;
    QString m_enough;
    int m_ended = 0;
    bool m_ending = false;
    QProcess m_dd;
};


} // namespace

int main(int argc, char **argv)
{
    return benchmarkMain(argc, argv, runChild, [&] {
        const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
        const int megabytes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3000;
        QTemporaryDir folder;
        const QString privateFolder = folder.filePath(QStringLiteral("private"));
        const QString photo = folder.filePath(QStringLiteral("photo.jpg"));
        const QString video = folder.filePath(QStringLiteral("clip.mp4"));
        QImage picture(3000, 2000, QImage::Format_RGB32);
        picture.fill(QColor(90, 120, 160));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                "testsrc=duration=6:size=1280x720:rate=25", "-pix_fmt", "yuv420p", video});
        if (!QDir().mkpath(privateFolder) || !QFile::setPermissions(privateFolder, QFileDevice::ReadOwner
                                                                                      | QFileDevice::WriteOwner
                                                                                      | QFileDevice::ExeOwner)
            || !picture.save(photo, "JPEG", 92) || !ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
            std::fprintf(stderr, "could not make the files in %s\n", qPrintable(folder.path()));
            return 1;
        }
        for (const bool busy : {false, true}) {
            for (const QString &file : {photo, video}) {
                const QString enough = busy ? folder.filePath(QStringLiteral("enough")) : QString();
                std::unique_ptr<DiskFiller> filler;
                if (busy)
                    filler = std::make_unique<DiskFiller>(folder.filePath(QStringLiteral("busy")), megabytes, enough);
                std::printf("%s, %s: ", busy ? "beside dd" : "quiet disk",
                            file == photo ? "JPEG 3000 x 2000" : "video 1280 x 720");
                std::fflush(stdout);
                // The parent's event loop turns meanwhile, so that dd is started again.
                runChildOfThisProgram(file + QLatin1Char('|') + privateFolder + QLatin1Char('|')
                                          + QString::number(rounds) + QLatin1Char('|') + enough,
                                      true);
                filler.reset();
                if (busy)
                    QFile::remove(enough);
            }
        }
        return 0;
    });
}
