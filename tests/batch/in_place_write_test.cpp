// A file written in place stays the file it was, or the batch says what became of it: a
// safety copy goes back only into the file it was taken from, a file whose disk has not the
// room an in-place write takes is left as it was, and a file that ExifTool replaced by a new
// one (its in-place copy ran out of room) is reported with the state of its other names.
#include "batch_fixture.h"

#include "exiftool_proxy.h"

#include "batch/batch_log.h"
#include "batch/in_place_run.h"
#include "batch/tag_run.h"
#include "platform/file_dates.h"
#include "platform/private_temp.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the stand-in does instead of ExifTool's in-place write of its target file.
enum class Instead {
    ReplaceThenFail, // a sync client renames "<target>.newcomer" over the file; the run fails
    RemoveThenFail,  // the user removes the file; the run fails
    RenameNewFile,   // ExifTool's fallback: its new file is renamed over the file
    TearThenRename,  // the same after its copy over the file stopped at the file's old length
};

// Stands in for ExifTool: the in-place write of `target` that is not a conversion (no
// -tagsFromFile) does what `instead` says.
QString writeInPlaceProxy(const QString &folder, const QString &target, Instead instead)
{
    QByteArray answer = R"(
my ($target, $mode) = ('@TARGET@', '@MODE@');
sub answer {
    return () unless $_[-1] eq $target && grep({ $_ eq '-overwrite_original_in_place' } @_)
        && !grep({ $_ eq '-tagsFromFile' } @_);
    my @failed = ("Error: Error writing output file - $target\n", 1);
    if ($mode eq 'replace') { rename("$target.newcomer", $target) or die; return @failed; }
    if ($mode eq 'remove') { unlink($target) or die; return @failed; }
    my $new = "${target}_exiftool_tmp";
    my ($output, $code) = run_real(map { $_ eq '-overwrite_original_in_place' ? ('-o', $new) : $_ } @_);
    return ($output, $code) if $code;
    if ($mode eq 'tear') {
        open(my $in, '<:raw', $new) or die;
        local $/;
        my $bytes = <$in>;
        close $in;
        open(my $out, '+<:raw', $target) or die;
        print $out substr($bytes, 0, -s $target);
        close $out;
    }
    rename($new, $target) or die;
    return ($output, 0);
}
)";
    const char *mode = instead == Instead::ReplaceThenFail ? "replace"
        : instead == Instead::RemoveThenFail             ? "remove"
        : instead == Instead::RenameNewFile              ? "rename"
                                                         : "tear";
    answer.replace("@TARGET@", perlQuoted(target)).replace("@MODE@", mode);
    return writeExifToolProxy(folder + QStringLiteral("/exiftool-in-place"), answer);
}

QString errorNote(const QString &text) { return App::ltError() + QStringLiteral(": ") + text; }

class InPlaceWriteTest : public BatchTest {
protected:
    // The private temporary folder (where safety copies go) in a folder of the test's own.
    testsupport::TempDir tempBase;
    testsupport::EnvironmentScope tmpdir{"TMPDIR", tempBase.path().toUtf8()};

    BatchJob inPlaceJob(const QString &artist)
    {
        BatchJob job;
        job.overwrite = true;
        job.artist = artist;
        return job;
    }
};

} // namespace

// The file takes a conversion of its IPTC text and then a tag run, which fails: meanwhile the
// file was replaced or removed, and what is there now stays as it is.
TEST_F(InPlaceWriteTest, ACopyGoesBackOnlyIntoTheFileItWasTakenFrom)
{
    for (const Instead instead : {Instead::ReplaceThenFail, Instead::RemoveThenFail}) {
        SCOPED_TRACE(int(instead));
        recorder = {};
        const QString path = dir.file(QStringLiteral("latin 'ö' $(x).jpg"));
        QFile::remove(path);
        ASSERT_TRUE(testsupport::makeJpeg(path));
        testsupport::exiftool({"-m", "-q", "-overwrite_original", "-City=Köln", "--", path});
        const QByteArray before = testsupport::contentOf(path);
        const QByteArray newcomer = "a newer version that a sync client put here";
        ASSERT_TRUE(testsupport::writeFile(path + ".newcomer", newcomer));
        app().pathToExiftool = writeInPlaceProxy(dir.path(), path, instead);
        app().theFiles = {path};
        BatchJob job = inPlaceJob(QStringLiteral("Łukasz Żak"));
        run(job);

        if (instead == Instead::ReplaceThenFail)
            EXPECT_EQ(testsupport::contentOf(path), newcomer);
        else
            EXPECT_FALSE(QFile::exists(path)); // never made again
        const QString folder = privateTempFolderNow();
        const QStringList kept = QDir(folder).entryList(QDir::Files);
        ASSERT_EQ(kept.size(), 1) << kept.join(" ").toStdString();
        EXPECT_TRUE(kept[0].startsWith("kept-")) << kept[0].toStdString();
        EXPECT_EQ(testsupport::contentOf(folder + kept[0]), before);
        const QString keptText = instead == Instead::ReplaceThenFail ? App::ltErrorCopyKeptOtherFile()
                                                                     : App::ltErrorCopyKeptReplaced();
        ASSERT_EQ(recorder.notes.size(), 3);
        EXPECT_EQ(recorder.notes[0], QStringList({errorNote(keptText.arg(folder + kept[0])), "1 of 1: latin 'ö' $(x).jpg"}));
        EXPECT_EQ(recorder.notes[1].value(0), "Error: Error writing output file - " + path + "\n");
        EXPECT_EQ(recorder.notes[2].value(1), App::ltProcessedNone() + " 1 file(s) not written.");
        QFile::remove(folder + kept[0]);
    }
}

TEST_F(InPlaceWriteTest, AFileThatExifToolReplacedByANewOneIsReportedWithItsOtherNames)
{
    const QString notInPlace = App::ltErrorNotInPlace() + ' ' + App::ltErrorNotInPlaceMayHoldWrite();
    struct Case {
        const char *name;
        std::optional<Instead> instead; // none: the real ExifTool throughout
        bool secondName;
        QString note;                   // empty: none but "processed"
        bool secondNameTorn;
    } cases[] = {
        {"in place, as asked", std::nullopt, true, {}, false},
        {"a new file, no other name", Instead::RenameNewFile, false, notInPlace, false},
        {"a new file, the old one intact under its other name", Instead::RenameNewFile, true,
         notInPlace + ' ' + App::ltErrorNotInPlaceOldLinks().arg(1), false},
        {"a new file, the old one torn under its other name", Instead::TearThenRename, true,
         notInPlace + ' ' + App::ltErrorNotInPlaceTornLinks().arg(1), true},
    };
    const QString exiftool = app().pathToExiftool;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        recorder = {};
        const QString path = dir.file(QStringLiteral("photo ö.jpg"));
        const QString other = dir.file(QStringLiteral("album link.jpg"));
        QFile::remove(path);
        QFile::remove(other);
        ASSERT_TRUE(testsupport::makeJpeg(path));
        const QByteArray before = testsupport::contentOf(path);
        if (c.secondName) {
            ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
        }
        app().pathToExiftool = c.instead ? writeInPlaceProxy(dir.path(), path, *c.instead) : exiftool;
        app().theFiles = {path};
        BatchJob job = inPlaceJob(QStringLiteral("Jörg Müller"));
        run(job);

        EXPECT_EQ(tag(path, "Artist"), "Jörg Müller");
        QList<QStringList> expected;
        if (!c.note.isEmpty())
            expected << QStringList{errorNote(c.note), "1 of 1: photo ö.jpg"};
        expected << QStringList{App::ltProcessed(), "1 of 1: photo ö.jpg"};
        ASSERT_EQ(recorder.notes.size(), expected.size() + 1);
        EXPECT_EQ(recorder.notes.mid(0, expected.size()), expected);
        if (!c.secondName)
            continue;
        if (!c.instead)
            EXPECT_EQ(tag(other, "Artist"), "Jörg Müller");
        else if (c.secondNameTorn)
            EXPECT_NE(testsupport::contentOf(other), before);
        else
            EXPECT_EQ(testsupport::contentOf(other), before);
    }
}

// The room is known before writing: a file larger than its disk's free room is left as it
// was, and the reason said, before ExifTool starts its copy. (A sparse file: large, yet it
// takes no room itself.)
TEST_F(InPlaceWriteTest, AFileWhoseDiskHasNotTheRoomToWriteItInPlaceIsLeftAsItWas)
{
    const QString path = dir.file(QStringLiteral("larger than the free room.dat"));
    const std::optional<qint64> room = freeRoomFor(dir.path());
    ASSERT_TRUE(room);
    {
        QFile sparse(path);
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        ASSERT_TRUE(sparse.resize(*room + (qint64(100) << 30)));
    }
    const QDateTime modified(QDate(2001, 2, 3), QTime(4, 5, 6));
    ASSERT_TRUE(setModificationTime(path, modified));
    const qint64 size = QFileInfo(path).size();
    app().theFiles = {path};
    // Text that needs no look at the file's IPTC: ExifTool would scan the whole sparse file.
    BatchJob job = inPlaceJob(QStringLiteral("Jane Doe"));
    run(job);

    EXPECT_EQ(QFileInfo(path).size(), size);
    EXPECT_EQ(modificationTime(path), modified);
    ASSERT_EQ(recorder.notes.size(), 2);
    const QString start = errorNote(App::ltErrorNoRoomInPlace().section(QStringLiteral("%1"), 0, 0));
    EXPECT_TRUE(recorder.notes[0].value(0).startsWith(start)) << recorder.notes[0].value(0).toStdString();
    EXPECT_EQ(recorder.notes[1].value(1), App::ltProcessedNone() + " 1 file(s) not written.");
    QFile log(batchLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains("Shell error : not run\nShell result : " + recorder.notes[0].value(0) + "\n"));
}

// An ExifTool ended while it wrote a file (killed with the program and its watcher, at its
// in-place copy) leaves its new version as "<name>_exiftool_tmp" beside the file, which may be
// half written over. The next batch leaves that file as it is, before ExifTool sees it, and
// says what the file beside it is, in place of ExifTool's bare refusal. With a backup as with an
// in-place write: ExifTool's temporary file has the same name in both.
TEST_F(InPlaceWriteTest, AFileWithExifToolsTemporaryFileBesideItIsLeftAsItWasAndTheUserToldWhatThatFileIs)
{
    const struct {
        const char *name;
        bool overwrite;
    } cases[] = {
        {"in place", true},
        {"with a backup", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        recorder = {};
        const QString path = dir.file(QStringLiteral("photo 'ö'.jpg"));
        const QString temp = path + QStringLiteral("_exiftool_tmp");
        QFile::remove(path);
        ASSERT_TRUE(testsupport::makeJpeg(path));
        // As a kill during ExifTool's in-place copy leaves them: the new version whole beside
        // the file, and the file written over with its first part.
        testsupport::exiftool({"-m", "-q", "-Artist=Ann", "-o", temp, "--", path});
        const QByteArray newVersion = testsupport::contentOf(temp);
        ASSERT_FALSE(newVersion.isEmpty());
        QByteArray torn = testsupport::contentOf(path);
        torn.replace(0, 100, newVersion.left(100));
        ASSERT_TRUE(testsupport::writeFile(path, torn));
        app().theFiles = {path};
        BatchJob job = inPlaceJob(QStringLiteral("Jörg Müller"));
        job.overwrite = c.overwrite;
        run(job);

        EXPECT_EQ(testsupport::contentOf(path), torn);
        EXPECT_EQ(testsupport::contentOf(temp), newVersion);
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("_original")));
        const QString reason = errorNote(App::ltErrorExifToolTempLeft().arg(QFileInfo(temp).fileName()));
        ASSERT_FALSE(recorder.notes.isEmpty());
        EXPECT_EQ(recorder.notes[0], QStringList({reason, "1 of 1: photo 'ö'.jpg"}));
        ASSERT_EQ(recorder.afterBatch.size(), 1);
        EXPECT_TRUE(recorder.afterBatch[0].contains(path + QStringLiteral(": ") + reason))
            << recorder.afterBatch[0].toStdString();
        QFile log(batchLogPath());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(
            QString::fromUtf8(log.readAll()).contains("Shell error : not run\nShell result : " + loggedText(reason) + "\n"));
        QFile::remove(temp);
    }
}
