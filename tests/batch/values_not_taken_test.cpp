// A value the user typed is, for every file of the batch, written as plain ExifTool writes it,
// or named after the batch with the files that did not take it; a file ExifTool left as it
// was is named as such. What ExifTool does with each file is the judge.

#include "batch/value_outcomes.h"
#include "batch_fixture.h"

#include <QFile>
#include <QImage>
#include <functional>

namespace {

enum FileKind { CameraJpeg = 1, Video = 2, Png = 4 };

struct NotTakenCase {
    const char *kind;                       // the kind of outcome
    std::function<void(BatchJob &)> typed;  // the value, where the user typed it
    const char *named;                      // how the message names the value
    int namedWith;                          // the files it is named with (FileKind bits)
};

void PrintTo(const NotTakenCase &c, std::ostream *out) { *out << c.kind; }

QString logText() { return QString::fromUtf8(testsupport::contentOf(batchLogPath())); }

class ValuesNotTakenBatch : public BatchTest, public ::testing::WithParamInterface<NotTakenCase> {
protected:
    // A camera JPEG (maker notes, EXIF, IPTC), a video and a PNG, in that order.
    QList<std::pair<int, QString>> makeFiles()
    {
        QList<std::pair<int, QString>> files{{CameraJpeg, dir.file("camera.jpg")},
                                             {Video, dir.file("clip.mp4")},
                                             {Png, dir.file("picture.png")}};
        EXPECT_TRUE(QFile::copy(testsupport::samplesDir() + "/Canon.jpg", files[0].second));
        EXPECT_TRUE(QFile(files[0].second).setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        EXPECT_TRUE(testsupport::makeVideo(files[1].second));
        QImage picture(16, 12, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        EXPECT_TRUE(picture.save(files[2].second, "PNG"));
        app().theFiles.clear();
        for (const auto &file : files)
            app().theFiles << file.second;
        return files;
    }
};

} // namespace

TEST_P(ValuesNotTakenBatch, EachValueIsNamedWithTheFilesThatDidNotTakeItAndWrittenAsPlainExifToolWritesIt)
{
    if (testsupport::samplesDir().isEmpty())
        GTEST_SKIP() << "the camera samples are not there";
    const NotTakenCase c = GetParam();
    const QList<std::pair<int, QString>> files = makeFiles();
    QList<QByteArray> before;
    for (const auto &file : files)
        before << testsupport::contentOf(file.second);

    BatchJob job;
    job.overwrite = true;
    c.typed(job);
    run(job);

    ASSERT_TRUE(recorder.problems.isEmpty()) << recorder.problems.join('\n');
    // Every file was written: the counts stay what they were.
    ASSERT_FALSE(recorder.notes.isEmpty());
    EXPECT_EQ(recorder.notes.last().value(1), "3 " + App::ltProcessedCount());
    ASSERT_EQ(recorder.afterBatch.size(), 1);
    const QString message = recorder.afterBatch.first();
    EXPECT_TRUE(message.startsWith(App::ltValuesNotTakenHead() + '\n')) << message;
    EXPECT_TRUE(message.contains(c.named)) << message;
    for (const auto &[kind, path] : files)
        EXPECT_EQ(message.contains(path), (c.namedWith & kind) != 0) << path << '\n' << message;

    // The log holds the commands as plain ExifTool runs them, and they give the same files.
    const QString log = logText();
    EXPECT_FALSE(log.contains(" -v")) << log;
    EXPECT_EQ(log.count("\nShell error : 0\nShell result : \n"), 3) << log;
    QStringList paths;
    for (const auto &file : files)
        paths << file.second;
    expectReplayGivesWhatTheBatchLeft(log, paths, before);
}

INSTANTIATE_TEST_SUITE_P(
    PlainExifToolTable, ValuesNotTakenBatch,
    ::testing::Values(
        // A tag only videos hold: the photos are left as they were.
        NotTakenCase{"tag of another kind of file",
                     [](BatchJob &job) { job.ownTags = {{"QuickTime:Title", "=", "Harbour"}}; },
                     "QuickTime:Title = Harbour", CameraJpeg | Png},
        // A tag ExifTool writes only where the file holds it, and names by the file's part
        // ("MakerNotes") rather than the maker's group: only the camera's own file takes it.
        NotTakenCase{"tag only one maker's files hold",
                     [](BatchJob &job) { job.ownTags = {{"Canon:OwnerName", "=", "Jane"}}; },
                     "Canon:OwnerName = Jane", Video | Png},
        // A field of the form that goes to IPTC alone, beside a value every file takes.
        NotTakenCase{"form field a video cannot take",
                     [](BatchJob &job) {
                         job.extraInfo = "Tripod";
                         job.ownTags = {{"XMP-dc:Title", "=", "Harbour"}};
                     },
                     "exifcamerainfo = Tripod", Video},
        // A value ExifTool converts for no tag of any of these files, videos included.
        NotTakenCase{"value no file can take",
                     [](BatchJob &job) { job.ownTags = {{"QuickTime:Rotation", "=", "45"}}; },
                     "QuickTime:Rotation = 45", CameraJpeg | Video | Png},
        // A value that differs from file to file: each file's own name as its document name.
        NotTakenCase{"value of the file's own",
                     [](BatchJob &job) { job.autoFillDocname = true; }, "documentname = clip.mp4", Video},
        // A shift over files that hold no date it moves (a video's dates are zero), named by
        // its row's caption with the amount as typed.
        NotTakenCase{"shift of dates a file does not hold",
                     [](BatchJob &job) { job.shift[ShiftDays] = "1"; }, "Fixed time to add or subtract: Days 1", Video | Png}));

// A removal over a file that holds nothing it removes: ExifTool leaves it as it was, and the
// message says so of that file alone.
TEST_F(BatchTest, AFileExifToolLeftUnchangedIsNamedAsSuch)
{
    const QStringList files = jpegs({"bare.jpg", "tagged.jpg"});
    testsupport::exiftool({"-overwrite_original", "-Artist=Jane", "--", files[1]});
    BatchJob job;
    job.overwrite = true;
    job.removeData = 1;
    run(job);

    ASSERT_EQ(recorder.afterBatch.size(), 1);
    const QString message = recorder.afterBatch.first();
    EXPECT_TRUE(message.contains(files[0] + ": " + App::ltFileLeftUnchanged())) << message;
    EXPECT_FALSE(message.contains(files[1])) << message;
    EXPECT_TRUE(tag(files[1], "Artist").isEmpty());
}
