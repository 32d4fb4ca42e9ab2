// A file that takes two ExifTool runs (its IPTC converted, then its tags) is followed from run
// to run, in both overwrite modes: its safety copy goes back only into the file it was taken
// from, or into the new file ExifTool's own steps put in its place, never into a file that
// another program put under its name. The copy is then kept, and the user told where.
#include "batch_fixture.h"

#include "exiftool_proxy.h"

#include "batch/batch_log.h"
#include "batch/run_chain.h"
#include "mainwindow/temp_cleanup.h"
#include "platform/private_temp.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <unistd.h>

namespace {

QString errorNote(const QString &text) { return App::ltError() + QStringLiteral(": ") + text; }

// How another program puts something else under the file's name, and when.
enum class PutOther {
    RenameOver,     // renames another photo over it
    SymLink,        // makes the name a link to another photo
    HardLink,       // makes the name another name of another photo
    Folder,         // puts a folder there
    RenameEditOver, // saves its own edit of the photo (EXIF and XMP) by renaming it over the name
    SymLinkToCopy,  // copies the photo as it stands and makes the name a link to that copy
};
enum class When { BeforeConversion, AfterConversion };

// Stands in for ExifTool in a kept-open session: just before or right after the conversion of
// `target` (the run that copies its IPTC with -tagsFromFile), which runs as ExifTool runs it,
// another program puts `other` (or a folder) under its name; what it made of the photo it also
// leaves in "<other>.made". The tag run of `target` fails, or runs as ExifTool runs it. Trial
// copies (-o) pass on.
QString otherFileProxy(const QString &folder, const QString &target, const QString &other, PutOther put, When when,
                       bool tagRunFails)
{
    static const char *const puts[] = {"rename", "symlink", "link", "folder", "edit", "copylink"};
    QByteArray answer = R"(
use File::Copy;
my ($target, $other, $put, $when, $tag_run_fails) = ('@TARGET@', '@OTHER@', '@PUT@', '@WHEN@', @FAILS@);
sub put_other {
    if ($put eq 'rename') { rename($other, $target) or die; return; }
    if ($put eq 'edit') {
        copy($target, $other) or die;
        run_real('-m', '-q', '-overwrite_original', '-EXIF:Artist=Other Program', '-XMP:Rating=3', '--', $other);
        copy($other, "$other.made") or die;
        rename($other, $target) or die;
        return;
    }
    if ($put eq 'copylink') { copy($target, $other) or die; copy($other, "$other.made") or die; }
    unlink($target) or die;
    if ($put eq 'symlink' || $put eq 'copylink') { symlink($other, $target) or die; }
    elsif ($put eq 'link') { link($other, $target) or die; }
    else { mkdir($target) or die; }
}
sub answer {
    return () if $_[-1] ne $target || grep { $_ eq '-o' } @_;
    unless (grep { $_ eq '-tagsFromFile' } @_) {
        return $tag_run_fails ? ("Error: Error writing output file - $target\n", 1) : ();
    }
    if ($when eq 'before') { put_other(); return (); }
    my @converted = run_real(@_);
    put_other();
    return @converted;
}
)";
    answer.replace("@TARGET@", perlQuoted(target))
        .replace("@OTHER@", perlQuoted(other))
        .replace("@PUT@", puts[int(put)])
        .replace("@WHEN@", when == When::BeforeConversion ? "before" : "after")
        .replace("@FAILS@", tagRunFails ? "1" : "0");
    return writeExifToolProxy(folder + QStringLiteral("/exiftool-other-file"), answer);
}

// A photo with Latin-1 IPTC text, so that text beyond Latin-1 converts it first, and a
// description that tells it apart; its size tells its picture apart.
QString latin1Photo(const QString &path, const QString &description, int width = 32)
{
    EXPECT_TRUE(testsupport::makeJpeg(path, width));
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

    // Two photos with Latin-1 IPTC text, the first and another of another size, in `folder`,
    // and the first converted and tagged by a batch while another program puts something under
    // its name as `put` and `when` say.
    struct TwoPhotos {
        QString path, other;
        QByteArray before, otherBefore; // their content before the batch
        // What the other program's file holds as it put it there.
        QByteArray otherMade() const
        {
            return QFileInfo::exists(other + ".made") ? testsupport::contentOf(other + ".made") : otherBefore;
        }
    };
    TwoPhotos runBesideAnotherProgram(const testsupport::TempDir &folder, PutOther put, When when, bool overwrite,
                                      bool tagRunFails = true)
    {
        recorder = {};
        TwoPhotos photos;
        photos.path = latin1Photo(folder.file(QStringLiteral("photo 'ö' $(x).jpg")), "first photo");
        photos.other = latin1Photo(folder.file(QStringLiteral("other photo.jpg")), "other photo", 40);
        photos.before = testsupport::contentOf(photos.path);
        photos.otherBefore = testsupport::contentOf(photos.other);
        app().pathToExiftool = otherFileProxy(folder.path(), photos.path, photos.other, put, when, tagRunFails);
        app().theFiles = {photos.path};
        BatchJob job = convertingJob(overwrite);
        run(job);
        return photos;
    }

    // The notes of a file of "photo 'ö' $(x).jpg" whose chain another file under its name ended:
    // with "overwrite", that ExifTool's write may have gone into that file; then that the first
    // photo's content (`before`) was not put back but kept, named after it; none processed.
    void expectCopyKeptBesideAnotherFile(bool overwrite, const QByteArray &before)
    {
        const QString row = QStringLiteral("1 of 1: photo 'ö' $(x).jpg");
        QList<QStringList> expected;
        if (overwrite)
            expected << QStringList{
                errorNote(App::ltErrorNotInPlace() + ' ' + App::ltErrorNotInPlaceMayHoldWrite()), row};
        const QString keptStart = errorNote(App::ltErrorCopyKeptOtherFile().section(QStringLiteral("%1"), 0, 0));
        ASSERT_EQ(recorder.notes.size(), expected.size() + 2)
            << recorder.notes.value(expected.size()).value(0).toStdString();
        EXPECT_EQ(recorder.notes.mid(0, expected.size()), expected);
        const QStringList keptNote = recorder.notes[expected.size()];
        ASSERT_TRUE(keptNote.value(0).startsWith(keptStart)) << keptNote.value(0).toStdString();
        EXPECT_EQ(keptNote.value(1), row);
        EXPECT_EQ(recorder.notes.last().value(1), App::ltProcessedNone() + " 1 file(s) not written.");
        const QString kept = keptNote.value(0).mid(keptStart.size());
        EXPECT_TRUE(QFileInfo(kept).fileName().startsWith("kept-")) << kept.toStdString();
        EXPECT_TRUE(QFileInfo(kept).fileName().endsWith("-photo 'ö' $(x).jpg")) << kept.toStdString();
        EXPECT_EQ(testsupport::contentOf(kept), before);
        QFile::remove(kept);
    }
};

// What another program puts under the name, and whether the batch writes in place.
struct SwapCase {
    const char *name;
    PutOther put;
    bool overwrite;
};

} // namespace

TEST_F(SafetyCopyChainTest, AnotherPhotoPutUnderTheNameBeforeTheConversionNeverTakesTheOldContent)
{
    const SwapCase cases[] = {
        {"renamed over it, in place", PutOther::RenameOver, true},
        {"renamed over it, without overwrite", PutOther::RenameOver, false},
        {"a hard link to it, in place", PutOther::HardLink, true},
        {"a hard link to it, without overwrite", PutOther::HardLink, false},
    };
    for (const SwapCase &c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::TempDir folder;
        const TwoPhotos photos = runBesideAnotherProgram(folder, c.put, When::BeforeConversion, c.overwrite);
        const QString &path = photos.path;

        // The other photo stands under the name (and its own) with its own content, converted
        // at most; the tag run did not reach it.
        EXPECT_EQ(tag(path, "ImageDescription"), "other photo");
        EXPECT_EQ(tag(path, "City"), "Köln");
        EXPECT_EQ(tag(path, "Artist"), "");
        if (c.put == PutOther::HardLink) {
            EXPECT_EQ(tag(photos.other, "ImageDescription"), "other photo");
        }

        // ExifTool wrote into the file that stood under the name as it began: the user is told.
        expectCopyKeptBesideAnotherFile(c.overwrite, photos.before);
    }
}

// Right after the conversion another program puts something else under the name. Without
// "overwrite" that stands where ExifTool's new file stood, beside "<name>_original" as that
// would: only the picture data tells them apart. The tag run never begins on it, and the
// first photo's earlier content neither goes over it nor through a link into another file.
TEST_F(SafetyCopyChainTest, WhatAnotherProgramPutsUnderTheNameAfterTheConversionIsNeverWritten)
{
    const SwapCase cases[] = {
        {"another photo renamed over it, without overwrite", PutOther::RenameOver, false},
        {"another photo renamed over it, in place", PutOther::RenameOver, true},
        {"a link to another photo, without overwrite", PutOther::SymLink, false},
        {"a link to another photo, in place", PutOther::SymLink, true},
        // Its content is all the chain would compare: only the link tells it apart.
        {"a link to a copy of the converted photo, without overwrite", PutOther::SymLinkToCopy, false},
        {"another name of another photo, without overwrite", PutOther::HardLink, false},
        {"another name of another photo, in place", PutOther::HardLink, true},
        {"a folder, without overwrite", PutOther::Folder, false},
        {"a folder, in place", PutOther::Folder, true},
    };
    for (const SwapCase &c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::TempDir folder;
        const TwoPhotos photos = runBesideAnotherProgram(folder, c.put, When::AfterConversion, c.overwrite);

        // The other photo keeps its content, through its own name (which a rename took).
        const QString otherNow = c.put == PutOther::RenameOver ? photos.path : photos.other;
        if (c.put == PutOther::Folder)
            EXPECT_TRUE(QFileInfo(photos.path).isDir());
        else
            EXPECT_EQ(testsupport::contentOf(otherNow), photos.otherMade());

        expectCopyKeptBesideAnotherFile(c.overwrite, photos.before);
    }
}

// Right after the conversion another program saves its own edit of the same photo (its EXIF
// and XMP changed, its picture data and converted IPTC kept) by renaming it over the name.
// Without "overwrite" that stands where ExifTool's new file stood, beside "<name>_original" as
// that would, with the same picture: only what it holds outside its IPTC tells them apart.
// Nothing is written into it, neither the tag run nor the first photo's earlier content.
TEST_F(SafetyCopyChainTest, AnotherProgramsEditRenamedOverThePhotoAfterTheConversionIsNeverWritten)
{
    const struct {
        const char *name;
        bool overwrite;
        bool tagRunFails;
    } cases[] = {
        {"without overwrite, the tag run would fail", false, true},
        {"without overwrite, the tag run would succeed", false, false},
        {"in place, the tag run would succeed", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::TempDir folder;
        const TwoPhotos photos =
            runBesideAnotherProgram(folder, PutOther::RenameEditOver, When::AfterConversion, c.overwrite, c.tagRunFails);

        EXPECT_EQ(testsupport::contentOf(photos.path), photos.otherMade());
        EXPECT_EQ(tag(photos.path, "Artist"), "Other Program");
        expectCopyKeptBesideAnotherFile(c.overwrite, photos.before);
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
    EXPECT_EQ(recorder.notes[1].value(1), App::ltProcessedNone() + " 1 file(s) not written.");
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

// A program killed between the conversion and the tag run (or ended at logout) leaves the file
// converted, and its earlier content under the name it is kept by, which no start-up's
// clean-up removes.
TEST_F(SafetyCopyChainTest, AProgramKilledBetweenTheRunsLeavesTheEarlierContentKept)
{
    static const char *const kChild = "TRV_CHAIN_KILLED_BETWEEN_RUNS";
    static const char *const kTempBase = "TRV_CHAIN_TEMP_BASE";
    if (qEnvironmentVariableIsSet(kChild)) {
        const QString path = qEnvironmentVariable(kChild);
        // The private temporary folder of the test that started this one, not this one's own.
        testsupport::EnvironmentScope sharedTemp("TMPDIR", qgetenv(kTempBase));
        // The tag run's ExifTool kills this program, as logout would end it (the check of the
        // batch's values before it is answered as usual).
        app().pathToExiftool = writeExifToolProxy(QFileInfo(path).path() + QStringLiteral("/exiftool-killing"), R"(
sub answer {
    return () if grep { $_ eq '-o' || $_ eq '-tagsFromFile' || /^-TrvValueCheck/ } @_;
    kill 'KILL', getppid();
    return ('', 1);
}
)");
        app().theFiles = {path};
        BatchJob job = convertingJob(true);
        run(job);
        return;
    }
    const QString path = latin1Photo(dir.file(QStringLiteral("photo 'ö'.jpg")), "first photo");
    const QByteArray before = testsupport::contentOf(path);
    const testsupport::EnvironmentScope tempBaseForChild(kTempBase, tempBase.path().toUtf8());
    ASSERT_TRUE(testsupport::runTestAgain({kChild, path}).killed);
    EXPECT_NE(testsupport::contentOf(path), before); // converted
    EXPECT_EQ(tag(path, "Artist"), "");

    const QString folder = privateTempFolderNow();
    removeLeftoverTempFiles(folder);
    const QStringList kept = QDir(folder).entryList({QStringLiteral("kept-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1) << testsupport::filesUnder(folder).join(' ').toStdString();
    EXPECT_TRUE(kept[0].endsWith("-photo 'ö'.jpg")) << kept[0].toStdString();
    EXPECT_EQ(testsupport::contentOf(folder + kept[0]), before);
}

// Without "overwrite" only a JPEG file's picture data tells ExifTool's new file from one another
// program put under the name: a file of another kind that takes two runs is not begun then.
TEST_F(SafetyCopyChainTest, WithoutOverwriteAFileWhosePictureCannotBeComparedIsLeftAsItWas)
{
    const QString path = dir.file(QStringLiteral("scan 'ö'.tif"));
    QImage picture(16, 12, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(path, "TIFF"));
    testsupport::exiftool({"-m", "-q", "-overwrite_original", "-City=Köln", "--", path});
    const QByteArray before = testsupport::contentOf(path);
    app().theFiles = {path};
    BatchJob job = convertingJob(false);
    run(job);

    EXPECT_EQ(testsupport::contentOf(path), before);
    EXPECT_FALSE(QFileInfo::exists(path + "_original"));
    ASSERT_EQ(recorder.notes.size(), 2);
    EXPECT_EQ(recorder.notes[0], QStringList({errorNote(App::ltErrorNewFileUntold()), "1 of 1: scan 'ö'.tif"}));
    EXPECT_EQ(recorder.notes[1].value(1), App::ltProcessedNone() + " 1 file(s) not written.");
    EXPECT_TRUE(QDir(privateTempFolderNow()).entryList(QDir::Files).isEmpty());

    // With "overwrite" it is written.
    recorder = {};
    app().theFiles = {path};
    BatchJob inPlace = convertingJob(true);
    run(inPlace);
    EXPECT_EQ(tag(path, "Artist"), "Łukasz Żak");
    EXPECT_EQ(tag(path, "City"), "Köln");
}

// The chain goes on only to the file the run began on, or to ExifTool's own new file (no link,
// one name, the same picture) with the old one under a backup name that was free.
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
         {false, began, renamedBackup, newFile, true, renamedBackup, true}, newFile},
        {"without overwrite, a new file with another picture (or a link)",
         {false, began, renamedBackup, newFile, true, renamedBackup, false}, std::nullopt},
        {"without overwrite, the backup name taken before",
         {false, began, renamedBackup, newFile, false, renamedBackup, true}, std::nullopt},
        {"without overwrite, another file under the backup name",
         {false, began, file(10, 100, 0), newFile, true, file(30, 100), true}, std::nullopt},
        {"without overwrite, the old file changed", {false, began, rewritten, newFile, true, rewritten, true},
         std::nullopt},
        {"without overwrite, a file with other names under the name",
         {false, began, renamedBackup, linkedOther, true, renamedBackup, true}, std::nullopt},
        {"without overwrite, no file at the name",
         {false, began, renamedBackup, std::nullopt, true, renamedBackup, true}, std::nullopt},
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
