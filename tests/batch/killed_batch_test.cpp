// A batch ended at any moment leaves a log that names every file it changed: a comment naming
// each run stands in the log before the run begins, and the run's lines follow once its outcome
// is known. SIGTERM during a batch ends it as Quit does (the file being written is finished and
// logged, then the program ends); outside a batch it ends the program at once, as it always
// did. The same holds for the rename and file-date passes: each rename and each file's dates are
// named in the log before they are made, and SIGTERM ends those passes after the current file.
// SIGTERM under a modal message closes it and ends the program as Quit does. Each batch runs in
// a program of its own, which holds itself still once the moment has come; the test reads what
// it has done there and ends it.
#include "batch_fixture.h"

#include "../platform/exiftool_stand_in.h"
#include "exiftool_proxy.h"
#include "iptc_bytes.h"
#include "app/product_page.h"
#include "app/startup_steps.h"
#include "batch/batch_log.h"
#include "batch/batch_run.h"
#include "batch/batch_stop.h"
#include "batch/file_outcomes.h"
#include "batch/tag_run.h"
#include "mainwindow/window1.h"
#include "platform/background_removal.h"
#include "platform/file_dates.h"
#include "platform/exiftool_temp_file.h"
#include "platform/file_identity.h"
#include "platform/file_snapshot.h"
#include "platform/kept_copy_note.h"
#include "platform/private_temp.h"
#include "platform/name_text.h"
#include "platform/process_runner.h"
#include "platform/test_seams.h"
#include "platform/tool_watch.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace {

constexpr char kFolderVariable[] = "TRV_KILLED_BATCH_FOLDER";
constexpr char kJobVariable[] = "TRV_KILLED_BATCH_JOB";
constexpr char kMomentVariable[] = "TRV_KILLED_BATCH_MOMENT";  // "<Moment> <k>"
constexpr int kPhotos = 8;

// What the batch's program is asked to do.
enum class Job {
    Caption,        // a caption beyond Latin-1 into photos with Latin-1 IPTC
    RenameAndDates, // each photo renamed by its date and time, then its file dates set from it
    RefusedValue,   // the same with a typed value ExifTool writes into no tag: refused in a message
    RefusedValueOnceTerminated, // the same, the message opening only once a SIGTERM has been seen
};

class KilledBatchTest : public BatchTest {
protected:
    void batchAsChild(const QString &folder, Job job);
};

// When the batch's program is ended: at its first turn of the event loop once this has come
// (holdAtMoment), or once it has said so.
enum class Moment {
    RunBegins,   // the log names the k-th run (counted from 1) as about to begin
    FileChanged, // photo k (counted from 0) is no longer as it was
    BatchEnded,  // the batch has ended, the program runs on
    RenameBegins,   // the log names the k-th rename (counted from 1) as about to be made
    FileDatesBegin, // the log names the k-th file's dates (counted from 1) as about to be set
    MessageShown,   // a modal message waits for its answer
};

struct EndCase {
    const char *name;
    int signal;
    Moment moment;
    int k;
    Job job = Job::Caption;
};

QStringList logLines(const QString &logPath) { return QString::fromUtf8(testsupport::contentOf(logPath)).split('\n'); }

qsizetype beginsLines(const QString &logPath)
{
    const QStringList lines = logLines(logPath);
    return std::count_if(lines.begin(), lines.end(), [](const QString &line) { return line.startsWith(kBeginsMark); });
}

qsizetype linesStarting(const QString &logPath, const char *mark)
{
    const QStringList lines = logLines(logPath);
    return std::count_if(lines.begin(), lines.end(), [mark](const QString &line) { return line.startsWith(mark); });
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

// The photos of a rename-and-dates batch: photo i (from 0) was taken at 14:33:1i, and the pattern
// names it by that date and time.
QDateTime takenAt(int i) { return QDateTime(QDate(2019, 5, 12), QTime(14, 33, 10 + i)); }
QString renamedName(int i) { return QStringLiteral("20190512-1433%1.jpg").arg(10 + i); }
// The file dates they have before the batch, which the batch replaces by takenAt().
const QDateTime kDatedBefore(QDate(2001, 2, 3), QTime(4, 5, 6));

// Where each photo of a rename-and-dates batch stands.
struct RenameState {
    QList<bool> renamed, dated;
    QStringList paths;  // where each is now
};

RenameState renameState(const QStringList &oldPaths, const QStringList &newPaths)
{
    RenameState state;
    for (qsizetype i = 0; i < oldPaths.size(); ++i) {
        state.renamed << (!QFileInfo::exists(oldPaths[i]) && QFileInfo::exists(newPaths[i]));
        state.paths << (state.renamed.last() ? newPaths[i] : oldPaths[i]);
        state.dated << (QFileInfo(state.paths.last()).lastModified() == takenAt(int(i)));
    }
    return state;
}

// How many lead the list, where those true come first and the rest are false.
std::optional<qsizetype> leading(const QList<bool> &flags)
{
    const qsizetype n = flags.count(true);
    for (qsizetype i = 0; i < flags.size(); ++i)
        if (flags[i] != (i < n))
            return std::nullopt;
    return n;
}

// The bytes of a photo made at `path` whose IPTC holds Latin-1 text; empty when it could not be made.
QByteArray photoWithLatin1Iptc(const QString &path)
{
    if (!testsupport::makeJpeg(path))
        return {};
    testsupport::exiftool({"-m", "-q", "-overwrite_original", "-City=Kraków Köln", "-Artist=Zoë", "--", path});
    return testsupport::contentOf(path);
}

// Whether the program holds itself at the moment: one in the batch, as against one where it
// has said it waits.
bool holdsItselfAt(Moment moment) { return moment != Moment::BatchEnded && moment != Moment::MessageShown; }

// Whether a batch has come to the moment: `log` is its log, `photos` its photos, which were as
// `before` says before it.
bool momentCome(Moment moment, int k, const QString &log, const QStringList &photos,
                const QList<std::optional<FileIdentity>> &before)
{
    switch (moment) {
    case Moment::RunBegins:
        return beginsLines(log) >= k;
    case Moment::RenameBegins:
        return linesStarting(log, kRenamesMark) >= k;
    case Moment::FileDatesBegin:
        return linesStarting(log, kFileDatesMark) >= k;
    case Moment::FileChanged:
        return changedFiles(photos, before).value(k);
    default:
        return false;
    }
}

// Holds the program still (SIGSTOP to itself), having said so, at the first turn of its event
// loop at which the moment has come: in a wait for a run, or as a file begins. What the batch
// does after a signal is then measured from where the program is, which a test that looked from
// outside would see late on a busy machine, or only once the batch had ended.
void holdAtMoment(Moment moment, int k, const QStringList &photos)
{
    QList<std::optional<FileIdentity>> before;
    for (const QString &path : photos)
        before << fileIdentityOf(path);
    auto *watch = new QTimer(qApp);
    watch->setInterval(1);
    QObject::connect(watch, &QTimer::timeout, watch, [=] {
        if (!momentCome(moment, k, batchLogPath(), photos, before))
            return;
        watch->stop();
        std::printf("moment come\n");
        std::fflush(stdout);
        ::raise(SIGSTOP);
    });
    watch->start();
}

} // namespace

// The child's part: batches every photo of `folder` with a caption beyond Latin-1 through the
// window, as the process button does, with SIGTERM handled as the program handles it. It says
// where its log is, which process watches its tools, and when the batch has ended.
void KilledBatchTest::batchAsChild(const QString &folder, Job job)
{
    quitOnTermination();
    std::printf("log: %s\nwatcher: %lld\n", QFile::encodeName(batchLogPath()).constData(), toolWatchProcessId());
    std::fflush(stdout);
    Window1 *w = Window1::instance();
    QStringList files;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
        files << folder + QLatin1Char('/') + name;
    if (const QStringList moment = qEnvironmentVariable(kMomentVariable).split(QLatin1Char(' ')); moment.size() == 2)
        holdAtMoment(Moment(moment[0].toInt()), moment[1].toInt(), files);
    app().theFiles = files;
    w->showFileList();
    w->show();
    const auto check = [w](const char *name, bool on = true) {
        auto *box = w->findChild<QAbstractButton *>(QLatin1String(name));
        ASSERT_TRUE(box) << name;
        box->setChecked(on);
    };
    if (job == Job::Caption) {
        w->EditCaption()->setText(QStringLiteral("Łódź nocą"));
        check("CheckBoxOverwrite");
    } else {
        check("CheckBoxRename");
        check("CheckBoxModifyDateFile");
        // Pass 1 writes nothing: these passes alone change the photos.
        check("CheckBoxAutoFill", false);
        check("CheckBoxAutoFill1", false);
        auto *pattern = w->findChild<QComboBox *>(QStringLiteral("EditDocname"));
        ASSERT_TRUE(pattern);
        pattern->setEditText(QStringLiteral("%d-%s"));
    }
    if (job == Job::RefusedValue || job == Job::RefusedValueOnceTerminated) {
        QAbstractItemModel *grid = w->findChild<QAbstractItemView *>(QStringLiteral("EditOwnTags"))->model();
        grid->setData(grid->index(0, 0), QStringLiteral("DateTimeOriginal"));
        grid->setData(grid->index(0, 1), QStringLiteral("="));
        grid->setData(grid->index(0, 2), QStringLiteral("10:00"));
        // The message waits for its answer as long as it takes.
        seams::setModalWatchdogMs(0);
    }
    setBatchServicesForTesting([this, job] {
        BatchServices services = recorder.services();
        // The problems in the program's own modal message, which the test waits for; or, as when
        // a SIGTERM comes while ExifTool checks the values, in one that opens after it.
        services.showProblems = [job](const QString &text) {
            std::printf("message shown\n");
            std::fflush(stdout);
            if (job == Job::RefusedValueOnceTerminated)
                while (!batchStopRequested())
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            applicationBatchServices().showProblems(text);
        };
        return services;
    });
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
        batchAsChild(qEnvironmentVariable(kFolderVariable), Job(qEnvironmentVariableIntValue(kJobVariable)));
        return;
    }
    // A photo with Latin-1 IPTC text: the caption converts it to UTF-8 first, then tags it.
    const QByteArray photo = photoWithLatin1Iptc(dir.file(QStringLiteral("model.jpg")));
    ASSERT_FALSE(photo.isEmpty());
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
        {"terminated as the first rename begins", SIGTERM, Moment::RenameBegins, 1, Job::RenameAndDates},
        {"terminated as the third file's dates are set", SIGTERM, Moment::FileDatesBegin, 3, Job::RenameAndDates},
        {"killed as the fifth rename begins", SIGKILL, Moment::RenameBegins, 5, Job::RenameAndDates},
        {"terminated under the refusal of a typed value", SIGTERM, Moment::MessageShown, 0, Job::RefusedValue},
        {"terminated as the refusal of a typed value opens", SIGTERM, Moment::MessageShown, 0,
         Job::RefusedValueOnceTerminated},
    };
    // Photos for the rename and file-date passes, each with a date and time of its own.
    QList<QByteArray> datedPhotos;
    for (int i = 0; i < kPhotos; ++i) {
        const QString dated = dir.file(QStringLiteral("dated.jpg"));
        ASSERT_TRUE(testsupport::makeJpeg(dated));
        testsupport::exiftool({"-m", "-q", "-overwrite_original",
                               "-DateTimeOriginal=" + takenAt(i).toString("yyyy:MM:dd hh:mm:ss"), "--", dated});
        datedPhotos << testsupport::contentOf(dated);
    }
    // With no moment, the batch runs to its end.
    const auto startBatch = [](const QString &folder, Job job, const QByteArray &moment = {}) {
        const testsupport::EnvironmentScope jobScope(kJobVariable, QByteArray::number(int(job)));
        const testsupport::EnvironmentScope momentScope(kMomentVariable, moment);
        return testsupport::startTestAgain({.variable = kFolderVariable, .value = folder, .ownProcessGroup = true});
    };
    for (const EndCase &c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::TempDir folder;
        const bool renaming = c.job != Job::Caption;
        QStringList paths, newPaths;
        for (int i = 0; i < kPhotos; ++i) {
            paths << folder.file(QStringLiteral("photo %1.jpg").arg(i + 1, 2, 10, QLatin1Char('0')));
            ASSERT_TRUE(testsupport::writeFile(paths.last(), renaming ? datedPhotos[i] : photo));
            newPaths << folder.file(renamedName(i));
            if (renaming) {
                ASSERT_TRUE(setModificationTime(paths.last(), kDatedBefore));
            }
        }
        QList<std::optional<FileIdentity>> before;
        for (const QString &path : paths)
            before << fileIdentityOf(path);

        QByteArray seen;
        const bool heldItself = holdsItselfAt(c.moment);
        const std::unique_ptr<QProcess> program = startBatch(
            folder.path(), c.job, heldItself ? QByteArray::number(int(c.moment)) + ' ' + QByteArray::number(c.k) : "");
        const std::optional<QString> logPath = testsupport::waitForOutputLine(*program, "log: ", seen);
        const std::optional<QString> watcher = testsupport::waitForOutputLine(*program, "watcher: ", seen);
        ASSERT_TRUE(logPath && watcher) << testsupport::programStanding(*program, seen);
        if (!heldItself) {
            ASSERT_TRUE(testsupport::waitForOutputLine(
                *program, c.moment == Moment::BatchEnded ? "batch ended" : "message shown", seen))
                << testsupport::programStanding(*program, seen);
        } else {
            ASSERT_TRUE(testsupport::waitForOutputLine(*program, "moment come", seen))
                << testsupport::programStanding(*program, seen) << "\nlog:\n"
                << testsupport::contentOf(*logPath).toStdString();
        }
        // The program is held still while what it has done is read and the signal is sent: what
        // the batch may do after the signal is measured from where the program was when the
        // signal reached it. At a moment of the batch's it holds itself; after the batch, or
        // under a message, it waits, and the test holds it.
        const pid_t pid = pid_t(program->processId());
        ASSERT_TRUE(heldItself ? testsupport::waitForStop(pid) : testsupport::freezeProcess(pid))
            << testsupport::programStanding(*program, seen);
        // The log outlives the folder it is in, which goes with a program that ends well.
        const QString logKept = folder.file(QStringLiteral("trv.log"));
        // A batch refused before its first file leaves no log.
        if (c.moment != Moment::MessageShown) {
            ASSERT_EQ(::link(QFile::encodeName(*logPath).constData(), QFile::encodeName(logKept).constData()), 0);
        }
        // Each line is in the log before what it names is done.
        const qsizetype runsAtSignal = beginsLines(logKept), renamesAtSignal = linesStarting(logKept, kRenamesMark),
                        datesAtSignal = linesStarting(logKept, kFileDatesMark);
        if (c.signal == SIGKILL) {
            ASSERT_EQ(::kill(pid, SIGKILL), 0);
        } else {
            // To the thread that runs the batch, which takes it as it goes on, before anything else.
            ASSERT_EQ(::tgkill(pid, pid, c.signal), 0);
            ASSERT_EQ(::kill(pid, SIGCONT), 0);
        }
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

        if (renaming) {
            const RenameState state = renameState(paths, newPaths);
            // Every rename and every file's dates are named before they are made: by a kill too.
            for (qsizetype i = 0; i < kPhotos; ++i) {
                if (state.renamed[i]) {
                    EXPECT_TRUE(log.contains(kRenamesMark + shellQuoteWord(paths[i]) + ' ' + shellQuoteWord(newPaths[i]) + '\n'))
                        << i << '\n' << context;
                }
                if (state.dated[i]) {
                    EXPECT_TRUE(log.contains(kFileDatesMark + shellQuoteWord(state.paths[i]) + " modification="))
                        << i << '\n' << context;
                }
            }
            if (c.signal == SIGTERM) {
                // Ended after the current file: no further than the file named as the signal
                // came, and the log ends with what was left, as after Quit.
                const std::optional<qsizetype> renamed = leading(state.renamed), dated = leading(state.dated);
                ASSERT_TRUE(renamed && dated) << context;
                QList<UndoneWork> undone;
                if (c.moment == Moment::MessageShown) {
                    EXPECT_EQ(changedFiles(paths, before).count(true), 0) << context;
                    EXPECT_FALSE(QFileInfo::exists(logKept)) << context;
                } else if (c.moment == Moment::RenameBegins) {
                    // The rename named last when the signal came is made, and at most the next
                    // one, where the program had begun on that file without naming it yet.
                    EXPECT_GE(renamesAtSignal, c.k) << context;
                    EXPECT_GE(*renamed, renamesAtSignal) << context;
                    EXPECT_LE(*renamed, renamesAtSignal + 1) << context;
                    EXPECT_EQ(*dated, 0) << context;
                    // The photos after are untouched.
                    EXPECT_EQ(changedFiles(paths, before).mid(*renamed).count(true), 0) << context;
                    undone = {{BatchWork::Rename, *renamed}, {BatchWork::FileDates, 0}};
                } else {
                    EXPECT_EQ(*renamed, kPhotos) << context;
                    EXPECT_GE(datesAtSignal, c.k) << context;
                    EXPECT_GE(*dated, datesAtSignal) << context;
                    EXPECT_LE(*dated, datesAtSignal + 1) << context;
                    undone = {{BatchWork::FileDates, *dated}};
                }
                if (!undone.isEmpty()) {
                    EXPECT_TRUE(log.endsWith(asLogNotes(stoppedBatchReport(state.paths, kPhotos - 1, undone, {}))))
                        << context;
                }
            }
            // The next start takes up what was left: the same batch over the folder's photos
            // leaves each renamed once, and dated.
            QByteArray seenNext;
            const std::unique_ptr<QProcess> next = startBatch(folder.path(), Job::RenameAndDates);
            ASSERT_TRUE(testsupport::waitForOutputLine(*next, "batch ended", seenNext))
                << testsupport::programStanding(*next, seenNext);
            ::kill(pid_t(next->processId()), SIGKILL);
            next->waitForFinished(60000);
            const RenameState after = renameState(paths, newPaths);
            EXPECT_EQ(after.renamed.count(true), kPhotos) << seenNext.toStdString();
            EXPECT_EQ(after.dated.count(true), kPhotos) << seenNext.toStdString();
            QStringList names;
            for (int i = 0; i < kPhotos; ++i)
                names << renamedName(i);
            EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name), names);
            continue;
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
        // the batch went no further than the photo being written when the signal came: at the
        // batch's next turn of the event loop, as a key press would be, at the latest as the
        // next photo begins. Each photo's work is two runs, its conversion and its tags.
        for (const QString &line : log.split('\n')) {
            if (!line.startsWith(kBeginsMark))
                continue;
            const QString command = line.mid(qsizetype(strlen(kBeginsMark)));
            EXPECT_TRUE(log.contains("\nshellCmd : " + command + '\n')
                        || log.contains(QStringLiteral("\nshellCmd : ") + kUndoneMark + command + '\n'))
                << command.toStdString() << '\n' << context;
        }
        const qsizetype photosBegunAtSignal = (runsAtSignal + 1) / 2;
        EXPECT_LE(changed.count(true), photosBegunAtSignal + 1) << context;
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

namespace {

constexpr char kPutBackAtVariable[] = "TRV_PUT_BACK_KILLED_AT";
constexpr char kNextStartVariable[] = "TRV_PUT_BACK_NEXT_START";

// A photo of a few MiB (noise keeps its picture data from shrinking) whose Latin-1 IPTC holds
// its city twice: a caption beyond Latin-1 converts it to UTF-8, which keeps one city, so the
// batch puts the photo back from its copy, which takes several parts.
QByteArray bigPhotoWithCityTwice(const QString &path)
{
    QImage picture(1100, 1000, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            seed = seed * 1103515245u + 12345u;
            picture.setPixel(x, y, seed >> 8);
        }
    EXPECT_TRUE(picture.save(path, "JPEG", 100));
    const QByteArray jpeg = testsupport::contentOf(path);
    const qsizetype firstEnd = 4 + ((uchar(jpeg.at(4)) << 8) | uchar(jpeg.at(5)));
    using namespace iptcbytes;
    const QByteArray cityTwice = city(QString::fromUtf8("Köln").toLatin1()) + city(QString::fromUtf8("Düren").toLatin1());
    const QByteArray made = jpeg.left(firstEnd) + photoshopSegment(iptcResource(cityTwice)) + jpeg.mid(firstEnd);
    EXPECT_TRUE(testsupport::writeFile(path, made));
    return made;
}

QByteArray digestOf(const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(); }

// ExifTool writing in place copies its new version of a file from "<name>_exiftool_tmp" into the
// file, a part at a time. This module, loaded into the real ExifTool (PERL5OPT), holds it there
// once the first part is in the file: it writes its process id into the file named by
// TRV_EXIFTOOL_HELD, then waits to be ended.
constexpr char kExifToolHeldVariable[] = "TRV_EXIFTOOL_HELD";
constexpr qsizetype kExifToolCopyPart = 65536; // the part ExifTool copies at a time
const char kHoldInCopyModule[] = R"(package TrvHeldInCopy;
use Symbol ();
BEGIN {
    my $reads = 0;
    *CORE::GLOBAL::read = sub (*\$$;$) {
        my ($handle, $buffer, $length, $offset) = @_;
        if (!ref($handle) && $handle =~ /(^|::)NEW_FILE$/ && ++$reads == 2) {
            open(my $mark, '>', $ENV{TRV_EXIFTOOL_HELD}) or die;
            print $mark "$$\n";
            close $mark;
            sleep while 1;
        }
        my $fh = Symbol::qualify_to_ref($handle, scalar caller);
        return defined $offset ? CORE::read($fh, $$buffer, $length, $offset) : CORE::read($fh, $$buffer, $length);
    };
}
1;
)";

// The next start's part: starts as the program starts, with a file that is gone on its command
// line, so that a message comes whatever it finds; prints each message it shows.
void startAgainAsChild()
{
    setProductPageForTesting(QUrl(QStringLiteral("http://127.0.0.1:9/products/tarvelin/")));
    seams::scriptMessageAnswers({1});
    ASSERT_TRUE(app().Event_Opening());
    app().Event_OpenDocuments({qEnvironmentVariable(kNextStartVariable) + QStringLiteral("/gone.jpg")});
    noticeLeftAtStart();
    ASSERT_TRUE(QTest::qWaitFor([] { return !seams::messagesShown().isEmpty(); }, 60000));
    for (const QString &message : seams::messagesShown())
        std::printf("message: %s\n", message.toUtf8().toHex().constData());
    std::fflush(stdout);
}

// The first message the next start showed, as startAgainAsChild() printed it.
std::optional<QString> firstMessageOf(const testsupport::TestAgainRun &next)
{
    const qsizetype line = next.output.indexOf(QStringLiteral("message: "));
    if (line < 0)
        return std::nullopt;
    const qsizetype start = line + qsizetype(strlen("message: "));
    return QString::fromUtf8(QByteArray::fromHex(next.output.mid(start, next.output.indexOf('\n', line) - start).toLatin1()));
}

} // namespace

// A photo put back from its copy is whole at every moment: a program killed while it writes
// the earlier content back leaves the photo as the conversion left it, or as it was. The next
// start names the kept copy with its photo, and leaves it where it is; a put-back that had
// finished (the earlier content under the photo's name) it does not name, and the copy goes. A
// photo with another name (a hard link) has its bytes written back in place: killed meanwhile,
// it begins with part of its earlier content, and the next start says it may be damaged. So it
// says of a photo that ExifTool, ended with the program and its watcher, was copying its new
// version into in place, naming ExifTool's new version beside the copy.
TEST_F(KilledBatchTest, APhotoBeingPutBackIsWholeWhenItsProgramIsKilledAndTheNextStartNamesItsCopy)
{
    if (qEnvironmentVariableIsSet(kNextStartVariable)) {
        startAgainAsChild();
        return;
    }
    if (qEnvironmentVariableIsSet(kFolderVariable)) {
        // Held where the put-back has written so many bytes, until the test kills it; what the
        // photo held as the put-back began is said first. Or ExifTool holds itself.
        const QString folder = qEnvironmentVariable(kFolderVariable);
        if (qEnvironmentVariableIsSet(kExifToolHeldVariable)) {
            batchAsChild(folder, Job::Caption);
            return;
        }
        // Or held right after the put-back's last step.
        const bool afterLastStep = qEnvironmentVariable(kPutBackAtVariable) == QLatin1String("done");
        const qint64 at = afterLastStep ? std::numeric_limits<qint64>::max()
                                        : qEnvironmentVariable(kPutBackAtVariable).toLongLong();
        if (afterLastStep)
            setPutBackStepHookForTesting([](PutBackStep step) {
                if (step == PutBackStep::BeforeExchange)
                    return;
                std::printf("putting back: done\n");
                std::fflush(stdout);
                for (;;)
                    ::pause();
            });
        setPutBackProgressHookForTesting([photo = folder + QStringLiteral("/photo 01.jpg"), at](qint64 written) {
            if (written == 0)
                std::printf("converted: %s\n", digestOf(testsupport::contentOf(photo)).constData());
            if (written >= at) {
                std::printf("putting back: %lld\n", written);
                std::fflush(stdout);
                for (;;)
                    ::pause();
            }
            std::fflush(stdout);
        });
        batchAsChild(folder, Job::Caption);
        return;
    }
    const testsupport::TempDir tempBase;
    const testsupport::EnvironmentScope tmpdir("TMPDIR", tempBase.path().toUtf8());
    // What the photo holds once its program is killed, and what the next start says of it.
    enum class Left {
        ConvertedOrEarlier, // whole: named as holding all, some or none of the steps
        Earlier,            // the put-back finished: not named, its copy gone
        Torn,               // part earlier content, part converted: named as possibly damaged
        // ExifTool's first part of its new version, then the earlier content: named as possibly
        // damaged, with ExifTool's new version
        TornByExifTool,
    };
    const struct {
        const char *name;
        qint64 at; // bytes written back; -1: all of them; -2: right after the last step; -3: none,
                   // ExifTool held in its in-place copy of the conversion
        Left left;
        bool hardLinked = false; // put back in place
    } cases[] = {
        {"ExifTool copying its new version into the photo", -3, Left::TornByExifTool},
        {"as the put-back begins", 0, Left::ConvertedOrEarlier},
        {"after 1 MiB", 1 << 20, Left::ConvertedOrEarlier},
        {"after 2 MiB", 2 << 20, Left::ConvertedOrEarlier},
        {"with every byte written, before the rename", -1, Left::ConvertedOrEarlier},
        {"right after the exchange", -2, Left::Earlier},
        {"in place, after 1 MiB", 1 << 20, Left::Torn, true},
        // The converted photo is the longer: what it held beyond is still there.
        {"in place, with every byte written, before the file is cut to its size", -1, Left::Torn, true},
        {"in place, once written back whole", -2, Left::Earlier, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::TempDir folder;
        const QString photo = folder.file(QStringLiteral("photo 01.jpg"));
        const QByteArray before = bigPhotoWithCityTwice(photo);
        ASSERT_GT(before.size(), 2 << 20);
        // The other name lies in a folder of its own: the batch takes the folder's photos.
        const QString otherName = folder.file(QStringLiteral("album/photo 01.jpg"));
        if (c.hardLinked) {
            ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("album")));
            ASSERT_EQ(::link(QFile::encodeName(photo).constData(), QFile::encodeName(otherName).constData()), 0);
        }
        const testsupport::EnvironmentScope at(
            kPutBackAtVariable, c.at == -2 ? QByteArray("done") : QByteArray::number(c.at < 0 ? before.size() : c.at));
        // For the batch's ExifTool alone: the module that holds it in its copy.
        const testsupport::TempDir hold;
        const QString heldMark = hold.file(QStringLiteral("held"));
        std::optional<testsupport::EnvironmentScope> perlLib, perlOptions, heldAt;
        if (c.left == Left::TornByExifTool) {
            ASSERT_TRUE(testsupport::writeFile(hold.file(QStringLiteral("TrvHeldInCopy.pm")), kHoldInCopyModule));
            perlLib.emplace("PERL5LIB", QFile::encodeName(hold.path()));
            perlOptions.emplace("PERL5OPT", "-MTrvHeldInCopy");
            heldAt.emplace(kExifToolHeldVariable, QFile::encodeName(heldMark));
        }

        QByteArray seen;
        const std::unique_ptr<QProcess> program = testsupport::startTestAgain(
            {.variable = kFolderVariable, .value = folder.path(), .ownProcessGroup = true});
        heldAt.reset();
        perlOptions.reset();
        perlLib.reset();
        const std::optional<QString> watcher = testsupport::waitForOutputLine(*program, "watcher: ", seen);
        ASSERT_TRUE(watcher) << testsupport::programStanding(*program, seen);
        std::optional<QString> converted;
        qint64 exifTool = 0;
        if (c.left == Left::TornByExifTool) {
            ASSERT_TRUE(waitUntil([&] { return testsupport::contentOf(heldMark).endsWith('\n'); }, 60000))
                << testsupport::programStanding(*program, seen);
            exifTool = testsupport::contentOf(heldMark).trimmed().toLongLong();
            ASSERT_GT(exifTool, 0);
        } else {
            converted = testsupport::waitForOutputLine(*program, "converted: ", seen);
            ASSERT_TRUE(converted) << testsupport::programStanding(*program, seen);
            ASSERT_TRUE(testsupport::waitForOutputLine(*program, "putting back: ", seen))
                << testsupport::programStanding(*program, seen);
        }
        ASSERT_EQ(::kill(pid_t(program->processId()), SIGKILL), 0);
        // Then its watcher and ExifTool, as at logout: the program first, which would otherwise
        // see ExifTool end and put the photo back.
        if (exifTool > 0) {
            ASSERT_EQ(::kill(pid_t(watcher->toLongLong()), SIGKILL), 0);
            ASSERT_EQ(::kill(pid_t(exifTool), SIGKILL), 0);
        }
        ASSERT_TRUE(program->waitForFinished(60000)) << testsupport::programStanding(*program, seen);
        EXPECT_TRUE(waitUntil([&] { return !processRunning(watcher->toLongLong()); }, 60000));
        EXPECT_TRUE(waitUntil([&] { return !processRunning(exifTool); }, 60000));

        // Byte for byte the converted photo or the earlier one, never a mix, but where the
        // earlier content was being written back in place.
        const QByteArray leftBytes = testsupport::contentOf(photo);
        const QByteArray left = digestOf(leftBytes);
        switch (c.left) {
        case Left::ConvertedOrEarlier:
            EXPECT_TRUE(left == *converted || left == digestOf(before)) << seen.toStdString();
            break;
        case Left::Earlier:
            EXPECT_EQ(left, digestOf(before)) << seen.toStdString();
            break;
        case Left::Torn:
            EXPECT_EQ(leftBytes.left(c.at < 0 ? before.size() : c.at), before.left(c.at < 0 ? before.size() : c.at));
            EXPECT_NE(left, digestOf(before));
            EXPECT_NE(left, *converted);
            break;
        case Left::TornByExifTool: {
            const QByteArray newVersion = testsupport::contentOf(exifToolTempFileOf(photo));
            EXPECT_EQ(leftBytes, newVersion.left(kExifToolCopyPart) + before.mid(kExifToolCopyPart))
                << seen.toStdString();
            EXPECT_NE(left, digestOf(before));
            EXPECT_NE(left, digestOf(newVersion));
            break;
        }
        }
        const QString tempFolder = privateTempFolderNow();
        const QStringList kept = QDir(tempFolder).entryList({QStringLiteral("kept-*")}, QDir::Files);
        ASSERT_EQ(kept.size(), 1) << testsupport::filesUnder(tempFolder).join(' ').toStdString();
        const QString keptPath = tempFolder + kept[0];
        EXPECT_EQ(testsupport::contentOf(keptPath), before);

        // The next start names the copy with its photo, in the message that names what start-up
        // leaves out; the copy stays, and a later start does not name it again.
        const testsupport::TestAgainRun next = testsupport::runTestAgain({kNextStartVariable, folder.path()});
        ASSERT_TRUE(next.passed()) << next.output.toStdString();
        const std::optional<QString> shown = firstMessageOf(next);
        ASSERT_TRUE(shown) << next.output.toStdString();
        const QString message = *shown;
        const QString named = displayedName(photo) + QStringLiteral(": ") + App::ltKeptCopyIn().arg(displayedName(keptPath));
        const QString exifToolFile = exifToolTempFileOf(photo);
        switch (c.left) {
        case Left::ConvertedOrEarlier:
            EXPECT_TRUE(message.contains(App::ltMsgKeptCopiesLeft().arg(1).arg(named))) << message.toStdString();
            EXPECT_EQ(testsupport::contentOf(keptPath), before);
            break;
        case Left::Earlier:
            EXPECT_FALSE(message.contains(displayedName(photo))) << message.toStdString();
            EXPECT_FALSE(QFileInfo::exists(keptPath));
            break;
        case Left::Torn:
            EXPECT_TRUE(message.contains(App::ltMsgKeptCopiesTorn().arg(1).arg(named))) << message.toStdString();
            EXPECT_EQ(testsupport::contentOf(keptPath), before);
            break;
        case Left::TornByExifTool: {
            const QString withExifToolFile = displayedName(photo) + QStringLiteral(": ")
                + App::ltKeptCopyAndExifToolFileIn().arg(displayedName(keptPath), displayedName(exifToolFile));
            EXPECT_TRUE(message.contains(App::ltMsgKeptCopiesTornByExifTool().arg(1).arg(withExifToolFile)))
                << message.toStdString();
            EXPECT_EQ(testsupport::contentOf(keptPath), before);
            break;
        }
        }
        EXPECT_TRUE(keptCopiesLeftBehind(tempFolder).isEmpty());
        // Nor does what the put-back had begun beside the photo stay there; ExifTool's new
        // version stays for the user.
        QStringList entries{QStringLiteral("photo 01.jpg")};
        if (c.left == Left::TornByExifTool)
            entries.append(QFileInfo(exifToolFile).fileName());
        if (c.hardLinked)
            entries.prepend(QStringLiteral("album"));
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  entries);
        QFile::remove(keptPath);
    }
}

namespace {
constexpr char kExifToolVariable[] = "TRV_KILLED_BATCH_EXIFTOOL";
} // namespace

// A photo whose steps all went well leaves nothing that the next start takes for a photo whose
// steps were cut short, whatever ends its program afterwards: its copy and note may still wait
// for the thread that removes them, as they do on a busy disk, but the note says the copy is not
// needed, and the next start removes both without a word. A photo whose steps were cut short is
// still named, and its copy kept.
TEST_F(KilledBatchTest, APhotoWhoseStepsAllWentWellLeavesNoCopyTheNextStartNames)
{
    if (qEnvironmentVariableIsSet(kNextStartVariable)) {
        startAgainAsChild();
        return;
    }
    if (qEnvironmentVariableIsSet(kFolderVariable)) {
        // Every removal waits behind this one, which waits until the program is ended.
        runInBackground([] {
            for (;;)
                ::pause();
        });
        if (!qEnvironmentVariable(kExifToolVariable).isEmpty())
            app().pathToExiftool = qEnvironmentVariable(kExifToolVariable);
        batchAsChild(qEnvironmentVariable(kFolderVariable), Job::Caption);
        return;
    }
    // Photos with Latin-1 IPTC text: the caption converts each to UTF-8 first, then tags it, so
    // each takes a safety copy.
    const QByteArray photo = photoWithLatin1Iptc(dir.file(QStringLiteral("model.jpg")));
    ASSERT_FALSE(photo.isEmpty());

    const struct {
        const char *name;
        int signal;
        bool secondTagRunHeld; // killed while the second photo's tag run is held; otherwise once the batch has ended
    } cases[] = {
        {"killed once the batch has ended", SIGKILL, false},
        {"terminated once the batch has ended", SIGTERM, false},
        {"killed while the second photo's tag run is held", SIGKILL, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::TempDir tempBase, folder, held;
        const testsupport::EnvironmentScope tmpdir("TMPDIR", tempBase.path().toUtf8());
        QStringList paths;
        for (int i = 0; i < kPhotos; ++i) {
            paths << folder.file(QStringLiteral("photo %1.jpg").arg(i + 1, 2, 10, QLatin1Char('0')));
            ASSERT_TRUE(testsupport::writeFile(paths.last(), photo));
        }
        const int cutShort = c.secondTagRunHeld ? 1 : -1;
        // ExifTool, held as it is asked to tag the second photo: the caption's words go there
        // only in its tag run. It notes its process id first.
        const QString heldMark = held.file(QStringLiteral("held"));
        QByteArray exiftool;
        if (c.secondTagRunHeld) {
            QByteArray answer = R"(
sub answer {
    if (grep({ $_ eq '@PHOTO@' } @_) && grep({ /noc\x{c4}\x{85}/ } @_)) {
        open(my $mark, '>', '@MARK@') or die;
        print $mark "$$\n";
        close $mark;
        sleep while 1;
    }
    return;
}
)";
            answer.replace("@PHOTO@", perlQuoted(paths[cutShort])).replace("@MARK@", perlQuoted(heldMark));
            exiftool = QFile::encodeName(writeExifToolProxy(held.file(QStringLiteral("exiftool")), answer));
            ASSERT_FALSE(exiftool.isEmpty());
        }
        QByteArray seen;
        std::unique_ptr<QProcess> program;
        {
            const testsupport::EnvironmentScope jobScope(kJobVariable, QByteArray::number(int(Job::Caption)));
            const testsupport::EnvironmentScope exiftoolScope(kExifToolVariable, exiftool);
            program = testsupport::startTestAgain(
                {.variable = kFolderVariable, .value = folder.path(), .ownProcessGroup = true});
        }
        const std::optional<QString> watcher = testsupport::waitForOutputLine(*program, "watcher: ", seen);
        ASSERT_TRUE(watcher) << testsupport::programStanding(*program, seen);
        if (c.secondTagRunHeld) {
            ASSERT_TRUE(waitUntil([&] { return testsupport::contentOf(heldMark).endsWith('\n'); }, 60000))
                << testsupport::programStanding(*program, seen);
        } else {
            ASSERT_TRUE(testsupport::waitForOutputLine(*program, "batch ended", seen))
                << testsupport::programStanding(*program, seen);
        }
        ASSERT_EQ(::kill(pid_t(program->processId()), c.signal), 0);
        ASSERT_TRUE(program->waitForFinished(60000)) << testsupport::programStanding(*program, seen);
        // Its watcher stops the ExifTool it left.
        EXPECT_TRUE(waitUntil([&] { return !processRunning(watcher->toLongLong()); }, 60000));

        // Every photo begun has its copy still there: none was removed.
        const QString tempFolder = privateTempFolderNow();
        const QStringList keptBefore = QDir(tempFolder).entryList({QStringLiteral("kept-*")}, QDir::Files);
        ASSERT_EQ(keptBefore.size(), c.secondTagRunHeld ? 2 : kPhotos) << seen.toStdString();
        QString cutShortCopy;
        if (c.secondTagRunHeld) {
            for (const QString &kept : keptBefore)
                if (kept.endsWith(QStringLiteral("-photo 02.jpg")))
                    cutShortCopy = tempFolder + kept;
            ASSERT_FALSE(cutShortCopy.isEmpty()) << keptBefore.join(' ').toStdString();
        }

        const testsupport::TestAgainRun next = testsupport::runTestAgain({kNextStartVariable, folder.path()});
        ASSERT_TRUE(next.passed()) << next.output.toStdString();
        const std::optional<QString> message = firstMessageOf(next);
        ASSERT_TRUE(message) << next.output.toStdString();
        for (int i = 0; i < kPhotos; ++i)
            if (i != cutShort) {
                EXPECT_FALSE(message->contains(displayedName(paths[i]))) << message->toStdString();
            }
        const QStringList keptNames{QStringLiteral("kept-*"), QStringLiteral("keptnote-*")};
        if (c.secondTagRunHeld) {
            const QString named = displayedName(paths[cutShort]) + QStringLiteral(": ")
                + App::ltKeptCopyIn().arg(displayedName(cutShortCopy));
            EXPECT_TRUE(message->contains(App::ltMsgKeptCopiesLeft().arg(1).arg(named))) << message->toStdString();
            EXPECT_EQ(testsupport::contentOf(cutShortCopy), photo);
            EXPECT_EQ(QDir(tempFolder).entryList(keptNames, QDir::Files),
                      QStringList{QFileInfo(cutShortCopy).fileName()});
        } else {
            EXPECT_EQ(QDir(tempFolder).entryList(keptNames, QDir::Files), QStringList());
        }
    }
}
