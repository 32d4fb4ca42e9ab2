// A file that takes two ExifTool runs (its IPTC converted, then its tags) is followed from run
// to run, in both overwrite modes: its safety copy goes back only into the file it was taken
// from, or into the new file ExifTool's own steps put in its place, never into a file that
// another program put under its name. The copy is then kept, and the user told where.
#include "batch_fixture.h"

#include "exiftool_proxy.h"

#include "batch/batch_log.h"
#include "batch/run_chain.h"
#include "platform/private_temp.h"

#include <QDir>
#include <QFile>
#include <unistd.h>

namespace {

QString errorNote(const QString &text) { return App::ltError() + QStringLiteral(": ") + text; }

// How another program puts another photo under the file's name.
enum class PutOther {
    RenameOver, // renames the other photo over it
    HardLink,   // makes the name a hard link to the other photo
};

// Stands in for ExifTool in a kept-open session: just before the conversion of `target` (the
// run that copies its IPTC with -tagsFromFile), another program puts `other` under its name;
// the conversion then runs as ExifTool runs it, and the tag run of `target` fails. Trial
// copies (-o) pass on.
QString otherFileProxy(const QString &folder, const QString &target, const QString &other, PutOther put)
{
    QByteArray answer = R"(
my ($target, $other, $put) = ('@TARGET@', '@OTHER@', '@PUT@');
sub answer {
    return () if $_[-1] ne $target || grep { $_ eq '-o' } @_;
    return ("Error: Error writing output file - $target\n", 1) unless grep { $_ eq '-tagsFromFile' } @_;
    if ($put eq 'rename') { rename($other, $target) or die; }
    else { unlink($target) or die; link($other, $target) or die; }
    return ();
}
)";
    answer.replace("@TARGET@", perlQuoted(target))
        .replace("@OTHER@", perlQuoted(other))
        .replace("@PUT@", put == PutOther::RenameOver ? "rename" : "link");
    return writeExifToolProxy(folder + QStringLiteral("/exiftool-other-file"), answer);
}

// A photo with Latin-1 IPTC text, so that text beyond Latin-1 converts it first, and a
// description that tells it apart.
QString latin1Photo(const QString &path, const QString &description)
{
    EXPECT_TRUE(testsupport::makeJpeg(path));
    testsupport::exiftool({"-m", "-q", "-overwrite_original", "-City=Köln", "-ImageDescription=" + description, "--", path});
    return path;
}

class SafetyCopyChainTest : public BatchTest {
protected:
    // The private temporary folder (where safety copies go) in a folder of the test's own.
    testsupport::TempDir tempBase;
    testsupport::EnvironmentScope tmpdir{"TMPDIR", tempBase.path().toUtf8()};

    // A job whose artist is beyond Latin-1, so the file's IPTC is converted first.
    static BatchJob convertingJob(bool overwrite)
    {
        BatchJob job;
        job.overwrite = overwrite;
        job.artist = QStringLiteral("Łukasz Żak");
        return job;
    }
};

} // namespace

TEST_F(SafetyCopyChainTest, AnotherPhotoPutUnderTheNameBeforeTheConversionNeverTakesTheOldContent)
{
    struct Case {
        const char *name;
        PutOther put;
        bool overwrite;
    } cases[] = {
        {"renamed over it, in place", PutOther::RenameOver, true},
        {"renamed over it, without overwrite", PutOther::RenameOver, false},
        {"a hard link to it, in place", PutOther::HardLink, true},
        {"a hard link to it, without overwrite", PutOther::HardLink, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        recorder = {};
        const testsupport::TempDir folder;
        const QString path = latin1Photo(folder.file(QStringLiteral("photo 'ö' $(x).jpg")), "first photo");
        const QString other = latin1Photo(folder.file(QStringLiteral("other photo.jpg")), "other photo");
        const QByteArray before = testsupport::contentOf(path);
        app().pathToExiftool = otherFileProxy(folder.path(), path, other, c.put);
        app().theFiles = {path};
        BatchJob job = convertingJob(c.overwrite);
        run(job);

        // The other photo stands under the name (and its own) with its own content, converted
        // at most; the tag run did not reach it.
        EXPECT_EQ(tag(path, "ImageDescription"), "other photo");
        EXPECT_EQ(tag(path, "City"), "Köln");
        EXPECT_EQ(tag(path, "Artist"), "");
        if (c.put == PutOther::HardLink) {
            EXPECT_EQ(tag(other, "ImageDescription"), "other photo");
        }

        QList<QStringList> expected;
        if (c.overwrite)
            expected << QStringList{errorNote(App::ltErrorNotInPlace()), "1 of 1: photo 'ö' $(x).jpg"};
        const QString keptStart = errorNote(App::ltErrorCopyKeptOtherFile().section(QStringLiteral("%1"), 0, 0));
        ASSERT_EQ(recorder.notes.size(), expected.size() + 2);
        EXPECT_EQ(recorder.notes.mid(0, expected.size()), expected);
        const QStringList keptNote = recorder.notes[expected.size()];
        ASSERT_TRUE(keptNote.value(0).startsWith(keptStart)) << keptNote.value(0).toStdString();
        EXPECT_EQ(keptNote.value(1), "1 of 1: photo 'ö' $(x).jpg");
        EXPECT_EQ(recorder.notes.last().value(1), App::ltProcessedNone());
        // The first photo's content is kept, named after it.
        const QString kept = keptNote.value(0).mid(keptStart.size());
        EXPECT_TRUE(QFileInfo(kept).fileName().startsWith("kept-")) << kept.toStdString();
        EXPECT_TRUE(QFileInfo(kept).fileName().endsWith("-photo 'ö' $(x).jpg")) << kept.toStdString();
        EXPECT_EQ(testsupport::contentOf(kept), before);
        QFile::remove(kept);
    }
}

// Without "overwrite" ExifTool moves a file it replaces to "<name>_original" only when that
// name is free; otherwise its new file takes the name and the old one loses it, which another
// program's rename leaves alike. A file whose runs the copy could then not follow is not
// begun.
TEST_F(SafetyCopyChainTest, WithoutOverwriteAnEarlierBackupBesideTheFileLeavesItAsItWas)
{
    const QString path = latin1Photo(dir.file(QStringLiteral("photo 'ö' $(x).jpg")), "first photo");
    const QString backup = path + "_original";
    ASSERT_TRUE(testsupport::writeFile(backup, "an earlier batch's backup"));
    const QByteArray before = testsupport::contentOf(path);
    app().theFiles = {path};
    BatchJob job = convertingJob(false);
    run(job);

    EXPECT_EQ(testsupport::contentOf(path), before);
    EXPECT_EQ(testsupport::contentOf(backup), "an earlier batch's backup");
    ASSERT_EQ(recorder.notes.size(), 2);
    EXPECT_EQ(recorder.notes[0], QStringList({errorNote(App::ltErrorBackupInTheWay().arg("photo 'ö' $(x).jpg_original")),
                                              "1 of 1: photo 'ö' $(x).jpg"}));
    EXPECT_EQ(recorder.notes[1].value(1), App::ltProcessedNone());
    EXPECT_TRUE(QDir(privateTempFolderNow()).entryList(QDir::Files).isEmpty());

    // With "overwrite" the same file is written.
    recorder = {};
    app().theFiles = {path};
    BatchJob inPlace = convertingJob(true);
    run(inPlace);
    EXPECT_EQ(tag(path, "Artist"), "Łukasz Żak");
    EXPECT_EQ(tag(path, "City"), "Köln");
    EXPECT_EQ(testsupport::contentOf(backup), "an earlier batch's backup");
}

// The chain goes on only to the file the run began on, or to ExifTool's own new file with the
// old one under a backup name that was free.
TEST(RunChain, FollowsTheSameFileOrExifToolsOwnNewFileOnly)
{
    const auto file = [](ino_t inode, off_t size, nlink_t names = 1) {
        FileIdentity id;
        id.device = 1;
        id.inode = inode;
        id.size = size;
        id.names = names;
        return id;
    };
    const FileIdentity began = file(10, 100);
    const FileIdentity rewritten = file(10, 120);
    const FileIdentity renamedBackup = file(10, 100); // the same file, its name changed
    const FileIdentity newFile = file(20, 120);
    const FileIdentity linkedOther = file(20, 120, 2);
    struct Case {
        const char *name;
        RunFacts facts;
        std::optional<FileIdentity> next;
    } cases[] = {
        {"in place, rewritten", {true, began, rewritten, rewritten, false, {}}, rewritten},
        {"in place, not written", {true, began, began, began, false, {}}, began},
        {"in place, another file at the name", {true, began, began, newFile, false, {}}, std::nullopt},
        {"in place, no file at the name", {true, began, file(10, 100, 0), std::nullopt, false, {}}, std::nullopt},
        {"without overwrite, not written", {false, began, began, began, true, std::nullopt}, began},
        {"without overwrite, the same file changed", {false, began, rewritten, rewritten, true, std::nullopt}, std::nullopt},
        {"without overwrite, the old file moved to the free backup name",
         {false, began, renamedBackup, newFile, true, renamedBackup}, newFile},
        {"without overwrite, the backup name taken before", {false, began, renamedBackup, newFile, false, renamedBackup},
         std::nullopt},
        {"without overwrite, another file under the backup name", {false, began, file(10, 100, 0), newFile, true, file(30, 100)},
         std::nullopt},
        {"without overwrite, the old file changed", {false, began, rewritten, newFile, true, rewritten}, std::nullopt},
        {"without overwrite, a file with other names under the name",
         {false, began, renamedBackup, linkedOther, true, renamedBackup}, std::nullopt},
        {"without overwrite, no file at the name", {false, began, renamedBackup, std::nullopt, true, renamedBackup},
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<FileIdentity> next = chainFileAfterRun(c.facts);
        ASSERT_EQ(next.has_value(), c.next.has_value());
        if (next) {
            EXPECT_TRUE(next->unchangedSince(*c.next));
        }
    }
}
