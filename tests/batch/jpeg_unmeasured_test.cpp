// A JPEG file that must be measured before it is written, and cannot be, is left as it was
// with the true reason: no private temporary folder, no room there for the trial copies, a
// trial copy that cannot be written or read back. Never "too long", never written unmeasured.
#include "batch_fixture.h"
#include "iptc_bytes.h"

#include "formats/jpeg_metadata_segments.h"
#include "batch/jpeg_run_trial.h"
#include "batch/tag_run.h"
#include "batch/value_limits.h"
#include "platform/format_files.h"
#include "platform/instance_temp.h"
#include "platform/private_temp.h"
#include "platform/process_runner.h"

#include <QDir>
#include <QImage>
#include <QRandomGenerator>
#include <cerrno>
#include <sys/mount.h>

namespace {

// Set in the second program that runs a test inside a mount namespace of its own.
constexpr char kSmallTempVariable[] = "TARVELIN_TEST_SMALL_TEMP";

class UnmeasuredJpegTest : public BatchTest {
protected:
    // A JPEG whose IPTC caption holds `count` letters "é" in Latin-1, as ExifTool stores them
    // when the file declares no character set.
    QString latin1Jpeg(const QString &name, int count)
    {
        const QString path = jpegs({name}).value(0);
        testsupport::exiftool({"-m", "-overwrite_original", "-IPTC:Caption-Abstract=" + QString(count, QChar(0xe9)), "--", path});
        return path;
    }

    // The file's one notification before the end of the batch, which processed nothing and
    // counts it as not written.
    QStringList onlyNote()
    {
        EXPECT_TRUE(recorder.problems.isEmpty()) << recorder.problems.join("").toStdString();
        EXPECT_EQ(recorder.notes.size(), 2);
        EXPECT_EQ(recorder.notes.value(1).value(1), App::ltProcessedNone() + " 1 file(s) not written.");
        return recorder.notes.value(0);
    }
};

} // namespace

// The private temporary folder lies on a small file system: with room for the safety copy of
// a small file, but not for the trial copies its conversion and its tag run make; and without
// room for the safety copy of a large file whose conversion needs no trial.
TEST_F(UnmeasuredJpegTest, NoRoomForTheTrialOrSafetyCopiesLeavesTheFileAsItWasAndSaysSo)
{
    if (!qEnvironmentVariableIsSet(kSmallTempVariable)) {
        const testsupport::TestAgainRun child = testsupport::runTestAgain(
            {.variable = kSmallTempVariable, .as = testsupport::TestAgain::As::OwnUserNamespace});
        if (!child.output.contains(QLatin1String("[ RUN      ]")))
            GTEST_SKIP() << "no mount namespace of our own: " << child.output.toStdString();
        EXPECT_TRUE(child.passed()) << child.output.toStdString();
        return;
    }
    const QString small = dir.file("small temp");
    ASSERT_TRUE(QDir().mkpath(small));
    ASSERT_EQ(::mount("tarvelin-test", QFile::encodeName(small).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                      "size=64k,mode=0755"), 0)
        << qt_error_string(errno).toStdString();
    {
        testsupport::EnvironmentScope temp("TMPDIR", QFile::encodeName(small));
        const QString folder = instanceTempFolder();
        ASSERT_TRUE(folder.startsWith(small)) << folder.toStdString();

        // 20 kB of Latin-1 text: 40 kB in UTF-8, beyond what one dataset holds in its usual form.
        const QString file = latin1Jpeg("Köln 20k.jpg", 20000);
        const QByteArray before = testsupport::contentOf(file);
        BatchJob job;
        job.overwrite = true;
        job.keywords = QString::fromUtf8("Москва");
        run(job);

        EXPECT_EQ(onlyNote(), QStringList({App::ltError() + ": " + App::ltErrorMeasureNoRoom().arg(folder, qt_error_string(ENOSPC)),
                                           "1 of 1: Köln 20k.jpg"}));
        EXPECT_EQ(testsupport::contentOf(file), before);
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty()) << QDir(folder).entryList(QDir::Files).join(", ").toStdString();

        // A picture of 100 kB at least, whose four letters of Latin-1 need no trial.
        recorder = {};
        const QString large = jpegs({"Köln large.jpg"}).value(0);
        QImage noise(300, 300, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, QRandomGenerator::global()->generate());
        ASSERT_TRUE(noise.save(large, "JPEG", 100));
        testsupport::exiftool({"-m", "-overwrite_original", "-IPTC:City=" + QString(4, QChar(0xe9)), "--", large});
        ASSERT_GT(QFileInfo(large).size(), 100000);
        const QByteArray largeBefore = testsupport::contentOf(large);
        run(job);
        // The safety copy goes into the private folder itself, where it is kept should it be needed.
        const QString privateFolder = privateTempFolderNow();
        EXPECT_EQ(onlyNote(), QStringList({App::ltError() + ": "
                                               + App::ltErrorSafetyCopyNoRoom().arg(privateFolder, qt_error_string(ENOSPC)),
                                           "1 of 1: Köln large.jpg"}));
        EXPECT_EQ(testsupport::contentOf(large), largeBefore);
        EXPECT_TRUE(testsupport::filesUnder(privateFolder).isEmpty())
            << testsupport::filesUnder(privateFolder).join(", ").toStdString();
    }
    ::umount2(QFile::encodeName(small).constData(), MNT_DETACH);
}

TEST_F(UnmeasuredJpegTest, WithoutAPrivateTemporaryFolderTheTrueReasonIsGiven)
{
    // Neither the system temp folder nor the cache folder can hold a folder: a file stands
    // where their folders would be.
    const QString blocker = dir.file("a file");
    ASSERT_TRUE(testsupport::writeFile(blocker, "not a folder"));
    testsupport::EnvironmentScope temp("TMPDIR", QFile::encodeName(blocker + "/tmp"));
    testsupport::EnvironmentScope cache("XDG_CACHE_HOME", QFile::encodeName(blocker + "/cache"));
    ASSERT_TRUE(privateTempFolderNow().isEmpty());

    // A caption the quick bound cannot settle on any file: only a trial copy measures it.
    const QString measured = jpegs({"long caption.jpg"}).value(0);
    QByteArray before = testsupport::contentOf(measured);
    BatchJob job;
    job.overwrite = true;
    job.caption = QString(9000, QLatin1Char('a'));
    run(job);
    EXPECT_EQ(onlyNote(), QStringList({App::ltError() + ": "
                                           + App::ltErrorMeasureNoFolder().arg(blocker + ": " + qt_error_string(ENOTDIR)),
                                       "1 of 1: long caption.jpg"}));
    EXPECT_EQ(testsupport::contentOf(measured), before);

    // A six-letter keyword beyond Latin-1 for a file whose IPTC is Latin-1: the quick bound
    // proves it fits after the conversion, so no trial copy is needed; but the conversion
    // stays only with its tag run, which needs a safety copy, and that says why it has none.
    recorder = {};
    const QString converted = latin1Jpeg("Köln.jpg", 4);
    before = testsupport::contentOf(converted);
    BatchJob keyword;
    keyword.overwrite = true;
    keyword.keywords = QString::fromUtf8("Москва");
    run(keyword);
    EXPECT_EQ(onlyNote(), QStringList({App::ltError() + ": "
                                           + App::ltErrorSafetyCopyNoFolder().arg(blocker + ": " + qt_error_string(ENOTDIR)),
                                       "1 of 1: Köln.jpg"}));
    EXPECT_EQ(testsupport::contentOf(converted), before);
}

namespace {

// The run a batch sends a plain JPEG for a caption of `length` letters.
QStringList captionRun(const QString &path, int length)
{
    BatchJob job;
    job.overwrite = true;
    BatchState s;
    s.args = {"-caption-abstract=" + QString(length, QLatin1Char('c')), "-description=" + QString(length, QLatin1Char('c'))};
    return tagRunArguments(job, s, path);
}

} // namespace

// Trial copies that ExifTool wrote and that cannot be read back, or that ExifTool could not
// write for a reason of its own: no measure, and the reason given.
TEST_F(UnmeasuredJpegTest, ATrialCopyNotWrittenOrNotReadableLeavesTheFileUnmeasured)
{
    testsupport::EnvironmentScope temp("TMPDIR", QFile::encodeName(dir.path()));
    const QString folder = privateTempFolderNow();
    const QString file = jpegs({"photo.jpg"}).value(0);
    // Beyond the quick bound on its own: a trial is needed.
    const QStringList run = captionRun(file, 30000);
    const std::optional<JpegSegments> now = readJpegSegments(file);
    ASSERT_TRUE(now);
    ASSERT_FALSE(quickBoundKeepsBlocksWhole(*now, run));

    int copies = 0;
    const CopyWriter realCopy = [&](const QStringList &arguments) {
        ++copies;
        return runProgram(app().pathToExiftool, arguments);
    };
    EXPECT_EQ(judgeJpegRuns(file, metadataPlacesAt(file), {run}, realCopy).kind, JpegRunsVerdict::Kind::Fits);
    EXPECT_EQ(copies, 1);

    const struct {
        const char *name;
        CopyWriter writeCopy;
        QString why;
    } cases[] = {
        {"a copy cut to one byte after ExifTool wrote it",
         [&](const QStringList &arguments) {
             const ProcessResult written = realCopy(arguments);
             const QString copy = arguments.at(arguments.indexOf("-o") + 1);
             EXPECT_TRUE(QFile::resize(copy, 1));
             return written;
         },
         App::ltErrorMeasureUnread()},
        {"ExifTool fails the copy with room to spare",
         [](const QStringList &) { return ProcessResult{1, "Error: Error writing output file - photo.jpg\n"}; },
         App::ltErrorMeasureCopy().arg("Error: Error writing output file - photo.jpg")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const JpegRunsVerdict verdict = judgeJpegRuns(file, metadataPlacesAt(file), {run}, c.writeCopy);
        EXPECT_EQ(verdict.kind, JpegRunsVerdict::Kind::NotMeasured);
        EXPECT_EQ(verdict.why, c.why);
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    }
}

// A JPEG whose segments the walk gives up on before its picture data (more stray bytes between
// two segments than it steps over) cannot be measured: what lies behind them is unknown, so
// the file is left as it was, saying so, even for a short caption.
TEST_F(UnmeasuredJpegTest, AJpegWhoseSegmentsCannotBeWalkedToItsPictureIsNotWritten)
{
    const QString file = dir.file("stray bytes.jpg");
    ASSERT_TRUE(iptcbytes::makeJpegWith(file, {}, QByteArray(100001, '\0')));
    ASSERT_FALSE(readJpegSegments(file));
    const QByteArray before = testsupport::contentOf(file);
    app().theFiles = {file};
    BatchJob job;
    job.overwrite = true;
    job.caption = QStringLiteral("short");
    run(job);
    EXPECT_EQ(onlyNote(), QStringList({App::ltError() + ": " + App::ltErrorMeasureSegments(), "1 of 1: stray bytes.jpg"}));
    EXPECT_EQ(testsupport::contentOf(file), before);
}
