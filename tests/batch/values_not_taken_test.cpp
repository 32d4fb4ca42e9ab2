// A value the user typed is, for every file of the batch, written as plain ExifTool writes it,
// or named after the batch with the files that did not take it; a file ExifTool left as it
// was is named as such. What ExifTool does with each file is the judge.

#include "batch/structure_properties.h"
#include "batch/value_check.h"
#include "batch/value_outcomes.h"
#include "batch_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <functional>

namespace {

enum FileKind { CameraJpeg = 1, Video = 2, Png = 4 };

using TestFiles = QList<std::pair<int, QString>>;

struct NotTakenCase {
    const char *kind;                       // the kind of outcome
    std::function<void(BatchJob &)> typed;  // the value, where the user typed it
    const char *named;                      // how the message names the value
    int namedWith;                          // the files it is named with (FileKind bits)
    // What a case needs of the files beyond the plain three (a tag they hold, a name), done
    // before the batch; it may rename them in `files`.
    std::function<void(TestFiles &files)> prepare = {};
};

void PrintTo(const NotTakenCase &c, std::ostream *out) { *out << c.kind; }

QString logText() { return QString::fromUtf8(testsupport::contentOf(batchLogPath())); }

class ValuesNotTakenBatch : public BatchTest, public ::testing::WithParamInterface<NotTakenCase> {
protected:
    // A camera JPEG (maker notes, EXIF, IPTC), a video and a PNG, in that order.
    TestFiles makeFiles(const std::function<void(TestFiles &)> &prepare)
    {
        TestFiles files{{CameraJpeg, dir.file("camera.jpg")},
                        {Video, dir.file("clip.mp4")},
                        {Png, dir.file("picture.png")}};
        EXPECT_TRUE(QFile::copy(testsupport::samplesDir() + "/Canon.jpg", files[0].second));
        EXPECT_TRUE(QFile(files[0].second).setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        EXPECT_TRUE(testsupport::makeVideo(files[1].second));
        QImage picture(16, 12, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        EXPECT_TRUE(picture.save(files[2].second, "PNG"));
        if (prepare)
            prepare(files);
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
    const TestFiles files = makeFiles(c.prepare);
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
    // Each file that did not take the value is named once, under the value: a file ExifTool
    // left as it was is not named again as such.
    for (const auto &[kind, path] : files)
        EXPECT_EQ(message.count(path), (c.namedWith & kind) != 0 ? 1 : 0) << path << '\n' << message;

    // The log holds the commands as plain ExifTool runs them, and they give the same files.
    const QString log = logText();
    EXPECT_FALSE(log.contains(" -v")) << log;
    // Every command went well and said nothing: a run for each file, and a trial copy first
    // where a JPEG's metadata grows.
    EXPECT_GE(log.count("\nshellCmd : "), 3) << log;
    EXPECT_EQ(log.count("\nShell error : 0\nShell result : \n"), log.count("\nshellCmd : ")) << log;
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
        // Both Auto-fill boxes: every file takes the caption, which does not hide the document
        // name the video did not take.
        NotTakenCase{"value of the file's own beside another box's",
                     [](BatchJob &job) {
                         job.autoFillDocname = true;
                         job.autoFillCaption = true;
                     },
                     "Document name (Auto-fill): documentname = clip.mp4", Video},
        // A structure, written whole into every file, which ExifTool lists field by field
        // under the structure's tag; beside it a value the photos do not take.
        NotTakenCase{"structure",
                     [](BatchJob &job) {
                         job.ownTags = {{"XMP-iptcCore:CreatorContactInfo", "=", "{CiAdrCity=Paris}"},
                                        {"QuickTime:Title", "=", "Harbour"}};
                     },
                     "QuickTime:Title = Harbour", CameraJpeg | Png},
        // A list of structures, listed by each item's place in the list.
        NotTakenCase{"list of structures",
                     [](BatchJob &job) {
                         job.ownTags = {{"XMP-iptcExt:LocationCreated", "=", "{City=Oslo}"},
                                        {"QuickTime:Title", "=", "Harbour"}};
                     },
                     "QuickTime:Title = Harbour", CameraJpeg | Png},
        // A structure added to a list of them.
        NotTakenCase{"structure added to a list",
                     [](BatchJob &job) {
                         job.ownTags = {{"XMP-iptcExt:LocationShown", "+=", "{City=Bergen,CountryName=Norway}"},
                                        {"QuickTime:Title", "=", "Harbour"}};
                     },
                     "QuickTime:Title = Harbour", CameraJpeg | Png},
        // Structures whose XMP property is named otherwise than their tag: ExifTool lists their
        // fields under the property ("XMP-mwg-rs:Regions/...", "XMP-mwg-kw:Keywords/...").
        NotTakenCase{"structure listed under its property's name",
                     [](BatchJob &job) {
                         job.ownTags = {{"XMP-mwg-rs:RegionInfo", "=",
                                         "{AppliedToDimensions={W=100,H=100,Unit=pixel},RegionList=[{Area={X=0.5,"
                                         "Y=0.5,W=0.1,H=0.1,Unit=normalized},Name=Bob,Type=Face}]}"},
                                        {"QuickTime:Title", "=", "Harbour"}};
                     },
                     "QuickTime:Title = Harbour", CameraJpeg | Png},
        NotTakenCase{"nested structures listed under their property's name",
                     [](BatchJob &job) {
                         job.ownTags = {{"XMP-mwg-kw:KeywordInfo", "=", "{Hierarchy=[{Keyword=A,Children=[{Keyword=B}]}]}"},
                                        {"QuickTime:Title", "=", "Harbour"}};
                     },
                     "QuickTime:Title = Harbour", CameraJpeg | Png},
        // A structure inside another, added by its own name: listed under the outer one's property.
        NotTakenCase{"inner structure listed under the outer one's property",
                     [](BatchJob &job) {
                         job.ownTags = {{"XMP-mwg-rs:RegionList", "+=", "{Name=Bob,Type=Face}"},
                                        {"QuickTime:Title", "=", "Harbour"}};
                     },
                     "QuickTime:Title = Harbour", CameraJpeg | Png},
        // A field of a structure written by its own flat name, which ExifTool lists so.
        NotTakenCase{"field of a structure by its flat name",
                     [](BatchJob &job) {
                         job.ownTags = {{"XMP-iptcCore:CreatorCity", "=", "Rome"}, {"QuickTime:Title", "=", "Harbour"}};
                     },
                     "QuickTime:Title = Harbour", CameraJpeg | Png},
        // A shift over files without dates (a PNG; a video whose dates are nought, which
        // ExifTool does not shift): ExifTool leaves them as they were, and the message names
        // them under the shift alone, by its row's caption with the amount as typed.
        NotTakenCase{"shift of files without dates",
                     [](BatchJob &job) { job.shift[ShiftDays] = "1"; }, "Fixed time to add or subtract: Days 1",
                     Video | Png},
        // Removals where a file holds nothing to remove leave it as asked: neither a value
        // taken out of a list nor the keywords emptied ("Remove keywords", which gives the
        // keyword tags nothing) is named, though ExifTool changed nothing for them.
        NotTakenCase{"removals with nothing to remove",
                     [](BatchJob &job) {
                         job.removeKeywords = true;
                         job.ownTags = {{"XMP-iptcExt:PersonInImage", "-=", "Jane"},
                                        {"QuickTime:Title", "=", "Harbour"}};
                     },
                     "QuickTime:Title = Harbour", CameraJpeg | Png},
        // A video's own comment, which ExifTool lists with the language it holds
        // ("UserData:Comment-und"): the video took the value.
        NotTakenCase{"tag held in a language",
                     [](BatchJob &job) { job.ownTags = {{"UserData:Comment", "=", "Harbour"}}; },
                     "UserData:Comment = Harbour", CameraJpeg | Png,
                     [](TestFiles &files) {
                         testsupport::exiftool({"-overwrite_original", "-UserData:Comment=Quay", "--", files[1].second});
                     }},
        // A file whose name holds a line break, which ExifTool's listing names over two lines.
        NotTakenCase{"file name with a line break",
                     [](BatchJob &job) { job.ownTags = {{"QuickTime:Title", "=", "Harbour"}}; },
                     "QuickTime:Title = Harbour", CameraJpeg | Png,
                     [](TestFiles &files) {
                         const QString broken = QFileInfo(files[2].second).dir().filePath("pic\nture.png");
                         EXPECT_TRUE(QFile::rename(files[2].second, broken));
                         files[2].second = broken;
                     }}));

// ExifTool's own tag listing tells the property each structure tag's fields are listed under,
// that of the outermost structure for one inside another; a listing cut short tells nothing.
TEST(StructureProperties, EachStructureTagIsListedUnderItsOutermostProperty)
{
    const QString output = testsupport::exiftool(structureListingCommand());
    const std::optional<QHash<QString, QString>> properties = structurePropertiesOf(output);
    ASSERT_TRUE(properties) << output.left(2000);
    EXPECT_EQ(properties->value("xmp-mwg-rs:regioninfo"), "XMP-mwg-rs:Regions");
    EXPECT_EQ(properties->value("xmp-mwg-kw:keywordinfo"), "XMP-mwg-kw:Keywords");
    EXPECT_EQ(properties->value("xmp-mwg-rs:regionlist"), "XMP-mwg-rs:Regions");
    EXPECT_EQ(properties->value("xmp-iptcext:locationcreated"), "XMP-iptcExt:LocationCreated");
    // A field that is no structure is listed by its own name.
    EXPECT_FALSE(properties->contains("xmp-mwg-rs:regionname"));
    EXPECT_FALSE(structurePropertiesOf(output.left(output.size() / 2)));
}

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

// What a file took is told by ExifTool's listing of that file alone: output that lists
// another file, or none, tells nothing of it, and no value is named.
TEST_F(BatchTest, ARunWithoutTheFilesListingNamesNoValue)
{
    const QStringList files = jpegs({"listed.jpg", "other.jpg"});
    const QString argument = QStringLiteral("-QuickTime:Title=Harbour");
    const ValueTargets targets{{argument, QString(), {QStringLiteral("ItemList:Title")}}};
    const QString output = testsupport::exiftool(
        listingRunArguments({"-q", "-q", "-overwrite_original", argument, "--", files[0]}, true));

    const RunListing listed = readRunListing(output, files[0], 0);
    ASSERT_TRUE(listed.listed) << output;
    EXPECT_EQ(valuesNotTakenBy({argument, "--", files[0]}, listed, targets, {}, {}),
              QStringList{"QuickTime:Title = Harbour"});

    // A value ExifTool warned about before the batch is named with its words, as the check
    // said them of the place it was typed.
    ValueTargets typed = targets;
    typed[0].source = QStringLiteral("Other tags, row 1");
    EXPECT_EQ(valuesNotTakenBy({argument, "--", files[0]}, listed, typed, {},
                               {valueLine(typed[0], QStringLiteral("Not a valid title"))}),
              QStringList{"Other tags, row 1: QuickTime:Title = Harbour : Not a valid title"});

    const RunListing other = readRunListing(output, files[1], 0);
    EXPECT_FALSE(other.listed);
    EXPECT_TRUE(valuesNotTakenBy({argument, "--", files[1]}, other, targets, {}, {}).isEmpty());
    const RunListing none = readRunListing(QString(), files[1], 0);
    EXPECT_TRUE(valuesNotTakenBy({argument, "--", files[1]}, none, targets, {}, {}).isEmpty());
}
