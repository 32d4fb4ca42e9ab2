// The process button's batch: the job is read from the main window's form.
#include "batch_fixture.h"

#include "../platform/exiftool_stand_in.h"
#include "app/menu_bar.h"
#include "app/message_dialog.h"
#include "batch/batch_services.h"
#include "batch/batch_stop.h"
#include "platform/exiftool_session.h"
#include "platform/test_seams.h"
#include "mainwindow/window1.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <csignal>

// Drives the process button end to end. Each test fills Window1's form, calls
// app().processBatch(), and checks the tags written with ExifTool, the tidied form fields, the
// status line, and the notifications and problems reported. Most tests use the recorder's batch
// services, while setBatchServicesForTesting({}) hands the batch the application's own message
// dialog, notifications and list reset, which are read back through the seams. In the form test
// the +10 seconds field steps each file by ten seconds, so the first file gets 05:00:00 and the
// third 05:00:20. Later tests check refusals before any file is touched, and that Quit, closing
// the window or a stop request ends a batch after its current file.
TEST_F(ProcessBatchTest, ReadsTheFormWritesNormalisedFieldsAndReports)
{
    Window1 *w = Window1::instance();
    QStringList names;
    // Spaces and a literal $(x) in the names must reach the written files unchanged; the zero
    // padding keeps list order the same as creation order.
    for (int i = 0; i < 3; ++i)
        names << QStringLiteral("f %1 $(x).jpg").arg(i, 2, 10, QLatin1Char('0'));
    const QStringList files = jpegs(names);
    w->showFileList();

    // The written caption is trimmed of its outer spaces but keeps its inner quotes, as checked
    // below.
    w->EditCaption()->setText(QStringLiteral("  Caption \"q\"  "));
    w->EditArtist()->setEditText(QStringLiteral("Artist"));
    w->EditKeyword()->setPlainText(QString());
    w->CheckBoxOverwrite()->setChecked(true);
    w->CheckBoxCreateDate()->setChecked(true);
    w->EditYear()->setText(QStringLiteral("2021"));
    w->EditMonth()->setText(QStringLiteral("07"));
    // After the batch, " 4 " reads 4, "5.9" reads 5 (cut, not rounded), "+10" reads 10, and the
    // empty minute and sub-second fields read 0.
    w->EditDay()->setText(QStringLiteral(" 4 "));
    w->EditHour()->setText(QStringLiteral("5.9"));
    w->EditSecond1()->setText(QStringLiteral("+10"));
    // A negative latitude is written as South.
    w->GeoLatitude()->setText(QStringLiteral("-10.5"));
    w->LensFocalMin()->setEditText(QStringLiteral("35"));
    w->LensApertureFMin()->setEditText(QStringLiteral("2"));
    QTableWidget *grid = w->EditOwnTags();
    // The own-tags grid may start smaller than one row of three columns; its first row is made to
    // read Rating = 4.
    grid->setRowCount(qMax(grid->rowCount(), 1));
    grid->setColumnCount(qMax(grid->columnCount(), 3));
    grid->setItem(0, 0, new QTableWidgetItem(QStringLiteral("Rating")));
    grid->setItem(0, 1, new QTableWidgetItem(QStringLiteral("=")));
    grid->setItem(0, 2, new QTableWidgetItem(QStringLiteral("4")));
    // useDate 0 makes the batch check and write the form's date; the later tests use 1, which
    // skips the date checks.
    app().useDate = 0;
    ASSERT_EQ(app().isStatic, 0);  // the form's own rule: a date is set

    app().processBatch();

    ASSERT_TRUE(recorder.problems.isEmpty()) << recorder.problems.join("|").toStdString();
    EXPECT_FALSE(app().isProcessing);
    EXPECT_EQ(w->EditMonth()->text(), QStringLiteral("7"));
    EXPECT_EQ(w->EditDay()->text(), QStringLiteral("4"));
    EXPECT_EQ(w->EditHour()->text(), QStringLiteral("5"));
    EXPECT_EQ(w->EditMinute()->text(), QStringLiteral("0"));
    EXPECT_EQ(w->EditSecond1()->text(), QStringLiteral("10"));
    EXPECT_EQ(w->EditSubSecond1()->text(), QStringLiteral("0"));
    EXPECT_EQ(w->ProcInfo()->text(), QStringLiteral("Processing finished. 3 file(s) processed."));
    // The progress notice is shown once for the whole batch, not once per file.
    EXPECT_EQ(recorder.progressShown, 1);

    const auto first = tags(files.first(), {"ImageDescription", "Artist", "DateTimeOriginal", "GPSLatitudeRef",
                                            "LensInfo", "Rating"});
    EXPECT_EQ(first["ImageDescription"], QStringLiteral("Caption \"q\""));
    EXPECT_EQ(first["Artist"], QStringLiteral("Artist"));
    EXPECT_EQ(first["DateTimeOriginal"], QStringLiteral("2021:07:04 05:00:00"));
    EXPECT_EQ(first["GPSLatitudeRef"], QStringLiteral("South"));
    EXPECT_EQ(first["LensInfo"], QStringLiteral("35mm f/2"));
    EXPECT_EQ(first["Rating"], QStringLiteral("4"));
    EXPECT_EQ(tag(files.last(), "DateTimeOriginal"), QStringLiteral("2021:07:04 05:00:20"));
    // Notes are kept in file order, so index 2 is the third file's.
    EXPECT_EQ(recorder.notes.at(2), (QStringList{"EXIF Data processed", "3 of 3: " + names.last()}));
}

TEST_F(ProcessBatchTest, ProblemsStopTheBatchAndClearTheFlag)
{
    Window1 *w = Window1::instance();
    const QStringList files = jpegs({"p.jpg"});
    // A two-digit year fails the checks, so nothing is written and the file list is kept for
    // another try.
    w->EditYear()->setText(QStringLiteral("99"));
    w->EditCaption()->setText(QStringLiteral("never"));
    app().useDate = 0;
    app().processBatch();
    ASSERT_EQ(recorder.problems.size(), 1);
    // The recorder receives problems ended by \r; the application's dialog shows each one on its
    // own line, as the test after the next one checks.
    EXPECT_TRUE(recorder.problems.first().startsWith(QStringLiteral("Incorrect year : 99\r")));
    EXPECT_FALSE(app().isProcessing);
    EXPECT_EQ(app().theFiles, files);
    EXPECT_EQ(tag(files.first(), "ImageDescription"), QString());
}

TEST_F(ProcessBatchTest, GeotagPresetsAreWrittenAsTheyMeanOrRefusedBeforeAnyFile)
{
    Window1 *w = Window1::instance();
    // Each preset's fields are joined with character 1: name, latitude, longitude, an empty fourth
    // field, and altitude.
    const QChar sep(1);
    app().setCoords = {"52.139614", "6.2078", QStringList{"Rio", "-22.9068", "-43,1729", "", "-2.5"}.join(sep),
                       QStringList{"Typed", "22.9068 S", "43.1729 W", "", ""}.join(sep),
                       QStringList{"Too far", "95", "-200", "", "2 m"}.join(sep)};
    const QString path = jpegs({"g.jpg"}).first();
    auto position = [&] {
        return testsupport::exiftool({"-n", "-s3", "-EXIF:GPSLatitude", "-EXIF:GPSLatitudeRef", "-EXIF:GPSLongitude",
                                      "-EXIF:GPSLongitudeRef", "-EXIF:GPSAltitude", "-EXIF:GPSAltitudeRef",
                                      "-XMP:GPSLatitude", "-XMP:GPSLongitude", "--", path})
            .split('\n');
    };

    w->buildPopSetGeotags(QStringLiteral("Rio"));
    // Choosing a preset fills the form with its text as stored, comma decimal included.
    ASSERT_EQ(w->GeoLongitude()->text(), QStringLiteral("-43,1729"));
    app().useDate = 1;
    app().processBatch();
    ASSERT_TRUE(recorder.problems.isEmpty()) << recorder.problems.join("|").toStdString();
    // The Rio preset's signs become EXIF references (22.9068 S, 43.1729 W, altitude 2.5 with
    // reference 1), while the XMP fields keep the signed values.
    EXPECT_EQ(position(), (QStringList{"22.9068", "S", "43.1729", "W", "2.5", "1", "-22.9068", "-43.1729"}));

    // Refused with a line per field, before the file is touched.
    const QByteArray before = testsupport::contentOf(path);
    // Typed uses S and W suffixes instead of signs and fails the latitude and longitude checks;
    // Too far is out of range in both and its altitude of 2 m is refused too, each line ending in
    // \r.
    const std::pair<const char *, QString> refused[] = {
        {"Typed", App::ltCheckLatitude() + '\r' + App::ltCheckLongitude() + '\r'},
        {"Too far", App::ltCheckLatitude() + '\r' + App::ltCheckLongitude() + '\r' + App::ltCheckElevation() + '\r'}};
    for (const auto &[preset, lines] : refused) {
        recorder.problems.clear();
        // The list is set again each round so that every refused preset is tried against the same
        // single file.
        app().theFiles = {path};
        w->buildPopSetGeotags(QString::fromLatin1(preset));
        app().processBatch();
        EXPECT_EQ(recorder.problems, QStringList{lines}) << preset;
        EXPECT_EQ(testsupport::contentOf(path), before) << preset;
    }
}

TEST_F(ProcessBatchTest, TheApplicationsOwnNoticeNotificationsAndListReset)
{
    setBatchServicesForTesting({});  // the real message dialog, notifications and list reset
    Window1 *w = Window1::instance();
    const QStringList files = jpegs({"one.jpg", "two.jpg"});
    app().theFiles << dir.file("missing.jpg") << dir.path();  // skipped: gone, and a folder
    w->showFileList();
    w->EditCaption()->setText(QStringLiteral("c"));
    app().useDate = 1;  // no date checks; the creation date where the file system has one
    seams::notificationsPosted().clear();
    bool noticeWithoutButton = false;
    // This runs when the batch moves the list's current row, that is, while it is processing: the
    // open message must be the notice without its button.
    QObject::connect(w->FileList(), &QListWidget::currentRowChanged, w, [&] {
        if (Message *m = Message::current())
            noticeWithoutButton = m->isNotice() && !m->PushButton1()->isVisible();
    });

    app().processBatch();

    EXPECT_TRUE(noticeWithoutButton);
    EXPECT_EQ(Message::current(), nullptr);
    EXPECT_FALSE(app().isProcessing);
    EXPECT_TRUE(app().theFiles.isEmpty());
    EXPECT_EQ(w->FileList()->count(), 1);  // the placeholder row
    const QList<QStringList> &posted = seams::notificationsPosted();
    // One notification per processed file plus the closing one; the two skipped entries add none.
    ASSERT_EQ(posted.size(), 3);
    // (the list shows its entries sorted, and the batch follows the list)
    EXPECT_EQ(posted.at(0).at(0), QStringLiteral("EXIF Data processed"));
    // The total of 4 counts the skipped entries too.
    EXPECT_TRUE(posted.at(0).at(1).endsWith(QStringLiteral(" of 4: one.jpg"))) << posted.at(0).at(1);
    EXPECT_EQ(posted.at(2), (QStringList{"Processing finished", "2 file(s) processed. 2 file(s) not written."}));
    EXPECT_EQ(tag(files.at(1), "ImageDescription"), QStringLiteral("c"));
    // The entries skipped are named after the batch, and not counted as processed, in the
    // status line as in the notification.
    EXPECT_EQ(w->ProcInfo()->text(), QStringLiteral("Processing finished. 2 file(s) processed. 2 file(s) not written."));
    // The not-written message comes after the batch; answer 1 is scripted for it, and qWaitFor
    // keeps the event loop running until it appears.
    seams::scriptMessageAnswers({1});
    ASSERT_TRUE(QTest::qWaitFor([] { return !seams::messagesShown().isEmpty(); }, 60000));
    ASSERT_EQ(seams::messagesShown().size(), 1);
    // The title, a blank line, the reason with its count, then each skipped path, the folder
    // first.
    EXPECT_EQ(seams::messagesShown().at(0).split('\n'),
              (QStringList{App::ltNotWrittenHead(), "", "2 file(s): The file was not found.", dir.path(),
                           dir.file("missing.jpg")}));
}

TEST_F(ProcessBatchTest, TheProblemMessageShowsOneProblemPerLine)
{
    setBatchServicesForTesting({});
    Window1 *w = Window1::instance();
    jpegs({"p.jpg"});
    w->EditYear()->setText(QStringLiteral("99"));
    w->EditMonth()->setText(QStringLiteral("13"));
    app().useDate = 0;
    seams::scriptMessageAnswers({1});
    app().processBatch();
    ASSERT_EQ(seams::messagesShown().size(), 1);
    // Two bad fields give two lines, and the trailing newline adds an empty third part when split.
    EXPECT_EQ(seams::messagesShown().first().split('\n').size(), 3) << seams::messagesShown().first();
    EXPECT_TRUE(seams::messagesShown().first().startsWith("Incorrect year : 99\nIncorrect month : 13 (01...12)\n"));
}

// Quitting during a batch, with the application's own event loop running: the user can
// always end the program, also while ExifTool is stuck.
TEST_F(ProcessBatchTest, QuitOrClosingTheWindowEndsTheBatchAfterTheCurrentFileAndThenTheProgram)
{
    constexpr int kWaitMs = 600;
    // The stuck cases wait out this stop wait for b.jpg; the elapsed checks below use it as their
    // lower bound and add 3 s as the upper.
    setBatchStopWaitForTesting(kWaitMs);
    const struct {
        const char *what;
        bool stuck;    // the second file's ExifTool is stopped (SIGSTOP) before it answers
        bool viaMenu;  // Quit from the menu, otherwise the main window is closed
    } cases[] = {
        {"Quit while ExifTool answers", false, true},
        {"Quit while ExifTool is stopped", true, true},
        {"closing the window while ExifTool is stopped", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Window1 *w = Window1::instance();
        const QStringList files = jpegs({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
        w->showFileList();
        w->show();
        w->EditCaption()->setText(QStringLiteral("q"));
        app().useDate = 1;
        recorder.notes.clear();
        qint64 stopped = 0;
        QElapsedTimer sinceQuit;
        const auto quit = [&] {
            // The timer starts at the moment of Quit, so the elapsed checks measure only the time
            // from Quit to the end of the program.
            sinceQuit.start();
            if (c.viaMenu)
                MenuBar1::item(QStringLiteral("FileQuit"))->trigger();
            else
                Window1::instance()->close();
        };
        setBatchServicesForTesting([&] {
            BatchServices s = recorder.services();
            // The progress notice is open, as in the application.
            s.showProgress = applicationBatchServices().showProgress;
            s.closeMessage = applicationBatchServices().closeMessage;
            s.notify = [&](const QStringList &note) {
                recorder.notes << note;
                // Only the first notification acts, which comes right after a.jpg is written.
                if (recorder.notes.size() != 1)
                    return;
                if (!c.stuck) {
                    quit();
                    return;
                }
                // The next command finds ExifTool stopped; Quit comes while the batch waits.
                stopped = ExifToolSession::startedProcessIds().last();
                ::kill(pid_t(stopped), SIGSTOP);
                QTimer::singleShot(100, qApp, quit);
            };
            return s;
        });
        // Should the batch not end, the stopped ExifTool goes on after a while, and the
        // loop ends with a failure.
        QTimer safety;
        safety.setSingleShot(true);
        QObject::connect(&safety, &QTimer::timeout, [&] {
            if (stopped)
                ::kill(pid_t(stopped), SIGCONT);
            QCoreApplication::exit(1);
        });
        safety.start(20000);
        // Closing the last window must end exec() in the window case; the setting is switched back
        // afterwards so later cases and tests keep their windows.
        QApplication::setQuitOnLastWindowClosed(true);
        // The batch starts from inside the running loop, so Quit and close go through the real
        // exec().
        QTimer::singleShot(0, qApp, [] { app().processBatch(); });
        const int code = QCoreApplication::exec();
        QApplication::setQuitOnLastWindowClosed(false);
        safety.stop();

        EXPECT_EQ(code, 0);
        ASSERT_TRUE(sinceQuit.isValid());
        EXPECT_LT(sinceQuit.elapsed(), kWaitMs + 3000);
        EXPECT_FALSE(Window1::exists());
        EXPECT_EQ(Message::current(), nullptr);
        EXPECT_FALSE(app().isProcessing);
        // The first file was written; the batch went no further than the current file.
        ASSERT_EQ(recorder.notes.size(), c.stuck ? 2 : 1);
        EXPECT_EQ(recorder.notes.at(0), (QStringList{"EXIF Data processed", "1 of 4: a.jpg"}));
        const auto written = tagsOfAll(files, {"ImageDescription"});
        ASSERT_EQ(written.size(), files.size());
        for (int i = 0; i < files.size(); ++i)
            EXPECT_EQ(written.at(i).value("ImageDescription"), i == 0 ? QStringLiteral("q") : QString()) << i;
        if (c.stuck) {
            EXPECT_GE(sinceQuit.elapsed(), kWaitMs);
            EXPECT_TRUE(recorder.notes.at(1).at(0).contains(QStringLiteral("not finished")))
                << recorder.notes.at(1).at(0).toStdString();
            EXPECT_EQ(recorder.notes.at(1).at(1), QStringLiteral("2 of 4: b.jpg"));
            // The stopped process must be gone, not left frozen, once the batch has ended.
            EXPECT_FALSE(sessionProcessAlive(stopped)) << "no ExifTool is left stopped";
        }
        // The interrupted write must leave no ExifTool temporary file in the folder.
        EXPECT_EQ(QDir(dir.path()).entryList({"*_exiftool_tmp"}, QDir::Files), QStringList());
    }
    setBatchStopWaitForTesting(0);
}

TEST_F(BatchTest, AStopRequestEndsTheRenameAndFileDateWalkAfterTheCurrentFile)
{
    const QStringList files = jpegs({"a.jpg", "b.jpg", "c.jpg"});
    requestBatchStop();  // no batch runs: nothing to stop
    EXPECT_FALSE(batchStopRequested());

    QStringList handled;
    {
        ExifToolSession exiftool(app().pathToExiftool);
        // While this object lives, a batch counts as running, so stop requests take effect until
        // it is destroyed at the closing brace.
        const StoppableBatch running(exiftool, [] {});
        BatchState s;
        s.lastFile = files.size() - 1;
        // The handler asks for a stop on the first file, so the walk must not reach b.jpg or
        // c.jpg.
        forEachPassFile(s, files, BatchWork::Rename, QStringLiteral("missing"), [](const QStringList &) {},
                        [&](const QString &path, const QFileInfo &) {
                            handled << path;
                            requestBatchStop();
                        });
        EXPECT_TRUE(batchStopRequested());
    }
    EXPECT_EQ(handled, QStringList{files.first()});
    EXPECT_FALSE(batchStopRequested()) << "the request ends with its batch";
}
