// The rename pass and the file-date pass on real files.
#include "batch_fixture.h"

#include "app/app.h"
#include "batch/file_date_pass.h"
#include "batch/rename_pass.h"
#include "qt_printers.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Exercises the rename and file-date passes directly. It covers pattern expansion against a
// stubbed reader, renaming on disk with name collisions and used-up sequence numbers, date parsing
// and shifting, and a full runBatch over 200 copies of one photo. The passes get metadata through
// reader callbacks and report through a notify callback, so each test passes in lambdas and then
// checks what was posted and the BatchState counters. kReader is an eight-field reading; traced
// through the cases below, it gives %x as 007, %d as 20190512 and %s as 143310.
const QStringList kReader{"007", "2019", "05", "12", "14", "33", "10", "0"};

// Creates or truncates the file at path with a single byte, so the file exists on disk for the
// passes to find.
void touch(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
}

} // namespace

TEST(RenamePattern, Placeholders)
{
    // One expansion: the pattern and original name go in, along with the reading the stub returns,
    // and the expected name and exifState come out; exifState 0 also means the reader must never
    // be called.
    struct Case {
        const char *pattern, *name;
        QStringList reader;
        const char *newName;
        int exifState;
    };
    // Traced: %d-%t-%x on IMG_1234.JPG gives 20190512-1433-007 followed by the base name, with the
    // extension dropped. %D expands while a later %d stays literal. An empty reading leaves %d
    // literal with exifState 2, and leaves %x literal with exifState 1. A plain pattern never
    // reads. Slashes and the NUL in the reading become underscores while the dots stay.
    const Case cases[] = {
        {"%d-%t-%x.%n", "IMG_1234.JPG", kReader, "20190512-1433-007.IMG_1234", 1},
        {"%-d_%.d_%s_%-s_%.s_%-t_%.t", "a.jpg", kReader, "2019-05-12_2019.05.12_143310_14-33-10_14.33.10_14-33_14.33", 1},
        {"%D %d %N", "a.jpg", kReader, "20190512 %d a", 1},
        {"%d_%n", "IMG_1234.JPG", {}, "%d_IMG_1234", 2},
        {"%x holiday", "a.jpg", {}, "%x holiday", 1},
        {"Holiday", "a.jpg", {}, "Holiday", 0},
        {"%x/%n", "a.jpg", {QStringLiteral("../x") + QChar(0) + "y", "0", "0", "0", "0", "0", "0", "0"}, ".._x_y_a", 1},
    };
    for (const Case &c : cases) {
        int reads = 0;
        // The stub counts its calls, so the test catches a pattern with several placeholders
        // fetching the reading more than once.
        const RenamePlan plan = expandRenamePattern(QString::fromUtf8(c.pattern), QString::fromUtf8(c.name), [&] {
            ++reads;
            return c.reader;
        });
        EXPECT_EQ(plan.newName, QString::fromUtf8(c.newName)) << c.pattern;
        EXPECT_EQ(plan.exifState, c.exifState) << c.pattern;
        // A reading is fetched only when the pattern needs one: none for exifState 0, exactly one
        // otherwise.
        EXPECT_EQ(reads, c.exifState == 0 ? 0 : 1) << c.pattern;
    }
}

TEST(RenamePass, CollisionsNumbersAndNotifications)
{
    testsupport::TempDir dir;
    QStringList files;
    // Each awkward name is created and listed, and a path that never exists is added last, so the
    // walk meets both renamable files and a missing one.
    for (const QString &name : testsupport::awkwardNames())
        touch(dir.file(name)), files << dir.file(name);
    files << dir.file("gone.jpg");
    // Because of this file, every rename needs a sequence number, which starts at 1.
    touch(dir.file("Holiday.jpg"));  // taken already: never overwritten
    BatchJob job;
    // The surrounding spaces are trimmed, as the Holiday N.jpg names checked below show.
    job.docname = QStringLiteral(" Holiday ");
    BatchState s;
    // lastFile is the index of the last file to handle: 6 for seven paths.
    s.lastFile = files.size() - 1;
    QList<QStringList> posted;
    // An empty reading is enough here because the pattern has no placeholders.
    renameFiles(job, s, files, [](qint64) { return MetadataReading(); }, [&](const QStringList &n) { posted << n; });

    EXPECT_TRUE(QFileInfo::exists(dir.file("Holiday.jpg")));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(files.at(i), dir.file(QStringLiteral("Holiday %1.jpg").arg(i + 1))) << i;
    EXPECT_EQ(posted.at(0), (QStringList{"File renamed", "1 of 7: plain -> Holiday 1.jpg"}));
    EXPECT_EQ(posted.at(6), (QStringList{"File not renamed", "7 of 7: gone.jpg was not found."}));
    // changed is not a count of renamed files: six renames succeed and it ends at 1.
    EXPECT_EQ(s.changed, 1);
}

TEST(RenamePass, ExhaustedNumbersNoDateAndPreservedTime)
{
    testsupport::TempDir dir;
    touch(dir.file("Taken.jpg"));
    // Taken.jpg and Taken 1.jpg through Taken 100.jpg all exist, so no free name is left.
    for (int k = 1; k <= 100; ++k)
        touch(dir.file(QStringLiteral("Taken %1.jpg").arg(k)));
    touch(dir.file("a.jpg"));
    RenamePlan plan;
    plan.newName = QStringLiteral("Taken");
    plan.baseName = QStringLiteral("a");
    plan.extension = QStringLiteral(".jpg");
    // The flag is false here; below it is true, and the modification time is checked to survive
    // the rename.
    RenameOutcome out = renameFile(dir.file("a.jpg"), plan, false);
    EXPECT_EQ(out.renErr, 105);
    EXPECT_EQ(renameNotification(plan, out, QStringLiteral("1 of 1: ")).at(1),
              QStringLiteral("1 of 1: 'a' could not be renamed to 'Taken.jpg'\nError 105=You used an invalid file "
                             "name. Tarvelin tried to add sequence numbers 1 thru 100 and failed."));

    // exifState 2 alone yields the no-dates message; an empty outcome is passed because no rename
    // was tried.
    plan.exifState = 2;
    plan.newName = QStringLiteral("%d_a");
    EXPECT_EQ(renameNotification(plan, {}, QStringLiteral("1 of 1: ")).at(1),
              QStringLiteral("1 of 1: 'a' could not be renamed to '%d_a.jpg'\nError 2=No valid dates found in EXIF data."));

    // Restoring the modification time after the name change.
    const QDateTime old(QDate(2020, 1, 2), QTime(3, 4, 5));
    QFile f(dir.file("a.jpg"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is opened read-only only to set the modification time that renameFile must carry
    // over.
    ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    f.close();
    plan.exifState = 1;
    plan.newName = QStringLiteral("Free");
    // Free.jpg does not exist, so the rename succeeds first time and, with the flag set, the old
    // time is put back on the new path.
    out = renameFile(dir.file("a.jpg"), plan, true);
    EXPECT_EQ(out.renErr, 0);
    EXPECT_EQ(QFileInfo(out.newPath).lastModified(), old);
}

TEST(FileDatePass, DatesShiftsAndReports)
{
    // A reading is rejected when it is empty, before 1970, or has a zero month and day; 1970-01-01
    // 00:00:00 is accepted.
    EXPECT_FALSE(fileDateFromReader({}, 0));
    EXPECT_FALSE(fileDateFromReader({"0", "1969", "12", "31", "23", "59", "59", "0"}, 0));
    EXPECT_FALSE(fileDateFromReader({"0", "2020", "0", "0", "0", "0", "0", "0"}, 0));
    EXPECT_EQ(*fileDateFromReader({"0", "1970", "01", "01", "00", "00", "00", "0"}, 0),
              QDateTime(QDate(1970, 1, 1), QTime(0, 0)));
    // The fraction of a second is dropped and the second argument is a shift in seconds:
    // 05:06:07.25 plus 3600 gives 06:06:07.
    EXPECT_EQ(*fileDateFromReader({"0", "2021", "07", "04", "05", "06", "07.25", "0"}, 3600),
              QDateTime(QDate(2021, 7, 4), QTime(6, 6, 7)));

    testsupport::TempDir dir;
    // One file with a dated reading, one whose reading is empty, and one that is never created.
    QStringList files{dir.file("a b.jpg"), dir.file("none.jpg"), dir.file("gone.jpg")};
    touch(files[0]);
    touch(files[1]);
    BatchJob job;
    job.modifyDateFile = true;
    job.createDateFile = true;
    BatchState s;
    s.lastFile = 2;
    QList<QStringList> posted;
    const auto reader = [](qint64 row) {
        return FileDateReading{row == 0 ? QStringList{"0", "2021", "07", "04", "05", "06", "07", "0"} : QStringList(), {}, {}};
    };
    fileDatePass(job, s, files, reader, fileItemDateSetter(), [&](const QStringList &n) { posted << n; });
    // No shift is set in the state, so the file time is the read date itself.
    EXPECT_EQ(QFileInfo(files[0]).lastModified(), QDateTime(QDate(2021, 7, 4), QTime(5, 6, 7)));
    // none.jpg gets no notification at all, while the missing file is reported.
    EXPECT_EQ(posted, (QList<QStringList>{{"File dates updated", "1 of 3: a b.jpg"},
                                          {"File dates not modified", "3 of 3: gone.jpg was not found."}}));
    EXPECT_EQ(s.changed, 1);

    // Only the creation date asked for, which this system cannot set: reported, not counted.
    job.modifyDateFile = false;
    BatchState c;
    // lastFile 0 limits this walk to a b.jpg.
    c.lastFile = 0;
    posted.clear();
    fileDatePass(job, c, files, reader, fileItemDateSetter(), [&](const QStringList &n) { posted << n; });
    EXPECT_EQ(posted, (QList<QStringList>{{"File dates not modified", "1 of 1: a b.jpg"}}));
    EXPECT_EQ(c.changed, 0);
}

TEST(FileDatePass, FixedShiftAppliedOnce)
{
    BatchJob job;
    BatchState s;
    // isStatic 3600 with shHours 1 marks a fixed one-hour shift; shiftedInPass1 says, per file
    // index, whether pass 1 moved that file's tags.
    s.isStatic = 3600;
    s.shHours = 1;
    s.shiftedInPass1 = {true, false};
    // The two readings are one hour apart and differ in their second field, which tells the shift
    // which tag the date was read from.
    const FileDateReading fromOriginal{{"0", "2021", "07", "04", "06", "06", "07", "0"}, "2021:07:04 06:06:07", {}};
    const FileDateReading fromAnotherTag{{"0", "2021", "07", "04", "05", "06", "07", "0"}, "0", {}};
    EXPECT_EQ(fileDateShift(job, s, 0, fromOriginal), 0);       // the date read carries the shift
    EXPECT_EQ(fileDateShift(job, s, 0, fromAnotherTag), 3600);  // a tag pass 1 did not move
    EXPECT_EQ(fileDateShift(job, s, 1, fromOriginal), 3600);    // this file's run moved nothing
    job.createDateTags = true;
    // With createDateTags set, file 1 gets no shift even when the date comes from another tag.
    EXPECT_EQ(fileDateShift(job, s, 1, fromAnotherTag), 0);
    job.createDateTags = false;
    s.shHours = 0;  // no shift given: the flag is only the fixed-shift mark
    EXPECT_EQ(fileDateShift(job, s, 1, fromAnotherTag), 0);
}

// Each file of the rename and file-date passes gives the event loop its turn, as each file of the
// first pass does, so the window stays alive and Quit is seen however many files a batch holds.
TEST_F(BatchTest, EachFileOfTheRenameAndFileDatePassesGivesTheEventLoopATurn)
{
    const QString model = dir.file(QStringLiteral("model.jpg"));
    ASSERT_TRUE(testsupport::makeJpeg(model));
    // Every copy gets the same DateTimeOriginal, so each is renamed to 20190512-143310 followed by
    // its old base name.
    testsupport::exiftool({"-m", "-q", "-overwrite_original", "-DateTimeOriginal=2019:05:12 14:33:10", "--", model});
    const QByteArray photo = testsupport::contentOf(model);
    QStringList files;
    for (int i = 0; i < 200; ++i) {
        // Zero-padded numbers keep the 200 names distinct and in order, from photo 000 to photo
        // 199.
        files << dir.file(QStringLiteral("photo %1.jpg").arg(i, 3, 10, QLatin1Char('0')));
        ASSERT_TRUE(testsupport::writeFile(files.last(), photo));
    }
    app().theFiles = files;
    BatchJob job;
    job.rename = true;
    job.docname = QStringLiteral("%d-%s %n");
    job.modifyDateFile = true;

    // An event posted as each file is notified stands for the user's next key press: it must
    // have been handled by the time the next file is.
    struct Probe : QObject {
        // It starts true so the first notification, with no event posted before it, is not counted
        // as missing a turn.
        bool handled = true;
        bool event(QEvent *e) override
        {
            if (e->type() != QEvent::User)
                return QObject::event(e);
            handled = true;
            return true;
        }
    } probe;
    int notified = 0, withoutTurn = 0;
    BatchServices services = recorder.services();
    services.notify = [&](const QStringList &note) {
        if (note.value(0) == App::ltProcessedEnd())
            return;
        ++notified;
        // A posted event is delivered only if the pass lets the event loop run before the next
        // file's notification; if not, handled is still false here.
        withoutTurn += probe.handled ? 0 : 1;
        probe.handled = false;
        QCoreApplication::postEvent(&probe, new QEvent(QEvent::User));
    };
    runBatch(job, services);

    EXPECT_EQ(notified, 400);  // a notification for each file in each pass
    EXPECT_EQ(withoutTurn, 0);
    // photo 199, the last file, was renamed by %d-%s %n into date, time and old base name.
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("20190512-143310 photo 199.jpg"))));
}
