// A file the batch does not write is named with the reason that holds for it: the system's
// when the file cannot be read, what the run carried and what became of the file when
// ExifTool fails without a word, and one wording for ExifTool dying at its memory bound on
// every path.
#include "batch_fixture.h"

#include "exiftool_proxy.h"

#include "batch/batch_log.h"
#include "batch/file_outcomes.h"
#include "batch/silent_failure.h"
#include "batch/tag_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr char kUnreadableVariable[] = "TRV_UNREADABLE_FOLDER";

QString logText() { return QString::fromUtf8(testsupport::contentOf(batchLogPath())); }

// The notes' headlines, in order.
QStringList headlines(const BatchRecorder &recorder)
{
    QStringList lines;
    for (const QStringList &note : recorder.notes)
        lines << note.value(0);
    return lines;
}

class FailureReasonsTest : public BatchTest {
protected:
    // Writes the caption "Harbour" in place with a stand-in for ExifTool that answers the
    // file's run as `answer` says (see exiftool_proxy.h).
    void runCaptionThrough(const QByteArray &answer)
    {
        app().pathToExiftool = writeExifToolProxy(dir.file(QStringLiteral("exiftool")), answer);
        ASSERT_FALSE(app().pathToExiftool.isEmpty());
        BatchJob job;
        job.overwrite = true;
        job.caption = QStringLiteral("Harbour");
        run(job);
    }
};

// The child: as a user who may not read it, batches a photo of mode 000 and prints what the
// window and the log said.
TEST_F(FailureReasonsTest, UnreadableChild)
{
    if (qEnvironmentVariable(kUnreadableVariable).isEmpty())
        GTEST_SKIP() << "runs only as the child of FailureReasonsTest's tests";
    const QString path = jpegs({"secret.jpg"})[0];
    ASSERT_TRUE(QFile::setPermissions(path, {}));
    BatchJob job;
    job.overwrite = true;
    job.caption = QStringLiteral("Harbour");
    run(job);
    for (const QString &text : recorder.afterBatch + logText().split(QLatin1Char('\n')))
        std::printf("said: %s\n", qPrintable(text));
    std::fflush(stdout);
}

TEST_F(FailureReasonsTest, AFileTheUserMayNotReadIsNamedWithTheSystemsReason)
{
    const testsupport::TestAgainRun child = testsupport::runTestAgain({.variable = kUnreadableVariable,
                                                                       .test = "FailureReasonsTest.UnreadableChild",
                                                                       .as = testsupport::TestAgain::As::OrdinaryUser,
                                                                       .folder = dir.path()});
    if (!child.available)
        GTEST_SKIP() << "no ordinary user to run as";
    const QString why = errorHeadline(App::ltErrorUnreadable().arg(QStringLiteral("Permission denied")));
    EXPECT_TRUE(child.output.contains(QStringLiteral("secret.jpg: ") + why)) << child.output.toStdString();
    EXPECT_TRUE(child.output.contains(QStringLiteral("said: Shell result : ") + loggedText(why) + '\n'))
        << child.output.toStdString();
    EXPECT_TRUE(child.output.contains(QStringLiteral("said: shellCmd : ") + kNotRunMark)) << child.output.toStdString();
}

constexpr char kLockedFolderVariable[] = "TRV_LOCKED_FOLDER";

// The child: as a user who may write a photo but not its folder, batches the photo and
// prints what the window said after the batch.
TEST_F(FailureReasonsTest, LockedFolderChild)
{
    if (qEnvironmentVariable(kLockedFolderVariable).isEmpty())
        GTEST_SKIP() << "runs only as the child of FailureReasonsTest's tests";
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("locked 'q' $(x)")));
    const QString path = jpegs({"locked 'q' $(x)/good.jpg"})[0];
    ASSERT_TRUE(QFile::setPermissions(QFileInfo(path).absolutePath(),
                                      QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser | QFile::ExeUser));
    BatchJob job;
    job.overwrite = true;
    job.caption = QStringLiteral("Harbour");
    run(job);
    std::printf("folder: %s\n", qPrintable(QFileInfo(path).absolutePath()));
    for (const QString &text : recorder.afterBatch)
        std::printf("said: %s\n", qPrintable(text));
    std::fflush(stdout);
}

// A folder the user may not write: the photo in it is named with that reason, the system's
// words for it, and then ExifTool's own.
TEST_F(FailureReasonsTest, AFileInAFolderTheUserMayNotWriteSaysSoBeforeExifToolsWords)
{
    const testsupport::TestAgainRun child = testsupport::runTestAgain({.variable = kLockedFolderVariable,
                                                                       .test = "FailureReasonsTest.LockedFolderChild",
                                                                       .as = testsupport::TestAgain::As::OrdinaryUser,
                                                                       .folder = dir.path()});
    if (!child.available)
        GTEST_SKIP() << "no ordinary user to run as";
    const QRegularExpressionMatch named =
        QRegularExpression(QStringLiteral("^folder: (.*)$"), QRegularExpression::MultilineOption).match(child.output);
    ASSERT_TRUE(named.hasMatch()) << child.output.toStdString();
    const QString folder = named.captured(1);
    const QString why = errorHeadline(App::ltErrorFolderUnwritable().arg(folder, QStringLiteral("Permission denied"),
                                                                         QStringLiteral("Error: Error creating file: ")));
    EXPECT_TRUE(child.output.contains(folder + QStringLiteral("/good.jpg: ") + why + folder
                                      + QStringLiteral("/good.jpg_exiftool_tmp")))
        << child.output.toStdString();
}

// Values ExifTool rejects are warnings, which the run silences: with nothing left to write
// it fails without a word. The user learns that the file was not written, and which values
// the run carried, each on its own line.
TEST_F(FailureReasonsTest, ARunThatFailsWithoutAWordSaysWhatItCarriedAndThatNothingWasWritten)
{
    const QString path = jpegs({"silent.jpg"})[0];
    const QByteArray before = testsupport::contentOf(path);
    // The check of the values before the batch, which would stop it, gets no answer here
    // (through the running ExifTool or on its own), and so judges nothing: the run is reached.
    app().pathToExiftool = writeExifToolProxy(dir.file(QStringLiteral("exiftool-unchecked")), R"(
BEGIN { exit 0 if grep { /^-TrvValueCheck/ } @ARGV; }
sub answer { return ('', 0) if grep { /^-TrvValueCheck/ } @_; return (); }
)");
    BatchJob job;
    job.overwrite = true;
    job.ownTags = {{"IPTC:DateCreated", "=", "garbage"}, {"IPTC:TimeCreated", "=", "noon\nsharp"}};
    run(job);

    EXPECT_EQ(testsupport::contentOf(path), before);
    ASSERT_FALSE(recorder.notes.isEmpty());
    const QString headline = recorder.notes[0].value(0);
    const QString reason = App::ltErrorSilent().arg(QStringLiteral("1"), App::ltErrorSilentUnwritten());
    EXPECT_TRUE(headline.startsWith(errorHeadline(reason))) << headline.toStdString();
    EXPECT_TRUE(headline.endsWith(QStringLiteral("\nIPTC:DateCreated = garbage\nIPTC:TimeCreated = $'noon\\nsharp'")))
        << headline.toStdString();
    ASSERT_EQ(recorder.afterBatch.size(), 1);
    EXPECT_TRUE(recorder.afterBatch[0].contains(headline)) << recorder.afterBatch[0].toStdString();
    const QString text = logText();
    EXPECT_TRUE(text.contains(QStringLiteral("Shell error : 1\nShell result : ")
                              + loggedText(headline.mid(errorHeadline({}).size())) + '\n'))
        << text.toStdString();
}

// A run that writes into the file and then fails without a word: what the user learns of the
// file is measured after the run, so it says the file changed.
TEST_F(FailureReasonsTest, ARunThatChangesTheFileAndFailsWithoutAWordSaysTheFileChanged)
{
    const QString path = jpegs({"changed.jpg"})[0];
    runCaptionThrough(R"(
sub answer {
    return () unless grep { $_ eq '-overwrite_original_in_place' } @_;
    run_real(@_);
    return ('', 1);
}
)");

    EXPECT_EQ(tag(path, QStringLiteral("Caption-Abstract")), QStringLiteral("Harbour"));
    const QString why = errorHeadline(App::ltErrorSilent().arg(QStringLiteral("1"), App::ltErrorSilentChanged()));
    EXPECT_TRUE(headlines(recorder).value(0).startsWith(why)) << headlines(recorder).join('|').toStdString();
    ASSERT_EQ(recorder.afterBatch.size(), 1);
    EXPECT_TRUE(recorder.afterBatch[0].contains(path + QStringLiteral(": ") + why)) << recorder.afterBatch[0].toStdString();
}

// What became of the file is said only as far as it was measured: a write that sets the
// modification time back still counts as a change.
TEST(SilentFailure, SaysTheFileUnwrittenOnlyWhenNothingAboutItChanged)
{
    const testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("a.jpg"));
    ASSERT_TRUE(testsupport::writeFile(path, "before"));
    const std::optional<FileIdentity> before = fileIdentityOf(path);
    ASSERT_TRUE(before);
    const QString unwritten = App::ltErrorSilent().arg(QStringLiteral("1"), App::ltErrorSilentUnwritten());
    EXPECT_EQ(silentFailureText(1, {"-m", "--", path}, before, fileIdentityOf(path)), unwritten);

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    ASSERT_TRUE(testsupport::writeFile(path, "BEFORE"));
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    EXPECT_EQ(silentFailureText(2, {"--", path}, before, fileIdentityOf(path)),
              App::ltErrorSilent().arg(QStringLiteral("2"), App::ltErrorSilentChanged()));
    EXPECT_EQ(silentFailureText(1, {"--", path}, before, std::nullopt),
              App::ltErrorSilent().arg(QStringLiteral("1"), App::ltErrorSilentUnmeasured()));

    // Only the tag options' values; the words after "-api" and the like are none.
    EXPECT_EQ(carriedValues({"-m", "-api", "NoMultiExif=1", "-Keywords+=a b", "-Keywords-=old", "-Title=x\ty",
                             "-IPTC:CodedCharacterSet=UTF8", "--", "/p/-X=1"}),
              QStringList({"Keywords += a b", "Keywords -= old", "Title = $'x\\ty'", "IPTC:CodedCharacterSet = UTF8"}));
}

// ExifTool dying at its memory bound in the run that writes the file is said as it is when
// reading the file does: the README's one wording, without ExifTool's own words.
TEST_F(FailureReasonsTest, ADeathAtTheMemoryBoundInTheWriteIsSaidInTheOneWording)
{
    const QString path = jpegs({"big.jpg"})[0];
    const QByteArray before = testsupport::contentOf(path);
    runCaptionThrough(R"(
sub answer {
    return () unless grep { $_ eq '-overwrite_original_in_place' } @_;
    print "Out of memory!\n";
    exit 1;
}
)");

    EXPECT_EQ(testsupport::contentOf(path), before);
    const QString why = errorHeadline(exifToolMemoryText());
    EXPECT_EQ(headlines(recorder).value(0), why);
    ASSERT_EQ(recorder.afterBatch.size(), 1);
    EXPECT_TRUE(recorder.afterBatch[0].contains(path + QStringLiteral(": ") + why)) << recorder.afterBatch[0].toStdString();
    const QString text = logText();
    EXPECT_TRUE(text.contains(QStringLiteral("Shell result : ") + loggedText(exifToolMemoryText()) + '\n'))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Out of memory"))) << text.toStdString();
}

} // namespace
