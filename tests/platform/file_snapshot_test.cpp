// The safety copy of a file that a batch writes in two steps: it goes back only into the file
// it was taken from, it stays (and says where) when that file is gone, and no clean-up removes
// it: neither one in use nor one that a program which was killed between two steps left.
#include "batch/in_place_run.h"
#include "mainwindow/temp_cleanup.h"
#include "platform/file_dates.h"
#include "platform/file_snapshot.h"
#include "platform/private_temp.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using testsupport::contentOf;
using testsupport::writeFile;

// Bytes that a text-mode device would bend on some systems, and a NUL.
const QByteArray kOld("old\r\ncontent\0\r\x1a end", 20);

// Puts the private temporary folder (made under TMPDIR) in a folder of the test's own.
struct PrivateTemp {
    testsupport::TempDir base;
    testsupport::EnvironmentScope tmpdir{"TMPDIR", base.path().toUtf8()};
    QString folder() const { return privateTempFolderNow(); }
    // The files in the private folder and in the folders inside it, by their paths from there.
    QStringList entries() const { return testsupport::filesUnder(folder()); }
};

// Writes into the file as a step of the batch does: in place, so it stays the same file.
void writeInPlace(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_EQ(file.write(content), content.size());
    ASSERT_TRUE(file.resize(content.size()));
}

// Takes the file's copy, then writes `content` into the file as a batch's step does.
std::unique_ptr<FileSnapshot> takeThenWrite(const QString &path, const QByteArray &content)
{
    SnapshotFailure whyNot;
    std::unique_ptr<FileSnapshot> snapshot = FileSnapshot::take(path, &whyNot);
    EXPECT_TRUE(snapshot) << whyNot.reason.toStdString();
    if (snapshot) {
        writeInPlace(path, content);
        snapshot->followChainTo(fileIdentityOf(path));
    }
    return snapshot;
}

} // namespace

TEST(FileSnapshot, PutsTheOldBytesAndTimesBackIntoTheFileTheLastStepLeft)
{
    PrivateTemp temp;
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("a $(b) 'ö'.jpg"));
    ASSERT_TRUE(writeFile(path, kOld));
    const QDateTime modified(QDate(2001, 2, 3), QTime(4, 5, 6, 789));
    ASSERT_TRUE(setModificationTime(path, modified));
    std::unique_ptr<FileSnapshot> snapshot = takeThenWrite(path, QByteArray(70000, 'n'));
    ASSERT_TRUE(snapshot);

    EXPECT_EQ(snapshot->restore().result, FileSnapshot::Restore::Done);
    EXPECT_EQ(contentOf(path), kOld);
    EXPECT_EQ(modificationTime(path), modified);
    snapshot.reset();
    EXPECT_TRUE(temp.entries().isEmpty()) << temp.entries().join(' ').toStdString();
}

TEST(FileSnapshot, ContentPutBackWhoseTimesCannotBeSetIsSaidToBeBack)
{
    PrivateTemp temp;
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("times.jpg"));
    ASSERT_TRUE(writeFile(path, kOld));
    std::unique_ptr<FileSnapshot> snapshot = takeThenWrite(path, QByteArray(100, 'n'));
    ASSERT_TRUE(snapshot);

    setTimesFailureForTesting(EPERM);
    const FileSnapshot::RestoreOutcome outcome = snapshot->restore();
    setTimesFailureForTesting(0);
    EXPECT_EQ(outcome.result, FileSnapshot::Restore::TimesNotSet);
    EXPECT_EQ(contentOf(path), kOld);
    const QString text = keptCopyText(outcome, snapshot->copyPath());
    EXPECT_TRUE(text.contains(QStringLiteral("was put back"))) << text.toStdString();
    EXPECT_TRUE(text.contains(qt_error_string(EPERM))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("could not be put back"))) << text.toStdString();
    // The copy stays all the same, and says where.
    EXPECT_TRUE(text.contains(snapshot->copyPath()));
    EXPECT_EQ(contentOf(snapshot->copyPath()), kOld);
}

TEST(FileSnapshot, AFileMovedReplacedOrChangedSinceTheLastStepKeepsWhatItHoldsAndTheCopyStays)
{
    PrivateTemp temp;
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("photo ö.jpg"));
    const QByteArray newcomer("the newcomer's own bytes");
    std::unique_ptr<FileSnapshot> snapshot;
    struct Case {
        const char *name;
        std::function<void()> meanwhile;
        FileSnapshot::Restore result;
        QByteArray stays; // what the path holds afterwards; empty: no file
    } cases[] = {
        {"replaced by a rename over it",
         [&] { ASSERT_TRUE(writeFile(path + ".sync", newcomer)); ASSERT_EQ(::rename(QFile::encodeName(path + ".sync"), QFile::encodeName(path)), 0); },
         FileSnapshot::Restore::OtherFile, newcomer},
        {"removed", [&] { ASSERT_TRUE(QFile::remove(path)); }, FileSnapshot::Restore::FileReplaced, {}},
        {"moved away", [&] { ASSERT_TRUE(QFile::rename(path, path + ".moved")); QFile::remove(path + ".moved"); },
         FileSnapshot::Restore::FileReplaced, {}},
        // The same file, written by someone else after the step: what they wrote stays.
        {"written again in place", [&] { writeInPlace(path, newcomer); }, FileSnapshot::Restore::FileReplaced, newcomer},
        {"a named pipe in its place",
         [&] { ASSERT_TRUE(QFile::remove(path)); ASSERT_EQ(::mkfifo(QFile::encodeName(path), 0600), 0); },
         FileSnapshot::Restore::FileReplaced, {}},
        {"a folder in its place", [&] { ASSERT_TRUE(QFile::remove(path)); ASSERT_TRUE(QDir().mkdir(path)); },
         FileSnapshot::Restore::OtherFile, {}},
        // A step the chain could not follow ends it for good, whatever stands at the path.
        {"a step that ended the chain", [&] { snapshot->followChainTo(std::nullopt); snapshot->followChainTo(fileIdentityOf(path)); },
         FileSnapshot::Restore::FileReplaced, QByteArray(300, 'c')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        QDir().rmdir(path);
        ASSERT_TRUE(writeFile(path, kOld));
        snapshot = takeThenWrite(path, QByteArray(300, 'c'));
        ASSERT_TRUE(snapshot);
        c.meanwhile();

        EXPECT_EQ(snapshot->restore().result, c.result);
        if (!c.stays.isEmpty())
            EXPECT_EQ(contentOf(path), c.stays);
        else
            EXPECT_FALSE(QFileInfo(path).isFile()); // never made again
        const QString kept = snapshot->copyPath();
        snapshot.reset();
        // Kept under a name that says whose copy it is, which no clean-up removes.
        EXPECT_EQ(QFileInfo(kept).path() + QLatin1Char('/'), temp.folder());
        EXPECT_TRUE(QFileInfo(kept).fileName().startsWith("kept-")) << kept.toStdString();
        EXPECT_TRUE(QFileInfo(kept).fileName().endsWith("-photo ö.jpg")) << kept.toStdString();
        EXPECT_EQ(removeLeftoverTempFiles(temp.folder()), 0);
        EXPECT_EQ(contentOf(kept), kOld);
        QFile::remove(kept);
    }
}

// A copy that no longer holds all it took (cut short by hand) puts nothing back, and says so
// in its own words: no error of the system's stands behind it. Cut short while it goes back,
// after every check, it says how much of the earlier content the file now begins with.
TEST(FileSnapshot, ACopyCutShortSaysWhatTheFileNowHolds)
{
    PrivateTemp temp;
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("photo.jpg"));
    const QByteArray written(300, 'c');
    const struct {
        const char *name;
        bool whileGoingBack;
        FileSnapshot::Restore result;
        QByteArray holds;
    } cases[] = {
        {"before the put-back", false, FileSnapshot::Restore::CopyChanged, written},
        {"while it goes back", true, FileSnapshot::Restore::PartlyPutBack, kOld.left(5) + written.mid(5)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(path, kOld));
        std::unique_ptr<FileSnapshot> snapshot = takeThenWrite(path, written);
        ASSERT_TRUE(snapshot);
        const auto cut = [&] { ASSERT_TRUE(QFile::resize(snapshot->copyPath(), 5)); };
        if (c.whileGoingBack)
            setBeforeWriteBackHookForTesting(cut);
        else
            cut();
        errno = EACCES; // what an earlier call may have left

        const FileSnapshot::RestoreOutcome outcome = snapshot->restore();
        setBeforeWriteBackHookForTesting({});
        EXPECT_EQ(outcome.result, c.result) << outcome.whyNot.toStdString();
        EXPECT_EQ(outcome.whyNot, QString());
        EXPECT_EQ(outcome.putBack, c.whileGoingBack ? 5 : 0);
        EXPECT_EQ(contentOf(path), c.holds);
        const QString kept = snapshot->copyPath();
        snapshot.reset();
        EXPECT_TRUE(QFileInfo::exists(kept));
        QFile::remove(kept);
    }
}

// Where the chain went on to the new file ExifTool's write without an overwrite option put at
// the path, the copy goes back only into a file that still shows the evidence it was taken on:
// no link, and every byte outside its IPTC as in the copy.
TEST(FileSnapshot, IntoExifToolsNewFileTheCopyGoesBackOnlyWhileItHoldsAllButItsIptcUnchanged)
{
    PrivateTemp temp;
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("photo 'ö'.jpg"));
    const QString moved = dir.file(QStringLiteral("moved.jpg"));
    const struct {
        const char *name;
        std::function<void()> meanwhile;
        FileSnapshot::Restore result;
    } cases[] = {
        {"as ExifTool left it", [] {}, FileSnapshot::Restore::Done},
        // Another program's write that keeps the size and the time: only the bytes tell.
        {"its EXIF rewritten, size and time kept",
         [&] {
             struct stat st {};
             ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
             QByteArray content = contentOf(path);
             const qsizetype artist = content.indexOf("Ann");
             ASSERT_GT(artist, 0);
             content[artist] = 'B';
             writeInPlace(path, content);
             const struct timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
         },
         FileSnapshot::Restore::OtherFile},
        {"moved away, a link to it under the name",
         [&] {
             ASSERT_TRUE(QFile::rename(path, moved));
             ASSERT_TRUE(QFile::link(moved, path));
         },
         FileSnapshot::Restore::OtherFile},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &name : {path, path + "_original", moved})
            QFile::remove(name);
        ASSERT_TRUE(testsupport::makeJpeg(path));
        testsupport::exiftool({"-m", "-q", "-overwrite_original", "-EXIF:Artist=Ann", "-IPTC:City=Bonn", "--", path});
        const QByteArray original = contentOf(path);
        SnapshotFailure whyNot;
        std::unique_ptr<FileSnapshot> snapshot = FileSnapshot::take(path, &whyNot);
        ASSERT_TRUE(snapshot) << whyNot.reason.toStdString();
        // ExifTool writes a new file, and moves the old one to "<name>_original".
        testsupport::exiftool({"-m", "-q", "-IPTC:City=Köln", "--", path});
        ASSERT_TRUE(QFileInfo::exists(path + "_original"));
        snapshot->followChainTo(fileIdentityOf(path));
        c.meanwhile();
        const QByteArray holds = contentOf(path);

        EXPECT_EQ(snapshot->restore().result, c.result);
        EXPECT_EQ(contentOf(path), c.result == FileSnapshot::Restore::Done ? original : holds);
        snapshot.reset();
    }
}

// A file written in several steps is not written without its copy: the reason names what
// stood in the way, with the system's own words.
TEST(FileSnapshot, NoCopySaysWhy)
{
    PrivateTemp temp;
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(writeFile(path, QByteArray(20000, 'p')));
    SnapshotFailure whyNot;

    // No room: the file-size limit stands in for a full disk, which the system names alike.
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const struct rlimit small = {4096, limit.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_FALSE(FileSnapshot::take(path, &whyNot));
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    EXPECT_EQ(whyNot.kind, SnapshotFailure::Kind::NoRoom);
    EXPECT_EQ(whyNot.folder, temp.folder());
    EXPECT_EQ(whyNot.reason, qt_error_string(EFBIG));
    EXPECT_TRUE(temp.entries().isEmpty()) << temp.entries().join(' ').toStdString();

    // No private temporary folder: why the system would not make one, and where.
    const QString blocker = dir.file(QStringLiteral("a file"));
    ASSERT_TRUE(writeFile(blocker, "not a folder"));
    testsupport::EnvironmentScope tmp("TMPDIR", QFile::encodeName(blocker + "/tmp"));
    testsupport::EnvironmentScope cache("XDG_CACHE_HOME", QFile::encodeName(blocker + "/cache"));
    EXPECT_FALSE(FileSnapshot::take(path, &whyNot));
    EXPECT_EQ(whyNot.kind, SnapshotFailure::Kind::NoFolder);
    EXPECT_EQ(whyNot.reason, blocker + QStringLiteral(": ") + qt_error_string(ENOTDIR));
}

// A program ended while it copies (killed, at logout) leaves no kept copy that looks whole
// beside the file: the copy is given that name only once it is whole, and what it wrote under a
// name of its own goes at the next clean-up.
TEST(FileSnapshot, AProgramEndedWhileItCopiesLeavesNoKeptCopy)
{
    static const char *const kChild = "TRV_SNAPSHOT_COPYING_CHILD";
    if (qEnvironmentVariableIsSet(kChild)) {
        // The file-size limit ends the program at the copy's first write past it, as a signal
        // would at any moment.
        std::signal(SIGXFSZ, SIG_DFL);
        const struct rlimit noCore = {0, 0}, small = {64 * 1024, RLIM_INFINITY};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::setrlimit(RLIMIT_FSIZE, &small);
        SnapshotFailure whyNot;
        FileSnapshot::take(qEnvironmentVariable(kChild), &whyNot);
        return;
    }
    PrivateTemp temp;
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("big.mov"));
    ASSERT_TRUE(writeFile(path, QByteArray(1 << 20, 'b')));
    ASSERT_TRUE(testsupport::runTestAgain({kChild, path}).killed);
    EXPECT_FALSE(temp.entries().isEmpty()); // it had begun
    for (const QString &entry : temp.entries())
        EXPECT_FALSE(QFileInfo(entry).fileName().startsWith("kept-")) << entry.toStdString();

    removeLeftoverTempFiles(temp.folder());
    EXPECT_TRUE(temp.entries().isEmpty()) << temp.entries().join(' ').toStdString();
}

TEST(FileSnapshot, AKeptCopysNameHoldsTheFilesNameWhenItFits)
{
    EXPECT_EQ(keptCopyName("ab12", "IMG 1.jpg"), "kept-ab12-IMG 1.jpg");
    const QString longName = QString(125, QChar(0x00f6)) + QStringLiteral(".tiff"); // 255 bytes
    EXPECT_EQ(keptCopyName("ab12", longName), "kept-ab12.tiff");
    EXPECT_EQ(keptCopyName("ab12", QString(250, 'x')), "kept-ab12");
}

// A program ended between two steps (at logout, by a signal, with no clean-up of its own)
// leaves the file half written: its copy stays, under the name it is kept by, as does the copy
// of a batch that runs meanwhile (in this program, or in another one started on another
// display, which shares the private folder). Only what is of no use goes at the next start.
TEST(FileSnapshot, ACopyLeftByAKilledProgramStaysForTheUserAsDoesOneInUse)
{
    static const char *const kChild = "TRV_SNAPSHOT_CHILD_FILE";
    if (qEnvironmentVariableIsSet(kChild)) {
        SnapshotFailure whyNot;
        const std::unique_ptr<FileSnapshot> snapshot = FileSnapshot::take(qEnvironmentVariable(kChild), &whyNot);
        if (snapshot)
            std::raise(SIGTERM);
        return;
    }
    PrivateTemp temp;
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("big.mov"));
    ASSERT_TRUE(writeFile(path, kOld));
    ASSERT_TRUE(testsupport::runTestAgain({kChild, path}).killed);
    const QStringList left = temp.entries();
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left[0].startsWith("kept-")) << left[0].toStdString();
    EXPECT_TRUE(left[0].endsWith("-big.mov")) << left[0].toStdString();

    std::unique_ptr<FileSnapshot> running = takeThenWrite(path, "changed");
    ASSERT_TRUE(running);
    ASSERT_TRUE(writeFile(temp.folder() + QStringLiteral("trv-thumbnail.jpg"), "x"));

    EXPECT_EQ(removeLeftoverTempFiles(temp.folder()), 1);
    EXPECT_EQ(contentOf(temp.folder() + left[0]), kOld);
    EXPECT_EQ(running->restore().result, FileSnapshot::Restore::Done);
    EXPECT_EQ(contentOf(path), kOld);
    running.reset();
    EXPECT_EQ(temp.entries(), left);
}
