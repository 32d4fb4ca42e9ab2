// One ExifTool that stays running serves the whole batch: every pass and every metadata read
// goes through it, commands it cannot take exactly run on their own, a death of ExifTool
// fails one file only, and it ends on every way out of the batch.
#include "batch_fixture.h"

#include "../platform/exiftool_stand_in.h"
#include "batch/batch_log.h"
#include "batch/batch_services.h"
#include "batch/batch_stop.h"
#include "batch/tag_run.h"
#include "mainwindow/window1.h"
#include "platform/exiftool_session.h"
#include "platform/name_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <stdexcept>

namespace {

// How many ExifTools sessions have started since `before` (a count of started ones).
quint64 startedSince(quint64 before) { return ExifToolSession::startedCount() - before; }

QStringList logLines()
{
    QFile log(batchLogPath());
    if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Each run's four lines, without the comment that named it before it began, nor those that
    // name each rename and each file's dates.
    lines.removeIf([](const QString &line) {
        return line.startsWith(QLatin1String(kBeginsMark)) || line.startsWith(QLatin1String(kRenamesMark))
            || line.startsWith(QLatin1String(kFileDatesMark));
    });
    return lines;
}

void setDate(BatchJob &job)
{
    const char *parts[] = {"2021", "7", "4", "5", "6", "7"};
    for (int i = 0; i < 6; ++i)
        job.setTo[i] = QString::fromLatin1(parts[i]);
}

} // namespace

class BatchSessionTest : public BatchTest {
protected:
    quint64 before = ExifToolSession::startedCount();

    // A session lets go of an ExifTool only once it has seen it end.
    void expectAllEnded()
    {
        const QList<qint64> running = ExifToolSession::startedProcessIds();
        // Compared by isEmpty(): comparing two empty lists of numbers hands memcmp a null pointer.
        EXPECT_TRUE(running.isEmpty()) << running.size() << " not seen ending";
        for (qint64 pid : running)
            EXPECT_FALSE(sessionProcessAlive(pid)) << pid;
    }
};

TEST_F(BatchSessionTest, OneExifToolServesEveryPassAndEndsWithTheBatch)
{
    const QStringList files = jpegs({"a.jpg", "b.jpg", "c.jpg"});
    BatchJob job;
    job.overwrite = true;
    job.caption = QStringLiteral("Harbour");
    setDate(job);
    job.rename = true;
    job.docname = QStringLiteral("%d_%n");
    job.modifyDateFile = true;
    app().isStatic = 0;
    run(job);

    ASSERT_TRUE(recorder.problems.isEmpty()) << recorder.problems.join("|").toStdString();
    EXPECT_EQ(startedSince(before), 1u);  // tag runs, rename reads and file-date reads
    EXPECT_EQ(recorder.exifReads, 6);
    expectAllEnded();
    for (const char *name : {"20210704_a.jpg", "20210704_b.jpg", "20210704_c.jpg"}) {
        const QString path = dir.file(QString::fromLatin1(name));
        EXPECT_EQ(tag(path, "Caption-Abstract"), QStringLiteral("Harbour")) << name;
        EXPECT_EQ(QFileInfo(path).lastModified(), QDateTime(QDate(2021, 7, 4), QTime(5, 6, 7))) << name;
    }

    // Four log lines per run, the command being the one-off run that does the same.
    const QStringList log = logLines();
    ASSERT_EQ(log.size(), 12);
    QStringList arguments{"-m", "-q", "-q", "-wm", "wcg", "-overwrite_original_in_place"};
    for (const char *t : {"-caption-abstract=", "-description=", "-imagedescription=", "-title=", "-about=",
                          "-xptitle=", "-xpsubject="})
        arguments << QLatin1String(t) + QStringLiteral("Harbour");
    EXPECT_TRUE(log.at(1).startsWith("shellCmd : " + shellQuoted(app().pathToExiftool, arguments)))
        << log.at(1).toStdString();
    EXPECT_TRUE(log.at(1).endsWith(QStringLiteral(" -- ") + shellQuoteWord(files.at(0)))) << log.at(1).toStdString();
    EXPECT_EQ(log.at(2), QStringLiteral("Shell error : 0"));
    EXPECT_EQ(log.at(3), QStringLiteral("Shell result : "));

    // A date taken from another tag is read through a session as well.
    const QStringList again = jpegs({"d.jpg"});
    testsupport::exiftool({"-overwrite_original", "-CreateDate=2019:05:12 14:33:10", "--", again.at(0)});
    const quint64 second = ExifToolSession::startedCount();
    BatchJob fromTag;
    fromTag.overwrite = true;
    fromTag.useDate = 5;
    fromTag.exifDateField = QStringLiteral("CreateDate");
    run(fromTag);
    EXPECT_EQ(ExifToolSession::startedCount(), second + 1);
    EXPECT_EQ(tag(again.at(0), "DateTimeOriginal"), QStringLiteral("2019:05:12 14:33:10"));
    expectAllEnded();
}

TEST_F(BatchSessionTest, CommandsTheSessionCannotTakeExactlyRunOnTheirOwnAndArriveExactly)
{
    struct Case {
        QString name;      // the file's name
        QString comment;   // a value of the form
        bool oneOff;       // whether its run cannot go through the running ExifTool
    };
    const QList<Case> cases{
        {"quote\"d 'single'.jpg", "say \"hi\" and 'bye'", false},
        {"back\\slash.jpg", "a\\b \\\\ trailing\\", false},
        {"ends in backslash\\", "x", false},
        {"$HOME $(touch pwned) `id`.jpg", "$HOME ${HOME} $(touch pwned) `touch pwned`", false},
        {"#hash @at.jpg", "#not a comment @not a file", false},
        {"-dash.jpg", "-dash", false},
        {"   leading blanks.jpg", "Zoë Ærø 東京", false},
        {"lines.jpg", "line one\n   indented line two", true},
        {"hash line.jpg", "line one\n# line two", true},
        {"two\nlines.jpg", "x", true},
    };
    QStringList names;
    for (const Case &c : cases)
        names << c.name;
    const QStringList files = jpegs(names);
    // Each file gets its own comment: one batch per file.
    for (qsizetype i = 0; i < cases.size(); ++i) {
        app().theFiles = {files.at(i)};
        BatchJob job;
        job.overwrite = true;
        job.comment = cases.at(i).comment;
        const quint64 started = ExifToolSession::startedCount();
        run(job);
        // A command that cannot pass unchanged never starts the running ExifTool; the check of
        // the batch's values, which names no file, goes to it when the value can.
        const bool valueCheckInSession = !cases.at(i).comment.contains('\n');
        EXPECT_EQ(ExifToolSession::startedCount(), started + (cases.at(i).oneOff && !valueCheckInSession ? 0 : 1))
            << cases.at(i).name.toStdString();
        const auto stored = tags(files.at(i), {"UserComment", "XPComment"});
        EXPECT_EQ(stored["UserComment"], cases.at(i).comment) << cases.at(i).name.toStdString();
        EXPECT_EQ(stored["XPComment"], cases.at(i).comment) << cases.at(i).name.toStdString();
        EXPECT_TRUE(logLines().contains(QStringLiteral("Shell error : 0"))) << cases.at(i).name.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(dir.file("pwned")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("pwned")));
    expectAllEnded();
}

TEST_F(BatchSessionTest, ExifToolKilledInACommandFailsThatFileOnlyAndTheBatchGoesOn)
{
    const QStringList files = jpegs({"a.jpg", "die-here.jpg", "c.jpg"});
    app().pathToExiftool = writeExifToolStandIn(dir.path());
    BatchJob job;
    job.caption = QStringLiteral("x");
    run(job);

    ASSERT_EQ(recorder.notes.size(), 4);
    EXPECT_EQ(recorder.notes.at(0), (QStringList{"EXIF Data processed", "1 of 3: a.jpg"}));
    EXPECT_TRUE(recorder.notes.at(1).at(0).startsWith("ExifTool was stopped (signal 9) before it finished this file"))
        << recorder.notes.at(1).at(0).toStdString();
    EXPECT_EQ(recorder.notes.at(1).at(1), QStringLiteral("2 of 3: die-here.jpg"));
    EXPECT_EQ(recorder.notes.at(2), (QStringList{"EXIF Data processed", "3 of 3: c.jpg"}));
    EXPECT_EQ(recorder.notes.at(3), (QStringList{"Processing finished", "2 file(s) processed. 1 file(s) not written."}));
    // Four lines for each run, then that the stand-in's answer to the check before the batch
    // told nothing, and the file not written, with its reason.
    const QStringList log = logLines();
    ASSERT_GT(log.size(), 12);
    EXPECT_EQ(log.at(6), QStringLiteral("Shell error : %1").arg(128 + SIGKILL));
    EXPECT_EQ(log.mid(12).join('\n') + '\n',
              asLogNotes({App::ltValuesUnchecked().arg(App::ltValueCheckUnreadable()), "", App::ltNotWrittenHead(), "",
                          files.at(1) + ": " + recorder.notes.at(1).at(0).trimmed()}));
    EXPECT_EQ(startedSince(before), 2u);  // the third file got a fresh one
    expectAllEnded();
}

TEST_F(BatchSessionTest, CommandsOnTheirOwnGiveTheWindowTurnsWhileTheyRun)
{
    // Two files whose runs (a line break in the value) last 300 ms each, on their own.
    jpegs({"slow-here a.jpg", "slow-here b.jpg"});
    app().pathToExiftool = writeExifToolStandIn(dir.path());
    BatchJob job;
    job.comment = QStringLiteral("line one\nline two");
    int ticks = 0;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    run(job);

    EXPECT_EQ(startedSince(before), 0u);
    ASSERT_EQ(recorder.notes.size(), 3);
    EXPECT_EQ(recorder.notes.at(1), (QStringList{"EXIF Data processed", "2 of 2: slow-here b.jpg"}));
    // The batch's own turns between files come to three; the waits bring many more.
    EXPECT_GE(ticks, 10);
}

TEST_F(BatchSessionTest, ExifToolKilledBetweenFilesIsReplacedAndEveryFileIsWritten)
{
    const QStringList files = jpegs({"a.jpg", "b.jpg", "c.jpg"});
    BatchJob job;
    job.overwrite = true;
    job.caption = QStringLiteral("kept on");
    BatchServices services = recorder.services();
    services.notify = [&](const QStringList &note) {
        recorder.notes << note;
        if (recorder.notes.size() == 1) {
            const qint64 pid = ExifToolSession::startedProcessIds().last();
            ::kill(pid_t(pid), SIGKILL);
            while (sessionProcessAlive(pid))
                QThread::msleep(5);
        }
    };
    runBatch(job, services);
    for (const QString &path : files)
        EXPECT_EQ(tag(path, "Caption-Abstract"), QStringLiteral("kept on")) << path.toStdString();
    EXPECT_EQ(recorder.notes.at(1), (QStringList{"EXIF Data processed", "2 of 3: b.jpg"}));
    EXPECT_EQ(startedSince(before), 2u);
    expectAllEnded();
}

TEST_F(BatchSessionTest, TheSessionEndsOnEveryWayOutOfTheBatch)
{
    jpegs({"a.jpg", "b.jpg"});
    BatchJob job;
    job.caption = QStringLiteral("x");

    // Validation stop: no ExifTool is started at all.
    BatchJob invalid = job;
    invalid.setTo[SetYear] = QStringLiteral("20211");
    run(invalid);
    ASSERT_FALSE(recorder.problems.isEmpty());
    EXPECT_EQ(startedSince(before), 0u);

    // An error ends the batch: its ExifTool ends with it.
    BatchServices throwing = recorder.services();
    throwing.notify = [](const QStringList &) { throw std::runtime_error("notification failed"); };
    EXPECT_THROW(runBatch(job, throwing), std::runtime_error);
    ASSERT_EQ(startedSince(before), 1u);
    expectAllEnded();

    // The main window is closed while the batch runs, and the application is told to quit.
    Window1 *window = Window1::instance();  // its opening empties the list
    jpegs({"a.jpg", "b.jpg"});
    window->showFileList();
    window->EditCaption()->setText(QStringLiteral("x"));
    bool askedToQuit = false;
    setBatchServicesForTesting([&] {
        BatchServices s = recorder.services();
        s.notify = [&](const QStringList &note) {
            recorder.notes << note;
            if (!askedToQuit && Window1::exists()) {
                Window1::instance()->close();
                QCoreApplication::exit(0);
                askedToQuit = true;
            }
        };
        return s;
    });
    QTimer::singleShot(0, qApp, [] { app().processBatch(); });
    QCoreApplication::exec();  // returns once the batch has ended
    setBatchServicesForTesting({});
    EXPECT_TRUE(askedToQuit) << recorder.problems.join("|").toStdString();
    EXPECT_EQ(startedSince(before), 2u);
    expectAllEnded();
}

TEST_F(BatchSessionTest, OnceTheStopWaitIsOverNoLaterCommandOfTheBatchStartsAnything)
{
    // The second file's date read never answers; Quit comes while the batch waits for it.
    const QStringList files = jpegs({"a.jpg", "hang-here b.jpg", "c.jpg"});
    const QString standIn = writeExifToolStandIn(dir.path());
    app().pathToExiftool = standIn;
    setBatchStopWaitForTesting(300);
    BatchJob job;
    job.caption = QStringLiteral("x");
    job.useDate = 5;
    job.exifDateField = QStringLiteral("CreateDate");
    BatchServices services = recorder.services();
    services.readExif = [&](ExifToolSession &session, qint64 row, const QString &tag,
                            const ListingSearchOrder &order) {
        ++recorder.exifReads;
        if (row == 1)
            QTimer::singleShot(100, [] { requestBatchStop(); });
        return app().readEXIF(int(row), tag, &session, order);
    };
    runBatch(job, services);
    setBatchStopWaitForTesting(0);

    // The read was stopped; the second file's tag run that follows it failed at once.
    EXPECT_EQ(recorder.exifReads, 2);
    ASSERT_EQ(recorder.notes.size(), 2);
    EXPECT_EQ(recorder.notes.at(0), (QStringList{"EXIF Data processed", "1 of 3: a.jpg"}));
    EXPECT_TRUE(recorder.notes.at(1).at(0).contains(QStringLiteral("not finished")))
        << recorder.notes.at(1).at(0).toStdString();
    EXPECT_EQ(recorder.notes.at(1).at(1), QStringLiteral("2 of 3: hang-here b.jpg"));
    EXPECT_EQ(startedSince(before), 1u);
    // The batch log shows that tag run as not run, and then what the stop left undone.
    const QString batchLog = QString::fromUtf8(testsupport::contentOf(batchLogPath()));
    EXPECT_TRUE(batchLog.contains("shellCmd : " + QLatin1String(kNotRunMark) + shellQuoted(standIn, {}) + ' '))
        << batchLog.toStdString();
    EXPECT_EQ(batchLog.count("\nShell error : not run\nShell result : " + recorder.notes.at(1).at(0) + '\n'), 1);
    EXPECT_TRUE(batchLog.endsWith(asLogNotes({App::ltProcessingStopped(), "1 file(s) not written.", files.at(2)})))
        << batchLog.toStdString();
    QFile log(exiftoolStandInLog(dir.path()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> starts = log.readAll().trimmed().split('\n');
    EXPECT_EQ(starts, (QList<QByteArray>{"-ver", "-stay_open True -@ -"}));
    expectAllEnded();
}
