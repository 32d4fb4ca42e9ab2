// What a batch did, as the window shows it: the status line at the end and the list of the files
// not handled as asked, made from the outcomes the batch records where it decides them.
#include "batch_fixture.h"

#include "batch/batch_run.h"
#include "batch/file_outcomes.h"

#include <QFile>
#include <QFileInfo>

namespace {

FileProblem problem(qint64 index, BatchWork work, const QString &reason)
{
    return {index, QStringLiteral("/p/f%1.jpg").arg(index), work, reason};
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString logText()
{
    return QString::fromUtf8(bytesOf(batchLogPath()));
}

} // namespace

TEST(BatchEndStatus, CountsWhatWasWrittenAndWhatWasNot)
{
    const struct {
        const char *name;
        qint64 entries;
        bool changed;
        QList<FileProblem> problems;
        QString status;
    } cases[] = {
        {"every file written", 12, true, {}, "Processing finished. 12 file(s) processed."},
        {"nothing to write", 3, false, {}, "Processing finished. No files processed."},
        {"one of two not written", 2, true, {problem(1, BatchWork::Tags, "Error: x")},
         "Processing finished. 1 file(s) processed. 1 file(s) not written."},
        {"none written", 2, false,
         {problem(0, BatchWork::Tags, "Error: x"), problem(1, BatchWork::Tags, "Error: y")},
         "Processing finished. No files processed. 2 file(s) not written."},
        {"a file with two reasons counts once", 5, true,
         {problem(3, BatchWork::Tags, "Error: copy kept"), problem(3, BatchWork::Tags, "Error: run failed")},
         "Processing finished. 4 file(s) processed. 1 file(s) not written."},
        {"not renamed and dates kept are processed, and counted apart", 4, true,
         {problem(0, BatchWork::Tags, "The file was not found."), problem(1, BatchWork::Rename, "File not renamed: x"),
          problem(2, BatchWork::Rename, "File not renamed: y"), problem(2, BatchWork::FileDates, "File dates not modified")},
         "Processing finished. 3 file(s) processed. 1 file(s) not written. 2 file(s) not renamed. "
         "1 file(s) kept their file dates."},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(batchEndStatus(c.entries, c.changed, c.problems), c.status) << c.name;
        // The end notification's detail counts alike.
        EXPECT_EQ("Processing finished. " + batchEndDetail(c.entries, c.changed, c.problems), c.status) << c.name;
    }
}

TEST(FileProblemReport, NamesEachFileInListOrderWithItsWholeReason)
{
    EXPECT_EQ(fileProblemReport({}), QStringList());

    const QString longReason = QStringLiteral("Error: ") + QString(5000, QLatin1Char('w'));
    QList<FileProblem> problems;
    addFileProblem(problems, problem(4, BatchWork::Tags, longReason));
    addFileProblem(problems, problem(1, BatchWork::Tags, "The file was not found."));
    addFileProblem(problems, problem(1, BatchWork::Rename, "The file was not found.")); // met again in pass 2
    addFileProblem(problems, problem(4, BatchWork::FileDates, "File dates not modified"));
    addFileProblem(problems, problem(2, BatchWork::Rename, "File not renamed: 'a' could not be renamed to 'b.jpg'\nError 105=taken\n"));

    EXPECT_EQ(fileProblemReport(problems),
              (QStringList{App::ltNotWrittenHead(), "", "/p/f1.jpg: The file was not found.", "",
                           "/p/f2.jpg: File not renamed: 'a' could not be renamed to 'b.jpg'\nError 105=taken", "",
                           "/p/f4.jpg: " + longReason, "/p/f4.jpg: File dates not modified"}));
}

// A reason several files share is said once, with their count, and the files are named below
// it; the block stands where its first file stands, beside the files with reasons of their own.
TEST(FileProblemReport, AReasonSharedBySeveralFilesIsSaidOnceWithTheirCount)
{
    const QString dates = QStringLiteral("File dates not modified: ") + App::ltMsgSetfile();
    QList<FileProblem> problems;
    for (qint64 i : {4, 0, 2})
        addFileProblem(problems, problem(i, BatchWork::FileDates, dates));
    addFileProblem(problems, problem(1, BatchWork::Tags, "Error: its own"));
    addFileProblem(problems, problem(3, BatchWork::Tags, "The file was not found."));
    addFileProblem(problems, problem(5, BatchWork::Tags, "The file was not found.\n")); // the same, said alike
    addFileProblem(problems, problem(2, BatchWork::Tags, "Error: also its own"));

    EXPECT_EQ(fileProblemReport(problems),
              (QStringList{App::ltNotWrittenHead(),
                           "", "3 file(s): " + dates, "/p/f0.jpg", "/p/f2.jpg", "/p/f4.jpg",
                           "", "/p/f1.jpg: Error: its own",
                           "", "/p/f2.jpg: Error: also its own",
                           "", "2 file(s): The file was not found.", "/p/f3.jpg", "/p/f5.jpg"}));
}

// What the log says when the user quits during a batch: that it was stopped, and for each work
// asked for, the files it did not reach.
TEST(StoppedBatchReport, NamesTheFilesLeftUndoneByEachWork)
{
    const QStringList files{"/p/a.jpg", "", "/p/c.jpg", "/p/d.jpg"};
    const QList<bool> untouched{false, false, true, false};
    const struct {
        const char *name;
        QList<UndoneWork> undone;
        QStringList lines;
    } cases[] = {
        {"stopped after the last file", {{BatchWork::Tags, 4}}, {App::ltProcessingStopped()}},
        {"stopped in pass 1, renaming asked",
         {{BatchWork::Tags, 2}, {BatchWork::Rename, 0}},
         {App::ltProcessingStopped(), "2 file(s) not written.", "/p/c.jpg", "/p/d.jpg", "2 file(s) not renamed.",
          "/p/a.jpg", "/p/d.jpg"}},
        {"stopped in the file-date pass",
         {{BatchWork::FileDates, 1}},
         {App::ltProcessingStopped(), "1 file(s) kept their file dates.", "/p/d.jpg"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(stoppedBatchReport(files, files.size() - 1, c.undone, untouched), c.lines) << c.name;
}

// A folder with a good JPEG and the first 300 bytes of a camera JPEG: the broken one is left as
// it was, and the batch says so, whole, where it can be read after the batch.
TEST_F(BatchTest, ABrokenFileIsNamedWithItsReasonAfterTheBatchAndInTheLog)
{
    const QString camera = dir.file(QStringLiteral("camera.jpg"));
    ASSERT_TRUE(testsupport::makeJpeg(camera, 64, 48));
    testsupport::exiftool({"-overwrite_original", "-Make=Maker", "-Model=M1", "-DateTimeOriginal=2021:07:04 05:06:07",
                           "--", camera});
    const QString broken = dir.file(QStringLiteral("broken.jpg"));
    {
        QFile out(broken);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytesOf(camera).left(300));
    }
    const QString ok = dir.file(QStringLiteral("ok.jpg"));
    ASSERT_TRUE(testsupport::makeJpeg(ok));
    app().theFiles = {broken, ok};

    BatchJob job;
    job.overwrite = true;
    job.caption = QStringLiteral("cap");
    run(job);

    EXPECT_EQ(bytesOf(broken).size(), 300);
    EXPECT_EQ(tag(ok, QStringLiteral("ImageDescription")), QStringLiteral("cap"));
    // The notifications are those of every batch; the last counts the file not written.
    ASSERT_EQ(recorder.notes.size(), 3);
    EXPECT_EQ(recorder.notes.at(1), (QStringList{"EXIF Data processed", "2 of 2: ok.jpg"}));
    EXPECT_EQ(recorder.notes.at(2), (QStringList{"Processing finished", "1 file(s) processed. 1 file(s) not written."}));
    // (its segments cannot be measured, so it is refused before ExifTool would find it corrupt)
    const QString reason = recorder.notes.at(0).at(0);
    EXPECT_EQ(recorder.notes.at(0).at(1), QStringLiteral("1 of 2: broken.jpg"));
    EXPECT_EQ(reason, errorHeadline(App::ltErrorMeasureSegments()));
    EXPECT_TRUE(reason.contains(QStringLiteral("damaged or cut short"))) << reason.toStdString();

    const QStringList report{App::ltNotWrittenHead(), "", broken + ": " + reason.trimmed()};
    EXPECT_EQ(recorder.afterBatch, QStringList{report.join('\n')});
    EXPECT_TRUE(logText().endsWith(asLogNotes(report))) << logText().toStdString();
}

// The rename and file-date passes name what they could not do, and a file gone before the batch
// reached it is named once, not once a pass.
TEST_F(BatchTest, FilesNotRenamedOrWithoutNewDatesAndFilesGoneAreNamed)
{
    const QStringList files = jpegs({"dated.jpg", "gone.jpg", "undated.jpg"});
    testsupport::exiftool({"-overwrite_original", "-DateTimeOriginal=2021:07:04 05:06:07", "--", files.at(0)});
    ASSERT_TRUE(QFile::remove(files.at(1)));

    BatchJob job;
    job.overwrite = true;
    job.caption = QStringLiteral("cap");
    job.rename = true;
    job.docname = QStringLiteral("%d_%n");
    job.createDateFile = true; // which this system cannot set
    run(job);

    const QString renamed = dir.file(QStringLiteral("20210704_dated.jpg"));
    ASSERT_TRUE(QFileInfo::exists(renamed));
    ASSERT_EQ(recorder.afterBatch.size(), 1);
    EXPECT_EQ(recorder.afterBatch.at(0).split('\n'),
              (QStringList{App::ltNotWrittenHead(), "",
                           renamed + ": File dates not modified: " + App::ltMsgSetfile(), "",
                           files.at(1) + ": The file was not found.", "",
                           files.at(2) + ": File not renamed: 'undated' could not be renamed to '%d_undated.jpg'",
                           "Error 2=No valid dates found in EXIF data."}));
    EXPECT_EQ(tag(dir.file("undated.jpg"), QStringLiteral("ImageDescription")), QStringLiteral("cap"));
}
