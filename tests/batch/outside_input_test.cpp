// Input the user or another program hands the batch: free-tag names, side files of all kinds,
// values with NULs, pasted or shell-sensitive text, and dates the clock or the calendar does
// not have. Whole batches with real ExifTool.
#include "batch_fixture.h"

#include "batch/shift_values.h"
#include "batch/side_file.h"
#include "mainwindow/window1.h"
#include "platform/name_text.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>
#include <sys/stat.h>

namespace {

// The notifications whose detail line is about the file shown as `progress` ("2 of 5: b.jpg").
int notesAbout(const QList<QStringList> &notes, const QString &progress)
{
    // Counts one for each note whose second entry begins with `progress`. A note with fewer than
    // two entries gives an empty string and is not counted. For example, "2 of 5: b.jpg" matches a
    // detail "2 of 5: b.jpg: …".
    int count = 0;
    for (const QStringList &n : notes)
        count += n.value(1).startsWith(progress);
    return count;
}

} // namespace

// Every name that would reach ExifTool as an option is refused before any file is touched, while
// ordinary group-prefixed names in any letter case are written.
TEST_F(BatchTest, FreeTagNamesMustBeTagsExifToolCanWrite)
{
    const QStringList files = jpegs({"own.jpg"});
    // An empty file is enough, since no refused name is ever run.
    ASSERT_TRUE(testsupport::writeFile(dir.file("other.jpg"), QByteArray()));
    BatchJob job;
    job.overwrite = true;
    job.caption = QStringLiteral("never written");
    // Each of these reached ExifTool as an option: copying or importing tags from another
    // file, or the progress option. The batch refuses them whatever the grid showed.
    job.ownTags = {{"TagsFromFile", "=", dir.file("other.jpg")}, {"csv", "=", dir.file("other.csv")},
                   {"json", "=", dir.file("other.json")}, {"j", "=", dir.file("other.json")},
                   {"progress:Title", "=", "x"}, {"XMP-dc:Title", "=", "fine"}};
    // The batch has a caption and one acceptable free tag, so refusing the others must stop the
    // whole run, not just drop the bad entries.
    run(job);
    ASSERT_EQ(recorder.problems.size(), 1);
    // All refusals come in one problem, one "\r"-ended line per refused entry in grid order. The
    // acceptable XMP-dc:Title gets no line.
    EXPECT_EQ(recorder.problems.first(),
              "TagsFromFile = : unknown tag.\rcsv = : unknown tag.\rjson = : unknown tag.\r"
              "j = : unknown tag.\rprogress:Title = : unknown tag.\r");
    // No notes and an unwritten caption show that the refusal ended the batch before its first
    // file.
    EXPECT_TRUE(recorder.notes.isEmpty());
    EXPECT_EQ(tag(files[0], "Caption-Abstract"), "");

    // Names ExifTool can write, with group prefixes and in any letter case.
    recorder = {};
    job.caption.clear();
    // These cover one and two group prefixes, a trailing "#", lower- and mixed-case groups, and
    // the "+=" operator.
    job.ownTags = {{"XMP-dc:Title", "=", "T"}, {"EXIF:Artist", "=", "A"}, {"IPTC:Keywords", "+=", "K"},
                   {"Rating#", "=", "4"}, {"IFD0:Software", "=", "C"}, {"xmp-DC:description", "=", "D"},
                   {"EXIF:IFD0:Make", "=", "M"}};
    run(job);
    ASSERT_TRUE(recorder.problems.isEmpty()) << recorder.problems.join("|").toStdString();
    // The map is keyed by bare tag name, so "IFD0:Software" is read back as EXIF:Software and
    // found under "Software".
    const auto t = tags(files[0], {"XMP-dc:Title", "EXIF:Artist", "IPTC:Keywords", "Rating", "EXIF:Software",
                                   "XMP-dc:Description", "EXIF:Make"});
    EXPECT_EQ(t.value("Title"), "T");
    EXPECT_EQ(t.value("Artist"), "A");
    EXPECT_EQ(t.value("Keywords"), "K");
    EXPECT_EQ(t.value("Rating"), "4");
    EXPECT_EQ(t.value("Software"), "C");
    EXPECT_EQ(t.value("Description"), "D");
    EXPECT_EQ(t.value("Make"), "M");
}

// Tags that would move, rename, link, test-rename or geotag the file are refused however they are
// spelled, and the file and its folder stay byte for byte as they were.
TEST_F(BatchTest, FreeTagsThatMoveLinkOrRenameTheFileOrReadAnotherAreRefused)
{
    const QStringList files = jpegs({"photo.jpg"});
    ASSERT_TRUE(testsupport::writeFile(dir.file("track.gpx"), QByteArray()));
    // ExifTool lists all of them as writable, so only their own refusal keeps them out.
    for (const char *tag : {"directory", "filename", "testname", "hardlink", "symlink", "geotag", "geosync", "geotime"})
        ASSERT_TRUE(app().exifTags.contains(QLatin1String(tag))) << tag;
    // Keeps the photo's bytes to compare after the refused run.
    QFile original(files[0]);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();

    BatchJob job;
    job.overwrite = true;
    job.caption = QStringLiteral("never written");
    const QString moved = dir.file("sub/moved.jpg");
    // Each tag appears in a different form: plain, group-prefixed ("File:", "System:", "all:"),
    // lower case, padded with blanks, suffixed "#", and with "+=", so every form must be caught.
    // There are thirteen entries.
    job.ownTags = {{"Directory", "=", dir.file("v1")}, {"FileName", "=", moved}, {"TestName", "=", moved},
                   {"HardLink", "=", dir.file("hard.jpg")}, {"SymLink", "=", dir.file("sym.jpg")},
                   {"Geotag", "=", dir.file("track.gpx")}, {"Geosync", "=", "+1:00"},
                   {"Geotime", "=", "2020:01:02 03:04:05"}, {"File:FileName", "=", moved},
                   {"System:Directory", "=", dir.file("sub")}, {"all:filename", "=", moved},
                   {" FILENAME# ", "=", moved}, {"symlink", "+=", dir.file("sym.jpg")}};
    run(job);
    ASSERT_EQ(recorder.problems.size(), 1);
    const QStringList lines = recorder.problems.first().split(QLatin1Char('\r'), Qt::SkipEmptyParts);
    // There is exactly one line per entry, thirteen in all.
    ASSERT_EQ(lines.size(), job.ownTags.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], job.ownTags[i].name.trimmed() + ' ' + job.ownTags[i].op + " : " + App::ltErrorTagFile());
    EXPECT_TRUE(lines[0].endsWith("tag not allowed: it would move, rename or link the file, or read another file. "
                                  "Use 'Rename' to rename files."));
    EXPECT_TRUE(recorder.notes.isEmpty());
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), before);
    // No "v1", "sub", "hard.jpg" or "sym.jpg" appeared; only the two files made by the test
    // remain.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              (QStringList{"photo.jpg", "track.gpx"}));

    // Tags that only change the file's attributes, and ordinary ones, still pass.
    recorder = {};
    job.caption.clear();
    job.overwrite = false;  // ExifTool sets permissions on the file it writes anew, not in place
    job.ownTags = {{"FilePermissions", "=", "-rw-r-----"}, {"FileModifyDate", "=", "2020:01:02 03:04:05"},
                   {"XMP:Title", "=", "T"}};
    run(job);
    ASSERT_TRUE(recorder.problems.isEmpty()) << recorder.problems.join("|").toStdString();
    EXPECT_EQ(tag(files[0], "XMP:Title"), "T");
    // stat is used instead of QFileInfo so the exact mode bits can be read.
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(files[0]).constData(), &st), 0);
    // Masking with 07777 drops the file-type bits. "-rw-r-----" is owner read/write and group
    // read, which is 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // The FileModifyDate value is compared as local time.
    EXPECT_EQ(QFileInfo(files[0]).lastModified(), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
}

TEST_F(BatchTest, NulCharactersAreLeftOutOfEveryValueAndNoValueBecomesADeletion)
{
    const QStringList files = jpegs({"leading.jpg", "inner.jpg", "only nul.jpg"});
    const QStringList captionTags{"Title", "Caption-Abstract", "ImageDescription", "XPTitle", "Description"};
    // Writes "Before" into every caption tag and into Artist, Software and Make of all three
    // files, so anything the batch leaves unwritten can be seen.
    QStringList fill{"-overwrite_original"};
    for (const QString &t : captionTags + QStringList{"Artist", "Software", "Make"})
        fill << QLatin1Char('-') + t + QStringLiteral("=Before");
    testsupport::exiftool(fill + QStringList{"--"} + files);
    // A NUL first, then a blank: the expected caption shows both removed.
    ASSERT_TRUE(testsupport::writeFile(files[0] + ".json", R"({"description": "\u0000 whatever follows"})"));
    // A NUL inside a word: removing it joins the two parts into "HelloWorld".
    ASSERT_TRUE(testsupport::writeFile(files[1] + ".json", R"({"description": "Hello\u0000World and more"})"));
    // Only blanks and NULs: with them removed nothing is left, so the caption tags keep "Before"
    // rather than being deleted.
    ASSERT_TRUE(testsupport::writeFile(files[2] + ".json", R"({"description": " \u0000\u0000 "})"));

    BatchJob job;
    job.overwrite = true;
    job.useDate = 6;
    const QChar nul(0);
    job.comment = QStringLiteral("Form") + nul + QStringLiteral("Comment");
    // NUL, blank, NUL leaves only a blank, so Artist keeps "Before".
    job.artist = QString(nul) + ' ' + nul;
    job.ownTags = {{"Software", "=", QStringLiteral("Grid") + nul + QStringLiteral("Value")},
                   {"Make", "=", QString(nul)}};
    run(job);
    ASSERT_TRUE(recorder.problems.isEmpty()) << recorder.problems.join("|").toStdString();

    const auto all = tagsOfAll(files, captionTags + QStringList{"UserComment", "Artist", "Software", "Make"});
    ASSERT_EQ(all.size(), 3);
    const QString expected[] = {"whatever follows", "HelloWorld and more", "Before"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(files[i].toStdString());
        for (const QString &t : captionTags)
            EXPECT_EQ(all[i].value(t), expected[i]) << t.toStdString();
        EXPECT_EQ(all[i].value("UserComment"), "FormComment");
        EXPECT_EQ(all[i].value("Software"), "GridValue");
        EXPECT_EQ(all[i].value("Artist"), "Before");
        EXPECT_EQ(all[i].value("Make"), "Before");
    }
    QFile log(batchLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    EXPECT_TRUE(logged.contains("HelloWorld and more"));
    // The batch log also carries the cleaned values and no NUL byte.
    EXPECT_FALSE(logged.contains('\0'));
}

// The command line written to the batch log, run by bash, must reproduce the batch's writes
// exactly, with no shell expansion of quotes, "$(...)", backticks or "$HOME".
TEST_F(BatchTest, TheLoggedCommandPastedIntoAShellWritesWhatTheBatchWrote)
{
    const QStringList files = jpegs({"back`tick` $(x) 'q'.jpg", "B\u00fccher \"copy\".jpg"});
    BatchJob job;
    job.overwrite = true;
    // Single and double quotes, command substitutions, a variable, a backslash, a non-ASCII letter
    // and a double blank all have to arrive unchanged.
    job.caption = QStringLiteral("it's \"quoted\" $(touch pwned) `touch pwned` $HOME \\ \u00fc  two  blanks");
    job.comment = QStringLiteral("first line\nsecond line");
    // Grid values go as typed: a line feed at the end stays, also in a word otherwise safe.
    job.ownTags = {{"Keywords", "+=", "feed\n"}, {"XMP-dc:Source", "=", "-dash;echo\n\n"},
                   {"XMP-xmp:Label", "=", "a'b"}};
    // Only the first file is processed by the batch; the second is written only by the pasted
    // command.
    app().theFiles = {files[0]};
    run(job);
    ASSERT_TRUE(recorder.problems.isEmpty()) << recorder.problems.join("|").toStdString();

    QFile log(batchLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    // The command's one line, as a user copies it.
    const qsizetype start = text.indexOf("shellCmd : ") + 11;
    const qsizetype end = text.indexOf('\n', start);
    ASSERT_TRUE(start > 10 && end > start) << text.toStdString();
    QString command = text.mid(start, end - start);
    // The logged command ends with the quoted file after "--". Swapping that for the second file's
    // quoted name points the same command at the other file.
    ASSERT_TRUE(command.endsWith(" -- " + shellQuoteWord(files[0]))) << command.toStdString();
    command.chop(shellQuoteWord(files[0]).size());
    command += shellQuoteWord(files[1]);

    QProcess shell;
    shell.setWorkingDirectory(dir.path());
    shell.start("bash", {"-c", command});
    ASSERT_TRUE(shell.waitForFinished(60000));
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    // No file "pwned" means the substitutions in the caption were never run by the shell.
    EXPECT_FALSE(QFileInfo::exists(dir.file("pwned")));

    const QStringList names{"Caption-Abstract", "ImageDescription", "XPTitle", "Title", "UserComment",
                            "XPComment", "Keywords", "Source", "Label"};
    const auto written = tagsOfAll(files, names);
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[0].value("Caption-Abstract"), job.caption);
    EXPECT_EQ(written[0].value("UserComment"), job.comment);
    EXPECT_EQ(written[0].value("Keywords"), "feed\n");
    EXPECT_EQ(written[0].value("Source"), "-dash;echo\n\n");
    EXPECT_EQ(written[0].value("Label"), "a'b");
    // All nine tags of the file written by the shell match those written by the batch, including
    // tags that neither file had.
    for (const QString &name : names)
        EXPECT_EQ(written[1].value(name), written[0].value(name)) << name.toStdString();
}

TEST_F(ProcessBatchTest, AValueOfFortyThousandCharactersPastedIntoTheFormIsWrittenWhole)
{
    Window1 *w = Window1::instance();
    // A PNG file, which has room for such values (a JPEG file has not: they are refused).
    const QStringList files{dir.file("long.png")};
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(files[0], "PNG"));
    app().theFiles = files;
    w->showFileList();
    // Numbers in a row, so a cut anywhere shows.
    QString value;
    // Appends "0 1 2 …" until there are at least 40000 characters, then cuts to 39999 and ends
    // with "!". The value is exactly 40000 characters, so a lost tail loses the "!".
    for (int i = 0; value.size() < 40000; ++i)
        value += QString::number(i) + QLatin1Char(' ');
    value.truncate(39999);
    value += QLatin1Char('!');
    QApplication::clipboard()->setText(value);
    // Fields with a tag name are later read back from the file. Those with nullptr are only
    // checked for taking the full paste, then cleared so they add nothing to the run.
    const std::pair<QLineEdit *, const char *> fields[] = {
        {w->EditCaption(), "ImageDescription"}, {w->EditDocname()->lineEdit(), "DocumentName"},
        {w->EditArtist()->lineEdit(), "Artist"}, {w->EditCopyright()->lineEdit(), "Copyright"},
        {w->CameraMake()->lineEdit(), "Make"}, {w->CameraModel()->lineEdit(), "Model"},
        {w->LensMake()->lineEdit(), "LensMake"}, {w->LensModel()->lineEdit(), "LensModel"},
        {w->EditExtraInfo()->lineEdit(), nullptr}, {w->LensFocalMin()->lineEdit(), nullptr},
        {w->LensFocalMax()->lineEdit(), nullptr}, {w->LensApertureFMin()->lineEdit(), nullptr},
        {w->LensApertureFMax()->lineEdit(), nullptr}};
    QStringList tagNames;
    for (const auto &[field, tagName] : fields) {
        field->clear();
        field->paste();
        // The pasted text has the value's full length, so no field cuts its input.
        EXPECT_EQ(field->text().size(), value.size()) << field->parentWidget()->objectName().toStdString();
        if (tagName)
            tagNames << QLatin1String(tagName);
        else
            field->clear();
    }
    // A value cell of the free-tag grid, edited through its own editor.
    app().exifTags = {"source"};
    // Shows the tab that holds the free-tag grid before one of its cells is edited.
    w->TabPanel1()->setCurrentIndex(4);
    QTableWidget *grid = w->EditOwnTags();
    grid->setItem(0, 0, new QTableWidgetItem(QStringLiteral("XMP-dc:Source")));
    grid->setItem(0, 1, new QTableWidgetItem(QStringLiteral("=")));
    grid->setItem(0, 2, new QTableWidgetItem);
    grid->setCurrentCell(0, 2);
    grid->editItem(grid->item(0, 2));
    // The cell's editor is looked up as the QLineEdit inside the grid's viewport, opened by
    // editItem above.
    auto *cellEditor = grid->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(cellEditor, nullptr);
    cellEditor->paste();
    QTest::keyClick(cellEditor, Qt::Key_Return);
    QApplication::processEvents(); // the editor's text is stored once Return has been seen
    EXPECT_EQ(grid->item(0, 2)->text().size(), value.size());
    app().useDate = 0;  // no date typed: none written

    app().processBatch();

    ASSERT_TRUE(recorder.problems.isEmpty()) << recorder.problems.join("|").toStdString();
    const auto written = tags(files[0], tagNames + QStringList{"XMP:Title", "XMP-dc:Source"});
    for (const QString &name : tagNames)
        EXPECT_EQ(written.value(name), value) << name.toStdString();
    EXPECT_EQ(written.value("Title"), value);
    // Sizes are compared first, then equality as a plain bool, so a failure does not print two
    // 40000-character strings.
    EXPECT_EQ(written.value("Source").size(), value.size());
    EXPECT_TRUE(written.value("Source") == value);
}

// Each of the first four files has a side file that cannot be used: a FIFO, a link to an endless
// device, one too big, and one cut off. Each file is left as it was, with one short report, while
// the fifth, linked to a good side file, is fully processed.
TEST_F(BatchTest, MalformedSideFilesAreReportedOnceAndLeaveTheirFileUntouched)
{
    const QStringList files = jpegs({"pipe.jpg", "zero.jpg", "big.jpg", "bad.jpg", "good.jpg"});
    // Opening a FIFO for reading with no writer blocks.
    ASSERT_EQ(mkfifo(QFile::encodeName(files[0] + ".json").constData(), 0600), 0);
    // Reading /dev/zero never reaches an end.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), files[1] + ".json"));
    QByteArray big(5 * 1024 * 1024, ' ');
    // 5 MiB of blanks that begin with "{}", well formed so that only its size counts against it.
    big.replace(0, 2, "{}");
    ASSERT_TRUE(testsupport::writeFile(files[2] + ".json", big));
    ASSERT_TRUE(testsupport::writeFile(files[3] + ".json", "{\"photoTakenTime\": "));
    // A link to a real side file is judged by its target and read.
    ASSERT_TRUE(testsupport::writeFile(dir.file("elsewhere.json"), R"({"photoTakenTime": {"timestamp": 86400}})"));
    ASSERT_TRUE(QFile::link(dir.file("elsewhere.json"), files[4] + ".json"));

    // The rename and file-date passes leave such a file alone too, though it has a date.
    testsupport::exiftool(QStringList{"-overwrite_original", "-DateTimeOriginal=2020:01:02 03:04:05", "--"} + files);
    // A file time far from both dates, so any change to it shows.
    const QDateTime modified = QDateTime::fromSecsSinceEpoch(1000000000);
    for (const QString &file : files) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    BatchJob job;
    job.overwrite = true;
    job.useDate = 6;
    job.artist = QStringLiteral("Form");
    job.rename = true;
    // "%d_%n" puts the date before the old name, as in "19700102_good.jpg".
    job.docname = QStringLiteral("%d_%n");
    job.modifyDateFile = true;
    run(job);

    for (int i = 0; i < 4; ++i) {
        const QString progress = QStringLiteral("%1 of 5: %2").arg(i + 1).arg(QFileInfo(files[i]).fileName());
        SCOPED_TRACE(progress.toStdString());
        ASSERT_TRUE(QFileInfo::exists(files[i]));
        EXPECT_EQ(tag(files[i], "Artist"), "");
        EXPECT_EQ(QFileInfo(files[i]).lastModified(), modified);
        // The full name begins with the base name, so the second count also matches the first
        // note. Both being 1 means no second note about the file under either form.
        EXPECT_EQ(notesAbout(recorder.notes, progress), 1);
        EXPECT_EQ(notesAbout(recorder.notes, QStringLiteral("%1 of 5: %2").arg(i + 1).arg(QFileInfo(files[i]).baseName())), 1);
    }
    const QString renamed = dir.file("19700102_good.jpg");
    ASSERT_TRUE(QFileInfo::exists(renamed));
    EXPECT_EQ(tag(renamed, "Artist"), "Form");
    // The date comes from the linked side file, not the DateTimeOriginal written above.
    EXPECT_EQ(tag(renamed, "DateTimeOriginal"), "1970:01:02 00:00:00");
    EXPECT_NE(QFileInfo(renamed).lastModified(), modified);
    // The reports stay short, whatever the side file held.
    for (const QStringList &n : recorder.notes)
        EXPECT_LT(n.join(QString()).size(), 500);
}

// A side file of exactly kMaxSideFileBytes is read; one byte more is refused.
TEST(SideFileBound, ReadUpToTheBoundAndNotAByteMore)
{
    testsupport::TempDir dir;
    const QString media = dir.file("m.jpg");
    ASSERT_TRUE(testsupport::writeFile(media, "x"));
    QByteArray text = R"({"photoTakenTime": {"timestamp": 86400}})";
    // Pads the JSON with blanks to exactly the bound.
    text.append(QByteArray(kMaxSideFileBytes - text.size(), ' '));
    ASSERT_TRUE(testsupport::writeFile(media + ".json", text));
    BatchState s;
    // An empty result means success; the date is taken from the timestamp.
    EXPECT_EQ(readSideFile(s, media), "");
    EXPECT_EQ(s.dateValue, "1970:01:02 00:00:00");
    ASSERT_TRUE(testsupport::writeFile(media + ".json", text + ' '));
    // One byte over the bound gives an error text, and the date set by the earlier read is
    // cleared.
    EXPECT_NE(readSideFile(s, media), "");
    EXPECT_EQ(s.dateValue, "");
}

TEST_F(BatchTest, ASetToDateInTheSpringClockChangeIsWrittenAsTyped)
{
    const testsupport::TimeZoneScope berlin("Europe/Berlin");
    // 02:30 on 29 March 2026 is skipped in Berlin: it stands for 01:30 UTC, as 02:30 standard time.
    const QDateTime skipped = localClockTime(QDate(2026, 3, 29), QTime(2, 30));
    ASSERT_TRUE(skipped.isValid());
    // dateValueOf gives the wall-clock reading as typed.
    EXPECT_EQ(dateValueOf(skipped), "2026:03:29 02:30:00");
    // The 02:30 reading is read as standard time: 02:30 CET is 01:30 UTC.
    EXPECT_EQ(skipped.toSecsSinceEpoch(), QDateTime(QDate(2026, 3, 29), QTime(1, 30), Qt::UTC).toSecsSinceEpoch());
    // A day the calendar lacks gives an invalid time.
    EXPECT_FALSE(localClockTime(QDate(2026, 2, 30), QTime(2, 30)).isValid());

    // Date source 0, with an interval of one hour: the first file as typed, the next an hour
    // (3600 seconds) later, which the clock on the wall shows as 04:30 summer time.
    const QStringList files = jpegs({"a.jpg", "b.jpg"});
    app().isStatic = 0;
    BatchJob job;
    job.overwrite = true;
    job.setTo[SetYear] = "2026";
    job.setTo[SetMonth] = "3";
    job.setTo[SetDay] = "29";
    job.setTo[SetHour] = "2";
    job.setTo[SetMinute] = "30";
    job.shift[ShiftHours] = "1";
    run(job);
    ASSERT_TRUE(recorder.problems.isEmpty()) << recorder.problems.join("|").toStdString();
    EXPECT_EQ(tag(files[0], "DateTimeOriginal"), "2026:03:29 02:30:00");
    // 01:30 UTC plus 3600 s is 02:30 UTC, which is 04:30 in Berlin summer time (UTC+2).
    EXPECT_EQ(tag(files[1], "DateTimeOriginal"), "2026:03:29 04:30:00");

    // Date source 3 gives the same for the same moment.
    const QStringList named = jpegs({"20260329_023000.jpg"});
    BatchJob fromName;
    fromName.overwrite = true;
    fromName.useDate = 3;
    // The file name "20260329_023000" yields the same skipped 02:30 reading.
    fromName.filenamePattern = QStringLiteral("%Y%m%d_%h%i%s");
    run(fromName);
    EXPECT_EQ(tag(named[0], "DateTimeOriginal"), "2026:03:29 02:30:00");
}

// A file whose name holds an impossible date gets no date, sub-second or sequence tags, not even
// those of the file before it in the batch.
TEST_F(BatchTest, ANameWithAnImpossibleDateGetsNothingFromTheFileBefore)
{
    const QStringList files = jpegs({"20230101_101010123.jpg", "20230230_101010.jpg", "20230102_090000045.jpg"});
    BatchJob job;
    job.overwrite = true;
    job.useDate = 3;
    job.createDateTags = true;
    // "%x" takes the digits after the seconds; for the first file it takes "123".
    job.filenamePattern = QStringLiteral("%Y%m%d_%h%i%s%x");
    run(job);
    ASSERT_TRUE(recorder.problems.isEmpty()) << recorder.problems.join("|").toStdString();
    const QStringList names{"DateTimeOriginal", "SubSecTimeOriginal", "SequenceNumber"};
    const auto all = tagsOfAll(files, names);
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].value("DateTimeOriginal"), "2023:01:01 10:10:10");
    EXPECT_EQ(all[0].value("SubSecTimeOriginal"), "123");
    // For February 30, none of the three tags is written, so nothing from the first file carries
    // over.
    for (const QString &name : names)
        EXPECT_EQ(all[1].value(name), "") << name;
    EXPECT_EQ(all[2].value("DateTimeOriginal"), "2023:01:02 09:00:00");
    // For the third file the digits "045" are expected to read back as "45".
    EXPECT_EQ(all[2].value("SubSecTimeOriginal"), "45");
}
