// A batch ended at any moment leaves a log that names every file it changed: a comment naming
// each run stands in the log before the run begins, and the run's lines follow once its outcome
// is known. SIGTERM during a batch ends it as Quit does (the file being written is finished and
// logged, then the program ends); outside a batch it ends the program at once, as it always
// did. Each batch runs in a program of its own, which the test ends when it sees the moment.
#include "batch_fixture.h"

#include "../platform/exiftool_stand_in.h"
#include "app/startup_steps.h"
#include "batch/batch_run.h"
#include "batch/tag_run.h"
#include "mainwindow/window1.h"
#include "platform/file_identity.h"
#include "platform/private_temp.h"
#include "platform/name_text.h"
#include "platform/process_runner.h"
#include "platform/tool_watch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

constexpr char kFolderVariable[] = "TRV_KILLED_BATCH_FOLDER";
constexpr int kPhotos = 8;

class KilledBatchTest : public BatchTest {
protected:
    void batchAsChild(const QString &folder);
};

// When the batch's program is ended.
enum class Moment {
    RunBegins,   // the log names the k-th run (counted from 1) as about to begin
    FileChanged, // photo k (counted from 0) is no longer as it was
    BatchEnded,  // the batch has ended, the program runs on
};

struct EndCase {
    const char *name;
    int signal;
    Moment moment;
    int k;
};

QStringList logLines(const QString &logPath) { return QString::fromUtf8(testsupport::contentOf(logPath)).split('\n'); }

qsizetype beginsLines(const QString &logPath)
{
    const QStringList lines = logLines(logPath);
    return std::count_if(lines.begin(), lines.end(), [](const QString &line) { return line.startsWith(kBeginsMark); });
}

QList<bool> changedFiles(const QStringList &paths, const QList<std::optional<FileIdentity>> &before)
{
    QList<bool> changed;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const std::optional<FileIdentity> now = fileIdentityOf(paths[i]);
        changed << !(now && before[i] && now->unchangedSince(*before[i]));
    }
    return changed;
}

} // namespace

// The child's part: batches every photo of `folder` with a caption beyond Latin-1 through the
// window, as the process button does, with SIGTERM handled as the program handles it. It says
// where its log is, which process watches its tools, and when the batch has ended.
void KilledBatchTest::batchAsChild(const QString &folder)
{
    quitOnTermination();
    std::printf("log: %s\nwatcher: %lld\n", QFile::encodeName(batchLogPath()).constData(), toolWatchProcessId());
    std::fflush(stdout);
    Window1 *w = Window1::instance();
    QStringList files;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
        files << folder + QLatin1Char('/') + name;
    app().theFiles = files;
    w->showFileList();
    w->show();
    w->EditCaption()->setText(QStringLiteral("Łódź nocą"));
    auto *overwrite = w->findChild<QAbstractButton *>(QStringLiteral("CheckBoxOverwrite"));
    ASSERT_TRUE(overwrite);
    overwrite->setChecked(true);
    setBatchServicesForTesting([this] { return recorder.services(); });
    QApplication::setQuitOnLastWindowClosed(true);
    QTimer::singleShot(0, qApp, [] {
        app().processBatch();
        std::printf("batch ended\n");
        std::fflush(stdout);
    });
    const int code = QCoreApplication::exec();
    std::printf("ended: %d\n", code);
    std::fflush(stdout);
}

TEST_F(KilledBatchTest, EveryFileABatchChangedIsNamedInItsLogWhenItsProgramIsEnded)
{
    if (qEnvironmentVariableIsSet(kFolderVariable)) {
        batchAsChild(qEnvironmentVariable(kFolderVariable));
        return;
    }
    // A photo with Latin-1 IPTC text: the caption converts it to UTF-8 first, then tags it.
    const QString model = dir.file(QStringLiteral("model.jpg"));
    ASSERT_TRUE(testsupport::makeJpeg(model));
    testsupport::exiftool({"-m", "-q", "-overwrite_original", "-City=Kraków Köln", "-Artist=Zoë", "--", model});
    const QByteArray photo = testsupport::contentOf(model);
    // The private temporary folder, where safety copies go, of this test's own.
    const testsupport::TempDir tempBase;
    const testsupport::EnvironmentScope tmpdir("TMPDIR", tempBase.path().toUtf8());

    // Each run comes as two: the conversion (odd runs), then the tag run (even runs).
    const EndCase cases[] = {
        {"killed as the first conversion begins", SIGKILL, Moment::RunBegins, 1},
        {"killed as the first tag run begins", SIGKILL, Moment::RunBegins, 2},
        {"killed as the second conversion begins", SIGKILL, Moment::RunBegins, 3},
        {"killed as the third tag run begins", SIGKILL, Moment::RunBegins, 6},
        {"killed as the first photo changed", SIGKILL, Moment::FileChanged, 0},
        {"killed as the second photo changed", SIGKILL, Moment::FileChanged, 1},
        {"killed as the fourth photo changed", SIGKILL, Moment::FileChanged, 3},
        {"terminated as the first tag run begins", SIGTERM, Moment::RunBegins, 2},
        {"terminated as the third conversion begins", SIGTERM, Moment::RunBegins, 5},
        {"terminated as the first photo changed", SIGTERM, Moment::FileChanged, 0},
        {"terminated as the third photo changed", SIGTERM, Moment::FileChanged, 2},
        {"terminated after the batch", SIGTERM, Moment::BatchEnded, 0},
    };
    for (const EndCase &c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::TempDir folder;
        QStringList paths;
        for (int i = 0; i < kPhotos; ++i) {
            paths << folder.file(QStringLiteral("photo %1.jpg").arg(i + 1, 2, 10, QLatin1Char('0')));
            ASSERT_TRUE(testsupport::writeFile(paths.last(), photo));
        }
        QList<std::optional<FileIdentity>> before;
        for (const QString &path : paths)
            before << fileIdentityOf(path);

        QByteArray seen;
        const std::unique_ptr<QProcess> program = testsupport::startTestAgain(
            {.variable = kFolderVariable, .value = folder.path(), .ownProcessGroup = true});
        const std::optional<QString> logPath = testsupport::waitForOutputLine(*program, "log: ", seen);
        const std::optional<QString> watcher = testsupport::waitForOutputLine(*program, "watcher: ", seen);
        ASSERT_TRUE(logPath && watcher) << testsupport::programStanding(*program, seen);
        if (c.moment == Moment::BatchEnded) {
            ASSERT_TRUE(testsupport::waitForOutputLine(*program, "batch ended", seen))
                << testsupport::programStanding(*program, seen);
        } else {
            // Looked at all the time: the moment it is seen is the moment the program is ended.
            const auto reached = [&] {
                return c.moment == Moment::RunBegins ? beginsLines(*logPath) >= c.k : changedFiles(paths, before)[c.k];
            };
            const QDeadlineTimer deadline(60000);
            while (!reached() && program->state() == QProcess::Running && !deadline.hasExpired())
                QThread::usleep(200);
            ASSERT_TRUE(reached()) << testsupport::programStanding(*program, seen) << "\nlog:\n"
                                   << testsupport::contentOf(*logPath).toStdString();
        }
        // The log outlives the folder it is in, which goes with a program that ends well.
        const QString logKept = folder.file(QStringLiteral("trv.log"));
        ASSERT_EQ(::link(QFile::encodeName(*logPath).constData(), QFile::encodeName(logKept).constData()), 0);
        const QList<bool> changedAtSignal = changedFiles(paths, before);
        ASSERT_EQ(::kill(pid_t(program->processId()), c.signal), 0);
        ASSERT_TRUE(program->waitForFinished(60000)) << testsupport::programStanding(*program, seen);
        seen += program->readAll();
        const QString log = QString::fromUtf8(testsupport::contentOf(logKept));
        const std::string context = seen.toStdString() + "\nlog:\n" + log.toStdString();

        if (c.signal == SIGKILL || c.moment == Moment::BatchEnded) {
            EXPECT_EQ(program->exitStatus(), QProcess::CrashExit) << context;
            // The tools it left are stopped so that they finish the file they write.
            EXPECT_TRUE(waitUntil([&] { return !processRunning(watcher->toLongLong()); }, 60000));
        } else {
            EXPECT_EQ(program->exitStatus(), QProcess::NormalExit) << context;
            EXPECT_TRUE(seen.contains("ended: 0\n")) << context;
        }

        // Every photo that changed is named: by the comment before its run, or by its command.
        const QList<bool> changed = changedFiles(paths, before);
        for (qsizetype i = 0; i < paths.size(); ++i)
            if (changed[i]) {
                EXPECT_TRUE(log.contains(' ' + shellQuoteWord(paths[i]) + '\n')) << i << '\n' << context;
            }
        // So is every earlier content kept for the user, with the photo it belongs to.
        const QString tempFolder = privateTempFolderNow();
        for (const QString &kept : QDir(tempFolder).entryList({QStringLiteral("kept-*")}, QDir::Files)) {
            const QString photoPath = folder.file(kept.right(int(strlen("photo 01.jpg"))));
            const QStringList lines = log.split('\n');
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString &line) {
                return line.startsWith(QLatin1String("# ")) && line.contains(shellQuoteWord(photoPath))
                    && line.contains(shellQuoteWord(tempFolder + kept));
            })) << kept.toStdString() << '\n' << context;
            EXPECT_EQ(testsupport::contentOf(tempFolder + kept), photo);
            QFile::remove(tempFolder + kept);
        }
        if (c.signal == SIGKILL)
            continue;

        // Ended as Quit ends a batch: each run named as begun is logged with its outcome, and
        // the batch went no further than the photo being written when the signal was seen: at
        // the batch's next turn of the event loop, as a key press would be, at the latest as
        // the next photo begins.
        for (const QString &line : log.split('\n')) {
            if (!line.startsWith(kBeginsMark))
                continue;
            const QString command = line.mid(qsizetype(strlen(kBeginsMark)));
            EXPECT_TRUE(log.contains("\nshellCmd : " + command + '\n')
                        || log.contains(QStringLiteral("\nshellCmd : ") + kUndoneMark + command + '\n'))
                << command.toStdString() << '\n' << context;
        }
        EXPECT_LE(changed.count(true), changedAtSignal.count(true) + 2) << context;
        EXPECT_EQ(changed.count(true) == kPhotos, c.moment == Moment::BatchEnded) << context;
        // The log's runnable commands, run on the photos as they were, give what the batch left.
        QList<QByteArray> left;
        for (const QString &path : paths) {
            left << testsupport::contentOf(path);
            ASSERT_TRUE(testsupport::writeFile(path, photo));
        }
        QByteArray replay;
        for (const QString &line : log.split('\n'))
            if (line.startsWith(QLatin1String("shellCmd : ")) && !line.startsWith(QLatin1String("shellCmd : #")))
                replay += line.mid(11).toUtf8() + '\n';
        const testsupport::ShellFeed fed = testsupport::feedToShellInEmptyFolder(QStringLiteral("bash"), replay);
        ASSERT_TRUE(fed.ended);
        for (qsizetype i = 0; i < paths.size(); ++i)
            EXPECT_EQ(testsupport::contentOf(paths[i]), left[i]) << i << '\n' << replay.toStdString();
    }
}
