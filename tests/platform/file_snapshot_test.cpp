// The safety copy of a file that a batch writes in two steps: it goes back only into the file
// it was taken from, it stays (and says where) when that file is gone, and no clean-up removes
// it: neither one in use nor one that a program which was killed between two steps left.
#include "batch/in_place_run.h"
#include "mainwindow/temp_cleanup.h"
#include "platform/background_removal.h"
#include "platform/exiftool_temp_file.h"
#include "platform/file_dates.h"
#include "platform/file_snapshot.h"
#include "platform/instance_temp.h"
#include "platform/kept_copy_note.h"
#include "platform/private_temp.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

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
    finishBackgroundRemovals();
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
// after every check, it leaves the file as it was; only a file with another name, whose own
// bytes go back, says how much of the earlier content it now begins with.
TEST(FileSnapshot, ACopyCutShortSaysWhatTheFileNowHolds)
{
    PrivateTemp temp;
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("photo.jpg"));
    const QByteArray written(300, 'c');
    const struct {
        const char *name;
        bool whileGoingBack;
        bool otherName;
        FileSnapshot::Restore result;
        QByteArray holds;
    } cases[] = {
        {"before the put-back", false, false, FileSnapshot::Restore::CopyChanged, written},
        {"while it goes back", true, false, FileSnapshot::Restore::CopyChanged, written},
        {"while it goes back into a file with another name", true, true, FileSnapshot::Restore::PartlyPutBack,
         kOld.left(5) + written.mid(5)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path + ".other");
        ASSERT_TRUE(writeFile(path, kOld));
        if (c.otherName) {
            ASSERT_EQ(::link(QFile::encodeName(path), QFile::encodeName(path + ".other")), 0);
        }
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
        EXPECT_EQ(outcome.putBack, c.result == FileSnapshot::Restore::PartlyPutBack ? 5 : 0);
        EXPECT_EQ(contentOf(path), c.holds);
        const QString kept = snapshot->copyPath();
        snapshot.reset();
        finishBackgroundRemovals();
        EXPECT_TRUE(QFileInfo::exists(kept));
        QFile::remove(kept);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), c.otherName ? 2 : 1);
    }
}

// The earlier content goes back as ExifTool writes a file: a new file beside it, renamed over
// it once whole, so that the name holds the file as the last step left it or the whole earlier
// one at every moment. The file keeps its mode, times and extended attributes; a link to it stays
// a link, and a file with another name keeps both (its own bytes are written back then).
TEST(FileSnapshot, TheEarlierContentGoesBackWholeAndTheFileKeepsWhatItIs)
{
    PrivateTemp temp;
    testsupport::TempDir dir;
    const QString file = dir.file(QStringLiteral("photo 'ö'.jpg"));
    const QString link = dir.file(QStringLiteral("link to the photo.jpg"));
    const QString otherName = dir.file(QStringLiteral("another name.jpg"));
    // Several parts to go back, with bytes a text mode would bend.
    const QByteArray earlier = kOld.repeated(150000);
    const QByteArray written = QByteArray(40, 'c') + earlier;
    const QDateTime modified(QDate(2001, 2, 3), QTime(4, 5, 6, 789));
    const struct {
        const char *name;
        QString path; // the path the batch wrote through
        bool hardLink;
    } cases[] = {
        {"the file itself", file, false},
        {"through a link to it", link, false},
        {"a file with another name", file, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(link);
        QFile::remove(otherName);
        ASSERT_TRUE(writeFile(file, earlier));
        ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
        ASSERT_TRUE(setModificationTime(file, modified));
        const bool attributes = ::setxattr(QFile::encodeName(file).constData(), "user.trv.test", "kept", 4, 0) == 0;
        ASSERT_TRUE(QFile::link(file, link));
        if (c.hardLink) {
            ASSERT_EQ(::link(QFile::encodeName(file), QFile::encodeName(otherName)), 0);
        }
        struct stat began {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &began), 0);
        std::unique_ptr<FileSnapshot> snapshot = takeThenWrite(c.path, written);
        ASSERT_TRUE(snapshot);
        // Looked at before each part goes back: the name holds the file as the step left it.
        qsizetype looks = 0;
        setPutBackProgressHookForTesting([&](qint64) {
            ++looks;
            if (!c.hardLink) {
                EXPECT_EQ(contentOf(file), written);
            }
        });
        const FileSnapshot::RestoreOutcome outcome = snapshot->restore();
        setPutBackProgressHookForTesting({});

        EXPECT_EQ(outcome.result, FileSnapshot::Restore::Done) << outcome.whyNot.toStdString();
        EXPECT_GT(looks, 2);
        EXPECT_EQ(contentOf(file), earlier);
        EXPECT_EQ(modificationTime(file), modified);
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), file);
        if (attributes) {
            char value[8] = {};
            EXPECT_EQ(::getxattr(QFile::encodeName(file).constData(), "user.trv.test", value, sizeof value), 4);
            EXPECT_EQ(QByteArray(value), "kept");
        }
        struct stat now {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &now), 0);
        EXPECT_EQ(now.st_mode & 07777, 0640u);
        EXPECT_EQ(now.st_ino == began.st_ino, c.hardLink);
        if (c.hardLink) {
            EXPECT_EQ(now.st_nlink, 2u);
            EXPECT_EQ(contentOf(otherName), earlier);
        }
        snapshot.reset();
        finishBackgroundRemovals();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
                  c.hardLink ? 3 : 2);
        EXPECT_TRUE(temp.entries().isEmpty()) << temp.entries().join(' ').toStdString();
    }
}

// Another program renames a file over the name while the earlier content is being written
// beside it, or in the last moment before it takes the name: that file is not replaced (it
// gets its name back should it have lost it), and the copy stays. Found by the last look
// before the exchange, it never loses its name, even for a moment.
TEST(FileSnapshot, AFileRenamedOverTheNameWhileTheContentGoesBackStays)
{
    PrivateTemp temp;
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("photo.jpg"));
    const QByteArray newcomer("the newcomer's own bytes");
    const auto renameNewcomerOver = [&] {
        ASSERT_TRUE(writeFile(path + ".sync", newcomer));
        ASSERT_EQ(::rename(QFile::encodeName(path + ".sync"), QFile::encodeName(path)), 0);
    };
    const struct {
        const char *name;
        bool rightBeforeTheExchange; // else while the content is written beside the file
    } cases[] = {
        {"while the content is written beside it", false},
        {"after the last look, right before the exchange", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(path, kOld.repeated(100000)));
        std::unique_ptr<FileSnapshot> snapshot = takeThenWrite(path, "converted");
        ASSERT_TRUE(snapshot);
        if (c.rightBeforeTheExchange) {
            setPutBackStepHookForTesting([&](PutBackStep step) {
                if (step == PutBackStep::BeforeExchange)
                    renameNewcomerOver();
            });
        } else {
            setPutBackProgressHookForTesting([&](qint64 written) {
                if (written == 0)
                    return;
                renameNewcomerOver();
                setPutBackProgressHookForTesting({});
            });
            // What the name shows once the earlier content took it, if it ever does.
            setPutBackStepHookForTesting([&](PutBackStep step) {
                if (step == PutBackStep::Exchanged) {
                    EXPECT_EQ(contentOf(path), newcomer);
                }
            });
        }
        const FileSnapshot::RestoreOutcome outcome = snapshot->restore();
        setPutBackProgressHookForTesting({});
        setPutBackStepHookForTesting({});
        EXPECT_EQ(outcome.result, FileSnapshot::Restore::OtherFile);
        EXPECT_EQ(contentOf(path), newcomer);
        finishBackgroundRemovals();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("photo.jpg")});
        const QString kept = snapshot->copyPath();
        snapshot.reset();
        EXPECT_EQ(contentOf(kept), kOld.repeated(100000));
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
    finishBackgroundRemovals();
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
    // The copy, and its note that names the file.
    QStringList left = temp.entries();
    left.sort();
    ASSERT_EQ(left.size(), 2) << left.join(' ').toStdString();
    EXPECT_TRUE(left[0].startsWith("kept-")) << left[0].toStdString();
    EXPECT_TRUE(left[0].endsWith("-big.mov")) << left[0].toStdString();
    EXPECT_TRUE(left[1].startsWith("keptnote-")) << left[1].toStdString();

    std::unique_ptr<FileSnapshot> running = takeThenWrite(path, "changed");
    ASSERT_TRUE(running);
    ASSERT_TRUE(writeFile(temp.folder() + QStringLiteral("trv-thumbnail.jpg"), "x"));

    EXPECT_EQ(removeLeftoverTempFiles(temp.folder()), 1);
    EXPECT_EQ(contentOf(temp.folder() + left[0]), kOld);
    // ExifTool's new version beside a file it does not write in place says nothing of the file:
    // ExifTool puts it in the file's place whole, or not at all.
    ASSERT_TRUE(writeFile(exifToolTempFileOf(path), "new version"));
    // Only the copy whose program was ended is left behind; the one in use is not.
    QList<KeptCopyLeft> found = keptCopiesLeftBehind(temp.folder());
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].file, path);
    EXPECT_EQ(found[0].copy, temp.folder() + left[0]);
    EXPECT_TRUE(found[0].exifToolFile.isEmpty());
    EXPECT_FALSE(found[0].inPlacePutBackCut);
    // Nor is it found by another start while this one tells of it.
    EXPECT_TRUE(keptCopiesLeftBehind(temp.folder()).isEmpty());
    EXPECT_EQ(running->restore().result, FileSnapshot::Restore::Done);
    EXPECT_EQ(contentOf(path), kOld);
    running.reset();
    finishBackgroundRemovals();
    QStringList now = temp.entries();
    now.sort();
    EXPECT_EQ(now, left);
    // Told: the note goes, the copy stays for the user.
    forgetKeptCopiesLeft(found);
    EXPECT_EQ(temp.entries(), left.mid(0, 1));
    EXPECT_TRUE(keptCopiesLeftBehind(temp.folder()).isEmpty());
}

// Start-up names only the notes that a program of this user, ended before it was done, left
// in the private folder, each with the copy made under its own id: a note a running batch holds
// locked, one of another user, one that is a link, and one whose copy's name is not its own
// copy's (leading out of the folder, another note's copy, another note) are neither named nor
// removed, and nor is what they name, even where the note says its put-back finished.
TEST(FileSnapshot, ANoteInUseOrNotOneOfOursIsNeitherNamedNorRemoved)
{
    PrivateTemp temp;
    testsupport::TempDir dir;
    const QString folder = temp.folder();
    ASSERT_FALSE(folder.isEmpty());
    const QString photo = dir.file(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(writeFile(photo, kOld));
    ASSERT_TRUE(writeFile(folder + QStringLiteral("kept-1-photo.jpg"), kOld));
    // A regular file beside the private folder, which a note's copy name could lead to.
    ASSERT_TRUE(writeFile(temp.base.file(QStringLiteral("outside.jpg")), kOld));
    // A note as a program leaves it, held as long as `held` says.
    const auto note = [&](const QString &id, bool held) {
        QString whyNot;
        const int fd = writeKeptCopyNote(instanceTempFolder(), folder, id, photo, keptCopyName(id, "photo.jpg"),
                                         ExifToolWrites::NewFile, &whyNot);
        EXPECT_GE(fd, 0) << whyNot.toStdString();
        if (!held)
            ::close(fd);
        return fd;
    };
    int heldFd = -1;
    const auto raw = [&](const QString &name, const QByteArray &content) {
        ASSERT_TRUE(writeFile(folder + name, content));
    };
    // What a put-back whose exchange finished leaves in its note: the photo is the new file.
    struct stat photoNow {};
    ASSERT_EQ(::stat(QFile::encodeName(photo).constData(), &photoNow), 0);
    const QByteArray exchanged = "\0exchange " + QByteArray::number(qulonglong(photoNow.st_dev)) + ' '
        + QByteArray::number(qulonglong(photoNow.st_ino));
    // A copy in use: a running batch's, under its own id.
    const auto copyInUse = [&] {
        ASSERT_TRUE(writeFile(folder + QStringLiteral("kept-2-photo.jpg"), kOld));
        heldFd = note(QStringLiteral("2"), true);
    };
    const struct {
        const char *name;
        std::function<void()> leave;
        bool asRoot = false; // only root can give a file to another user
    } cases[] = {
        {"held by a running batch", [&] { heldFd = note(QStringLiteral("1"), true); }},
        {"of another user",
         [&] {
             note(QStringLiteral("1"), false);
             ASSERT_EQ(::chown(QFile::encodeName(folder + "keptnote-1").constData(), 65534, 65534), 0);
         },
         true},
        {"a link to a note",
         [&] {
             note(QStringLiteral("1"), false);
             ASSERT_TRUE(QFile::rename(folder + "keptnote-1", temp.base.file(QStringLiteral("elsewhere"))));
             ASSERT_TRUE(QFile::link(temp.base.file(QStringLiteral("elsewhere")), folder + "keptnote-1"));
         }},
        {"its copy's name leading out of the folder",
         [&] { raw(QStringLiteral("keptnote-1"), QFile::encodeName(photo) + '\0' + "../outside.jpg"); }},
        {"its copy another note's copy, its put-back finished",
         [&] {
             copyInUse();
             raw(QStringLiteral("keptnote-1"), QFile::encodeName(photo) + '\0' + "kept-2-photo.jpg" + exchanged);
         }},
        {"its copy another note, its put-back finished",
         [&] {
             copyInUse();
             raw(QStringLiteral("keptnote-1"), QFile::encodeName(photo) + '\0' + "keptnote-2" + exchanged);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.asRoot && ::geteuid() != 0)
            continue;
        c.leave();
        const QString before = temp.entries().join(' ');
        const QList<KeptCopyLeft> found = keptCopiesLeftBehind(folder);
        EXPECT_TRUE(found.isEmpty()) << found.value(0).copy.toStdString();
        releaseKeptCopiesLeft(found);
        EXPECT_EQ(temp.entries().join(' ').toStdString(), before.toStdString());
        EXPECT_TRUE(QFileInfo(folder + "keptnote-1").isSymLink() || QFileInfo::exists(folder + "keptnote-1"));
        if (QFileInfo::exists(folder + "kept-2-photo.jpg")) {
            EXPECT_EQ(contentOf(folder + "kept-2-photo.jpg"), kOld);
        }
        for (const char *name : {"keptnote-1", "keptnote-2", "kept-2-photo.jpg"})
            QFile::remove(folder + name);
        QFile::remove(temp.base.file(QStringLiteral("elsewhere")));
        if (heldFd >= 0)
            ::close(std::exchange(heldFd, -1));
    }
    EXPECT_EQ(contentOf(folder + QStringLiteral("kept-1-photo.jpg")), kOld);
}

// A batch done with a copy removes its note, and only its note: a file put under the note's
// name meanwhile stays.
TEST(FileSnapshot, ACopyDoneWithTakesItsNoteAlong)
{
    PrivateTemp temp;
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("photo.jpg"));
    const struct {
        const char *name;
        bool replaced; // another file was put under the note's name
    } cases[] = {
        {"its own note", false},
        {"another file under its name", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(path, kOld));
        std::unique_ptr<FileSnapshot> snapshot = takeThenWrite(path, "converted");
        ASSERT_TRUE(snapshot);
        const QStringList notes = QDir(temp.folder()).entryList({QStringLiteral("keptnote-*")}, QDir::Files);
        ASSERT_EQ(notes.size(), 1);
        const QString note = temp.folder() + notes[0];
        if (c.replaced) {
            ASSERT_TRUE(writeFile(note + ".other", "another program's"));
            ASSERT_EQ(::rename(QFile::encodeName(note + ".other"), QFile::encodeName(note)), 0);
        }
        EXPECT_EQ(snapshot->restore().result, FileSnapshot::Restore::Done);
        snapshot.reset();
        finishBackgroundRemovals();
        EXPECT_EQ(QFileInfo::exists(note), c.replaced);
        if (c.replaced) {
            EXPECT_EQ(contentOf(note), "another program's");
        }
        QFile::remove(note);
        EXPECT_TRUE(temp.entries().isEmpty()) << temp.entries().join(' ').toStdString();
    }
}

// A batch done with a copy leaves its removal to another thread, since the last close of a
// whole file's copy may wait for a busy disk; until it has gone, the copy is as safe as one in
// use: its note stays locked, so no start of another instance tells of a copy about to go. So
// does what the put-back replaced beside the file.
TEST(FileSnapshot, ACopyDoneWithIsRemovedElsewhereAndStaysHeldUntilItHasGone)
{
    PrivateTemp temp;
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(writeFile(path, kOld));
    std::unique_ptr<FileSnapshot> snapshot = takeThenWrite(path, "converted");
    ASSERT_TRUE(snapshot);
    // The removal thread held back, by a job handed over first: before the put-back, whose
    // end hands over the removal of the file it replaced.
    std::promise<void> release;
    runInBackground([held = release.get_future().share()] { held.wait(); });
    auto releaseOnFailure = qScopeGuard([&release] { release.set_value(); });
    ASSERT_EQ(snapshot->restore().result, FileSnapshot::Restore::Done);
    const QStringList copyAndNote = temp.entries();
    ASSERT_EQ(copyAndNote.size(), 2);
    snapshot.reset();
    EXPECT_EQ(temp.entries(), copyAndNote);
    EXPECT_TRUE(keptCopiesLeftBehind(temp.folder()).isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    releaseOnFailure.dismiss();
    release.set_value();
    finishBackgroundRemovals();
    EXPECT_TRUE(temp.entries().isEmpty()) << temp.entries().join(' ').toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("photo.jpg")});
    EXPECT_EQ(contentOf(path), kOld);
}
