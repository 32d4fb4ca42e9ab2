// Every value a batch hands ExifTool is set once through ExifTool before any file is touched:
// one no tag ExifTool names would take stops the batch with ExifTool's reason, and so do two
// places of the form that give one tag values ExifTool cannot both keep; everything else is
// written as plain ExifTool writes it.

#include "platform/name_text.h"
#include "batch/value_check.h"
#include "platform/exiftool_session.h"
#include "batch_fixture.h"
#include "exiftool_proxy.h"
#include "mainwindow/job_from_window.h"
#include "mainwindow/window1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>

namespace {

// Unchecked: the check could not judge; the batch writes as plain ExifTool and says why after.
enum class Verdict { Written, Warned, Refused, Clash, Unchecked };

struct ValueCase {
    const char *name;  // the Other-tags grid's row 1; empty: no row
    const char *op;
    const char *value;
    Verdict verdict;
    const char *words = "";     // part of ExifTool's reason or warning; for a clash, the tag
    void (*form)(BatchJob &) = nullptr;  // another place of the form the batch writes
    const char *where = "";     // that place, as the messages name it (for a clash, with its value)
    bool changesEachRun = false;  // "now": plain ExifTool and the batch write different times
    void (*beside)(QStringList &files) = nullptr;  // what lies beside the files, or their names
    const char *standIn = nullptr;  // Perl `answer` of a stand-in for the batch's ExifTool (exiftool_proxy.h)
};

// The job the window makes once the photo export's side files are chosen as the date source
// (which ticks creation dates) and the caption's Auto-fill is ticked, nothing typed.
void googleJsonAutoFillForm(BatchJob &job)
{
    const QStringList files = app().theFiles;  // the window opens on an empty list
    Window1 *w = Window1::instance();
    app().theFiles = files;
    testsupport::chooseRow(w->PopupMenuDates(), 6);
    w->CheckBoxAutoFill1()->setChecked(true);
    job = readJobFromForm(w);
    job.useDate = app().useDate;
    job.removeData = app().removeData;
}

// A side file of the photo export beside each file, holding `json`.
void writeSideFiles(const QStringList &files, const char *json)
{
    for (const QString &path : files)
        EXPECT_TRUE(testsupport::writeFile(path + ".json", json)) << path;
}

void PrintTo(const ValueCase &c, std::ostream *out)
{
    *out << c.name << ' ' << c.op << ' ' << c.value << (*c.where ? " with " : "") << c.where;
    if (c.standIn)
        *out << " unchecked: " << c.words;
}

// The metadata of a file as ExifTool lists it, every tag of every group, the file system's
// own (dates, permissions) and the listing's own left out.
QJsonObject listing(const QString &path, const QString &without = {})
{
    QJsonObject all = QJsonDocument::fromJson(testsupport::exiftool({"-j", "-a", "-G1", "-n", "--", path}).toUtf8())
                          .array()
                          .at(0)
                          .toObject();
    for (const QString &key : all.keys())
        if (key.startsWith("System:") || key.startsWith("ExifTool:") || key == "SourceFile"
            || (!without.isEmpty() && key.endsWith(':' + without)))
            all.remove(key);
    return all;
}

class ValueCheckBatch : public BatchTest, public ::testing::WithParamInterface<ValueCase> {
protected:
    // A generated JPEG, a JPEG holding XMP dates, a camera JPEG when the samples are there,
    // and a video: each kind holds other tags, and a video holds tags no photo has.
    QStringList makeFiles()
    {
        QStringList paths = jpegs({"made.jpg", "xmp-date.jpg"});
        testsupport::exiftool({"-q", "-overwrite_original", "-XMP-exif:DateTimeOriginal=2020:01:02 03:04:05",
                               "-XMP-xmp:ModifyDate=2020:01:02 03:04:05", "--", paths.last()});
        if (const QString samples = testsupport::samplesDir(); !samples.isEmpty()) {
            paths << dir.file("camera.jpg");
            EXPECT_TRUE(QFile::copy(samples + "/Canon.jpg", paths.last()));
        }
        paths << dir.file("clip.mp4");
        EXPECT_TRUE(testsupport::makeVideo(paths.last()));
        app().theFiles = paths;
        return paths;
    }
};

} // namespace

TEST_P(ValueCheckBatch, IsWrittenAsPlainExifToolWritesItOrStopsTheBatchNamed)
{
    const ValueCase c = GetParam();
    QStringList files = makeFiles();
    if (c.beside) {
        c.beside(files);
        app().theFiles = files;
    }
    QList<QByteArray> before;
    for (const QString &path : files)
        before << testsupport::contentOf(path);
    const QString row = *c.name ? App::ltValueRow().arg(1) : QString();
    const QString where = *c.name ? row : QString(c.where);
    const QString shown = *c.name ? QStringLiteral("%1 %2 %3").arg(c.name, c.op, displayedName(c.value)) : QString();

    BatchJob job;
    job.overwrite = true;
    if (*c.name)
        job.ownTags = {{c.name, c.op, c.value}};
    if (c.form)
        c.form(job);
    if (c.standIn) {
        app().pathToExiftool = writeExifToolProxy(dir.file("exiftool"), c.standIn);
        ASSERT_FALSE(app().pathToExiftool.isEmpty());
    }
    run(job);

    if (c.verdict == Verdict::Refused || c.verdict == Verdict::Clash) {
        ASSERT_EQ(recorder.problems.size(), 1);
        const QString problem = recorder.problems.first();
        // A line saying that no file was changed, then one line for the value, naming where it
        // was typed, the tag and the value as the user typed it, and ExifTool's reason.
        EXPECT_FALSE(problem.contains('\n')) << problem;
        const QStringList lines = problem.split('\r', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 2) << problem;
        EXPECT_EQ(lines[0], App::ltValueRefusedHead());
        if (c.verdict == Verdict::Refused)
            EXPECT_TRUE(lines[1].startsWith(where + " : " + shown + " : ")) << lines[1];
        else
            for (const QString &named : {QString(c.words) + " : ", *c.name ? row + " (" + shown + ")" : QString(),
                                         QString(c.where)})
                EXPECT_TRUE(lines[1].contains(named)) << lines[1] << "\nlacks " << named;
        EXPECT_TRUE(lines[1].contains(c.words)) << lines[1];
        for (qsizetype i = 0; i < files.size(); ++i)
            EXPECT_EQ(testsupport::contentOf(files[i]), before[i]) << files[i];
        EXPECT_TRUE(recorder.notes.isEmpty());
        return;
    }
    EXPECT_TRUE(recorder.problems.isEmpty()) << recorder.problems.join('\n');
    const QString log = QString::fromUtf8(testsupport::contentOf(batchLogPath()));
    QList<QJsonObject> written, timeLeftOut;
    for (const QString &path : files) {
        written << listing(path);
        timeLeftOut << listing(path, c.name);
    }
    if (!c.changesEachRun) {
        expectReplayGivesWhatTheBatchLeft(log, files, before);
    } else {
        // The same tags, each with the same value but the one that holds the time.
        replayLog(log, files, before);
        for (qsizetype i = 0; i < files.size(); ++i) {
            EXPECT_EQ(listing(files[i]).keys(), written[i].keys()) << files[i];
            EXPECT_EQ(listing(files[i], c.name), timeLeftOut[i]) << files[i];
        }
    }
    // A grid row alone is held against plain ExifTool given that argument alone too, so a
    // value the batch left out cannot pass.
    if (*c.name && !c.form) {
        QStringList plainCopies;
        for (qsizetype i = 0; i < files.size(); ++i) {
            plainCopies << dir.file("plain-" + QFileInfo(files[i]).fileName());
            ASSERT_TRUE(testsupport::writeFile(plainCopies.last(), before[i]));
        }
        testsupport::exiftool(QStringList{"-m", "-q", "-q", "-wm", "wcg", "-overwrite_original",
                                          QStringLiteral("-%1%2%3").arg(c.name, c.op, c.value), "--"}
                              << plainCopies);
        for (qsizetype i = 0; i < files.size(); ++i) {
            SCOPED_TRACE(files[i].toStdString());
            if (c.changesEachRun)
                EXPECT_EQ(written[i].keys(), listing(plainCopies[i]).keys());
            else
                EXPECT_EQ(written[i], listing(plainCopies[i]));
        }
    }
    const QString after = recorder.afterBatch.join('\n');
    // Nothing is refused for a check that could not judge; the message after the batch says
    // why, and only then.
    const QString unchecked = App::ltValuesUnchecked().arg(c.words);
    if (c.verdict == Verdict::Unchecked)
        EXPECT_EQ(after.section('\n', 0, 0), unchecked) << after;
    else
        EXPECT_FALSE(after.contains(App::ltValuesUnchecked().section("%1", 0, 0))) << after;
    if (c.verdict == Verdict::Warned) {
        EXPECT_TRUE(after.startsWith(App::ltValueWarnedHead() + '\n')) << after;
        const QString line = where + " : " + (*c.name ? shown + " : " : QString(c.words));
        EXPECT_TRUE(after.contains(line)) << after << "\nlacks " << line;
        EXPECT_TRUE(after.contains(c.words)) << after;
    } else {
        EXPECT_FALSE(after.contains(App::ltValueWarnedHead())) << after;
    }
}

INSTANTIATE_TEST_SUITE_P(
    PlainExifToolTable, ValueCheckBatch,
    ::testing::Values(
        // Dates with a zone, with sub-seconds, "now", and shifts both ways.
        ValueCase{"DateTimeOriginal", "=", "2024:05:01 10:00:00+02:00", Verdict::Written},
        ValueCase{"SubSecDateTimeOriginal", "=", "2024:05:01 10:00:00.123+02:00", Verdict::Written},
        ValueCase{"DateTimeOriginal", "=", "2024:05:01 10:00:00.45", Verdict::Written},
        ValueCase{"DateTimeOriginal", "=", "now", Verdict::Written, "", nullptr, "", true},
        ValueCase{"DateTimeOriginal", "+=", "0:0:1 2:00:00", Verdict::Written},
        ValueCase{"CreateDate", "-=", "1:30", Verdict::Written},
        // List values added and taken away.
        ValueCase{"Keywords", "+=", "sea", Verdict::Written},
        ValueCase{"Keywords", "-=", "sea", Verdict::Written},
        ValueCase{"XMP-dc:Subject", "+=", "sky", Verdict::Written},
        // Numbers in ExifTool's printed forms.
        ValueCase{"ExposureTime", "=", "1/250", Verdict::Written},
        ValueCase{"FNumber", "=", "2.8", Verdict::Written},
        ValueCase{"Orientation", "=", "Rotate 90 CW", Verdict::Written},
        // Tags only videos hold, tags only XMP holds.
        ValueCase{"Keys:Title", "=", "Clip", Verdict::Written},
        ValueCase{"Rotation", "=", "90", Verdict::Written},
        ValueCase{"XMP:Rating", "=", "5", Verdict::Written},
        // A warning, and the value written all the same.
        ValueCase{"XMP-iptcExt:LocationShown", "=", "{City=Paris", Verdict::Warned, "Missing closing brace"},
        // Values only some tags take, written where plain ExifTool writes them: an XMP date
        // (created in the video, changed in the photo that holds one), a maker's tag.
        ValueCase{"DateTimeOriginal", "=", "2024:05:01", Verdict::Warned, "Invalid date/time"},
        ValueCase{"DateTimeOriginal", "=", "2024", Verdict::Warned, "Invalid date/time"},
        ValueCase{"ModifyDate", "=", "2024:05:01", Verdict::Warned, "Invalid date/time"},
        // An XMP date takes any text that holds a year; plain ExifTool writes this one as 2024-10-00.
        ValueCase{"DateTimeOriginal", "=", "01/05/2024 10:00", Verdict::Warned, "Invalid date/time"},
        ValueCase{"WhiteBalance", "=", "Custom", Verdict::Warned, "WhiteBalance"},
        ValueCase{"ISO", "=", "high", Verdict::Warned, "Not an integer for IFD0:ISO"},
        ValueCase{"XMP:Rating", "=", "five", Verdict::Warned, "Not a floating point number"},
        ValueCase{"XMP-iptcExt:LocationShown", "-=", "{City=Oslo,Bogus=1}", Verdict::Warned, "not a field"},
        // A value made of several fields, named by the field filled.
        ValueCase{"", "", "", Verdict::Warned, "LensInfo = 50-50mm f/- : Not enough values",
                  [](BatchJob &job) { job.focalMin = "50"; }, "Minimum focal (f) length"},
        // Values no tag takes.
        ValueCase{"DateTimeOriginal", "=", "10:00", Verdict::Refused, "Invalid date/time"},
        ValueCase{"Orientation", "=", "sideways", Verdict::Refused, "Can't convert IFD0:Orientation"},
        ValueCase{"GPSAltitude", "=", "abc", Verdict::Refused, "Error converting value"},
        ValueCase{"ExposureTime", "=", "fast", Verdict::Refused, "Not a floating point number"},
        ValueCase{"FNumber", "=", "f/2,8", Verdict::Refused, "Not a floating point number"},
        ValueCase{"IPTC:Urgency", "=", "12", Verdict::Refused, "Can't convert IPTC:Urgency"},
        ValueCase{"DateTimeOriginal", "+=", "garbage", Verdict::Refused, "Invalid shift string"},
        // A line break in the value: shown as \n, the whole problem still one line.
        ValueCase{"DateTimeOriginal", "+=", "garb\nage", Verdict::Refused, "Invalid shift string"},
        // Two places giving one tag two values, where ExifTool keeps one: two assignments, an
        // assignment and a shift, two shifts (the last alone moves the date), a value and a
        // value of each file's own (a date from the file's name, a side file's description),
        // each shift named by its row's caption with the amount as typed.
        ValueCase{"DateTimeOriginal", "=", "2024:05:01 10:00:00", Verdict::Clash, "DateTimeOriginal",
                  [](BatchJob &job) { job.shift[ShiftDays] = "1"; }, "Fixed time to add or subtract (Days 1)"},
        ValueCase{"DateTimeOriginal", "+=", "1:00", Verdict::Clash, "DateTimeOriginal",
                  [](BatchJob &job) { job.shift[ShiftDays] = "1"; }, "Fixed time to add or subtract (Days 1)"},
        ValueCase{"QuickTime:Title", "=", "Harbour", Verdict::Clash, "Title",
                  [](BatchJob &job) { job.caption = "Quay"; }, "Caption/Description (title = Quay)"},
        ValueCase{"DateTimeOriginal", "=", "2024:05:01 10:20:30", Verdict::Clash, "DateTimeOriginal",
                  [](BatchJob &job) {
                      job.useDate = 3;
                      job.filenamePattern = "%Y%m%d";
                  },
                  ") and Retrieve Date/Time from file name each", false,
                  [](QStringList &files) {
                      QString &named = files.last();
                      const QString dated = QFileInfo(named).dir().filePath("20240501-" + QFileInfo(named).fileName());
                      EXPECT_TRUE(QFile::rename(named, dated));
                      named = dated;
                  }},
        ValueCase{"XMP-dc:Title", "=", "Harbour", Verdict::Clash, "Title",
                  [](BatchJob &job) { job.useDate = 6; }, ") and Retrieve from Google JSON export each", false,
                  [](QStringList &files) { writeSideFiles(files.mid(1), R"({"description": "Sea"})"); }},
        // A value of each file's own that no file's source holds meets no other: names that hold
        // no date, side files with an empty description and no position.
        ValueCase{"DateTimeOriginal", "=", "2024:05:01 10:20:30", Verdict::Written, "",
                  [](BatchJob &job) {
                      job.useDate = 3;
                      job.filenamePattern = "%Y%m%d";
                  }},
        ValueCase{"XMP-dc:Title", "=", "GridTitle", Verdict::Written, "", [](BatchJob &job) { job.useDate = 6; }, "",
                  false,
                  [](QStringList &files) {
                      writeSideFiles(files, R"({"description": "", "photoTakenTime": {"timestamp": "1700000000"}})");
                  }},
        ValueCase{"GPSLatitude", "=", "10", Verdict::Written, "", [](BatchJob &job) { job.useDate = 6; }, "", false,
                  [](QStringList &files) { writeSideFiles(files, R"({"description": "Sea"})"); }},
        // A side file's position and the grid's, each wherever some side file holds that part.
        ValueCase{"GPSLatitude", "=", "10", Verdict::Clash, "GPSLatitude", [](BatchJob &job) { job.useDate = 6; },
                  ") and Retrieve from Google JSON export each", false,
                  [](QStringList &files) {
                      writeSideFiles(files.mid(0, 1), R"({"geoData": {"latitude": 52.5, "longitude": 4.25}})");
                  }},
        ValueCase{"GPSPosition", "=", "10, 20", Verdict::Clash, "GPSLongitudeRef", [](BatchJob &job) { job.useDate = 6; },
                  ") and Retrieve from Google JSON export each", false,
                  [](QStringList &files) {
                      writeSideFiles(files, R"({"geoDataExif": {"latitude": 52.5, "longitude": 4.25}})");
                  }},
        ValueCase{"GPSAltitude", "=", "99", Verdict::Clash, "GPSAltitude", [](BatchJob &job) { job.useDate = 6; },
                  ") and Retrieve from Google JSON export each", false,
                  [](QStringList &files) {
                      writeSideFiles(files, R"({"geoData": {"latitude": 52.5, "longitude": 4.25, "altitude": 3}})");
                  }},
        ValueCase{"GPSAltitude", "=", "99", Verdict::Written, "", [](BatchJob &job) { job.useDate = 6; }, "", false,
                  [](QStringList &files) { writeSideFiles(files, R"({"geoData": {"latitude": 52.5}})"); }},
        // Two values of each file's own: the file's name, and its side file's description, in
        // the job the window makes (creation dates on, whose check lists far more than ExifTool
        // writes out in one block).
        ValueCase{"", "", "", Verdict::Clash, "XPSubject", googleJsonAutoFillForm,
                  "Retrieve from Google JSON export and Caption/Description (Auto-fill) each", false,
                  [](QStringList &files) {
                      writeSideFiles(files, R"({"description": "Sea", "photoTakenTime": {"timestamp": "1700000000"}})");
                  }},
        // A value and one of the two Auto-fill boxes, which is named by the field it fills.
        ValueCase{"XMP-dc:Title", "=", "Harbour", Verdict::Clash, "Title",
                  [](BatchJob &job) {
                      job.autoFillDocname = true;
                      job.autoFillCaption = true;
                  },
                  ") and Caption/Description (Auto-fill) each"},
        // A language's default entry under either of its names, and another language, which is
        // an entry of its own in every kind of file.
        ValueCase{"XMP-dc:Title-x-default", "=", "GridTitle", Verdict::Clash, "Title",
                  [](BatchJob &job) { job.caption = "Quay"; }, "Caption/Description (title = Quay)"},
        ValueCase{"XMP-dc:Description-x-default", "=", "GridDesc", Verdict::Clash, "Description",
                  [](BatchJob &job) { job.caption = "Quay"; }, "Caption/Description (description = Quay)"},
        ValueCase{"Description-fr", "=", "Quai", Verdict::Written, "", [](BatchJob &job) { job.caption = "Quay"; }},
        // The grid's position and the form's.
        ValueCase{"GPSLatitude", "=", "20", Verdict::Clash, "GPSLatitude",
                  [](BatchJob &job) {
                      job.latitude = "10";
                      job.longitude = "20";
                  },
                  "Latitude (10)"},
        // Additions to a list, and assignments to one from two places, are all kept.
        ValueCase{"Keywords", "+=", "sky", Verdict::Written, "", [](BatchJob &job) { job.keywords = "sea"; }},
        ValueCase{"IPTC:Keywords", "=", "sky", Verdict::Written, "", [](BatchJob &job) { job.keywords = "sea"; }},
        // A check that could not judge, named by its cause: a line of the tag listing cut by
        // the error line (as ExifTool wrote it when it held its listing back), a death at the
        // memory bound, an answer past the output limit.
        ValueCase{"Artist", "=", "Jane", Verdict::Unchecked, "ExifTool's answer could not be read", nullptr, "",
                  false, nullptr, R"(
sub answer {
    return () unless grep { $_ eq 'Verbose=3' } @_;
    my ($output, $code) = run_real(@_);
    $output =~ s/^(Writing \S{4})/$1Error: File not found - \/dev\/null\/no-file\n/m;
    return ($output, $code);
}
)"},
        ValueCase{"Artist", "=", "Jane", Verdict::Unchecked, "ExifTool needed more memory than it is allowed (1024 MB)",
                  nullptr, "", false, nullptr, R"(
sub answer {
    return () unless grep { /TrvValueCheck/ } @_;
    print "Out of memory!\n";
    exit 1;
}
)"},
        ValueCase{"Artist", "=", "Jane", Verdict::Unchecked, "ExifTool's answer passed 8 MB", nullptr, "", false,
                  nullptr, R"(
sub answer { return grep({ /TrvValueCheck/ } @_) ? ("x" x (9 << 20), 0) : (); }
)"}));

TEST_F(BatchTest, RefusedValuesStopTheBatchBeforeAnyFileOneLineEach)
{
    const QStringList files = jpegs({"a.jpg", "b.jpg"});
    QList<QByteArray> before;
    for (const QString &path : files)
        before << testsupport::contentOf(path);
    BatchJob job;
    job.caption = "Harbour";
    job.ownTags = {{"DateTimeOriginal", "=", "10:00"}, {"Artist", "=", "Jane"}, {"Orientation", "=", "sideways"}};
    run(job);

    ASSERT_EQ(recorder.problems.size(), 1);
    const QStringList lines = recorder.problems.first().split('\r', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << recorder.problems.first();
    EXPECT_EQ(lines[0], App::ltValueRefusedHead());
    EXPECT_TRUE(lines[1].startsWith(App::ltValueRow().arg(1) + " : DateTimeOriginal = 10:00 : ")) << lines[1];
    EXPECT_TRUE(lines[1].contains(App::ltCheckValue().arg("Invalid date/time"))) << lines[1];
    EXPECT_TRUE(lines[2].startsWith(App::ltValueRow().arg(3) + " : Orientation = sideways : ")) << lines[2];
    for (qsizetype i = 0; i < files.size(); ++i)
        EXPECT_EQ(testsupport::contentOf(files[i]), before[i]);
    EXPECT_TRUE(recorder.notes.isEmpty());
}

// Each value is named by where it was typed: a field, the fields a composed value is made of,
// the Dates page, the grid's rows (counted as the grid shows them).
TEST_F(BatchTest, EveryValueOfTheFormReachesTheCheckOnceNamedByWhereItWasTyped)
{
    BatchJob job;
    job.caption = "Harbour";
    job.keywords = "sea, sky";
    job.createDateTags = true;
    job.shift[ShiftDays] = "1";
    job.cameraModel = "EOS";
    job.focalMin = "24";
    job.focalMax = "70";
    job.apertureMin = "2.8";
    job.ownTags = {{"Rating", "=", "3"}, {"", "=", ""}, {"Rating", "=", "3"}};
    BatchState s;
    s.isStatic = 1;
    prepareJob(job, s);
    ASSERT_TRUE(s.problemText.isEmpty()) << s.problemText.toStdString();

    const QStringList values = batchValueArguments(job, s);
    EXPECT_EQ(QStringList(values).removeDuplicates(), 0);
    QMap<QString, QString> where, shown;
    for (const ValueTarget &target : typedValues(job, s)) {
        where.insert(target.argument, target.source);
        shown.insert(target.argument, target.shown);
    }
    QStringList sorted = values;
    sorted.sort();
    EXPECT_EQ(where.keys(), sorted);
    const QMap<QString, QString> expected{
        {"-caption-abstract=Harbour", "Caption/Description"},
        {"-keywords=sky", "Keywords"},
        {"-datetimeoriginal+=::01 00:00:00", "Fixed time to add or subtract"},
        {"-MediaCreateDate+=::01 00:00:00", "Fixed time to add or subtract"},
        {"-CameraLabel=, EOS", "Camera model"},
        {"-LensInfo=24-70mm f/2.8-2.8", "Minimum focal (f) length, Maximum aperture at min. f, Maximum focal (f) length"},
        {"-Rating=3", App::ltValueRow().arg(1) + ", " + App::ltValueRow().arg(3)}};
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(where.value(it.key()), it.value()) << it.key();
    // A shift is said as typed, not in ExifTool's notation; every other value as written.
    EXPECT_EQ(shown.value("-datetimeoriginal+=::01 00:00:00"), "Days 1");
    EXPECT_EQ(shown.value("-caption-abstract=Harbour"), "");
    // Dates that differ from file to file, and the file's own name, are the runs' alone.
    BatchJob named = job;
    named.autoFillDocname = true;
    EXPECT_FALSE(batchValueArguments(named, s).join('\n').contains("-documentname="));
}

// The check keeps, for every value, the tags ExifTool names for it, also those it writes only
// where a file holds them; with no whole answer it keeps nothing.
TEST_F(BatchTest, TheCheckKeepsTheTagsOfEveryValueOrNothing)
{
    BatchJob job;
    job.caption = "Quay";
    job.autoFillDocname = true;
    job.ownTags = {{"DateTimeOriginal", "=", "2024:05:01"}};
    BatchState s;
    s.isStatic = 1;
    prepareJob(job, s);
    ASSERT_TRUE(s.problemText.isEmpty()) << s.problemText.toStdString();
    {
        ExifToolSession exiftool(app().pathToExiftool);
        checkBatchValues(job, s, exiftool);
    }
    EXPECT_TRUE(s.problemText.isEmpty()) << s.problemText.toStdString();
    QMap<QString, ValueTarget> kept;
    for (const ValueTarget &target : s.valueTargets)
        kept.insert(target.argument, target);
    EXPECT_EQ(kept.size(), 8);
    EXPECT_EQ(kept.value("-DateTimeOriginal=2024:05:01").source, App::ltValueRow().arg(1));
    EXPECT_EQ(kept.value("-DateTimeOriginal=2024:05:01").tags, QStringList({"XMP-exif:DateTimeOriginal"}));
    EXPECT_EQ(kept.value("-title=Quay").source, "Caption/Description");
    for (const char *tag : {"XMP-dc:Title", "ItemList:Title", "Keys:Title"})
        EXPECT_TRUE(kept.value("-title=Quay").tags.contains(tag)) << tag;
    // The file's own name, which differs from file to file, is asked by a stand-in in the same
    // check, and kept with its place.
    ASSERT_EQ(s.perFileTargets.size(), 1);
    EXPECT_EQ(s.perFileTargets[0].argument, "-documentname=x.jpg");
    EXPECT_EQ(s.perFileTargets[0].source, "Document name (Auto-fill)");
    EXPECT_TRUE(s.perFileTargets[0].tags.contains("IFD0:DocumentName")) << s.perFileTargets[0].tags.join(' ');

    BatchState unanswered;
    unanswered.isStatic = 1;
    prepareJob(job, unanswered);
    ExifToolSession missing(dir.file("no-exiftool"));
    checkBatchValues(job, unanswered, missing);
    EXPECT_TRUE(unanswered.valueTargets.isEmpty());
    EXPECT_TRUE(unanswered.perFileTargets.isEmpty());
    EXPECT_TRUE(unanswered.problemText.isEmpty());
    EXPECT_TRUE(s.valuesUncheckedCause.isEmpty()) << s.valuesUncheckedCause;
    EXPECT_EQ(unanswered.valuesUncheckedCause, App::ltValueCheckNotStarted());
}

// An ExifTool that does not answer the check within its time limit leaves nothing judged, the
// message after the batch says so with the limit, and the batch's ExifTool gets its own limit
// back for the runs.
TEST_F(BatchTest, ACheckThatOutlastsItsTimeLimitJudgesNothingAndSaysSoAfterTheBatch)
{
    // Past the limit given here, the check's commands are answered, after far longer than any
    // check takes: only the check's own limit ends them in time.
    const QString slow = writeExifToolProxy(dir.file("slow-exiftool"), R"(
sub answer { sleep 30 if grep { /TrvValueCheck/ } @_; return; }
)");
    ASSERT_FALSE(slow.isEmpty());
    BatchJob job;
    job.ownTags = {{"Artist", "=", "Jane"}, {"IFD0:Artist", "=", "John"}};
    BatchState s;
    s.isStatic = 1;
    prepareJob(job, s);
    ASSERT_TRUE(s.problemText.isEmpty()) << s.problemText.toStdString();
    ExifToolSession exiftool(slow);
    checkBatchValues(job, s, exiftool, 1000);
    EXPECT_TRUE(s.valueTargets.isEmpty());
    EXPECT_TRUE(s.problemText.isEmpty()) << s.problemText.toStdString();
    EXPECT_EQ(batchEndReport(s), QStringList(App::ltValuesUnchecked().arg(App::ltValueCheckTimedOut().arg(1))));
}

TEST(ValueCheckAnswer, EachValueGetsWhatStandsBetweenItsMarkersAndAnIncompleteAnswerJudgesNothing)
{
    const QString token = "ab12";
    auto marker = [&](int i) { return "Warning: Tag '" + valueMarker(token, i) + "' is not defined\n"; };
    // The second value's warning repeats a line break of the value; a marker of another
    // check in a value is no marker.
    const QString answer = marker(0) + marker(1)
        + "Warning: Invalid shift string (a\nb) for ExifIFD:DateTimeOriginal\nWarning: second\n" + marker(2)
        + "Warning: Tag '" + valueMarker("ffff", 3) + "'\n" + marker(3);
    EXPECT_EQ(warningsPerValue(answer, token, 3),
              std::optional<QStringList>({"", "Invalid shift string (a\nb) for ExifIFD:DateTimeOriginal; second",
                                          "Tag '" + valueMarker("ffff", 3) + "'"}));
    // ExifTool ended before the last value: no verdict at all.
    EXPECT_EQ(warningsPerValue(answer, token, 4), std::nullopt);

    // Every tag ExifTool names counts, also one it writes only where the file holds it, each
    // once; its reasons for the tags that refuse are no tags.
    auto listed = [&](int i) { return "Tag '" + valueMarker(token, i) + "' is not defined\n"; };
    const QString tags = listed(0) + "Invalid date/time (use YYYY:mm:dd) in ExifIFD:DateTimeOriginal (PrintConvInv)\n"
        + "Writing XMP-exif:DateTimeOriginal if tag exists\nWriting XMP-exif:DateTimeOriginal if tag exists\n"
        + listed(1) + "Deleting XMP-iptcExt:LocationShown from list if value is '{City=Oslo}'\n"
        + "'Bogus' is not a field of LocationDetails\n" + listed(2) + "+Adding IPTC:Keywords\n"
        + "Shifting ExifIFD:CreateDate if tag exists\n" + listed(3) + "Can't convert IFD0:Orientation\n" + listed(4);
    const std::optional<QList<NamedTags>> named = tagsPerValue(tags, token, 4);
    ASSERT_TRUE(named);
    QStringList seen;
    for (const NamedTags &value : *named) {
        QStringList one;
        for (const NamedTag &tag : value)
            one << tag.verb + ' ' + tag.tag;
        seen << one.join(", ");
    }
    EXPECT_EQ(seen, QStringList({"Writing XMP-exif:DateTimeOriginal", "Deleting XMP-iptcExt:LocationShown",
                                 "Adding IPTC:Keywords, Shifting ExifIFD:CreateDate", ""}));
    // ExifTool's error line written into the middle of a line of its listing: nothing holds.
    const QString split = listed(0) + "Writing XMP-iptcExt:LocaError: File not found - /dev/null/no-file\ntionShown\n"
        + listed(1);
    EXPECT_EQ(tagsPerValue(split, token, 1), std::nullopt);
}

// Two places giving one tag values ExifTool cannot both keep, and those that can stand together.
TEST(ValueClashes, AssignmentsOfDifferentValuesToOneValueAnAssignmentAndAShiftOrTwoShifts)
{
    const NamedTags ifdArtist{{"Writing", "IFD0:Artist"}};
    const NamedTags keywords{{"Writing", "IPTC:Keywords"}};
    const NamedTags shifted{{"Shifting", "ExifIFD:DateTimeOriginal"}};
    const NamedTags dated{{"Writing", "ExifIFD:DateTimeOriginal"}};
    const QSet<QString> lists{"IPTC:Keywords"};
    const struct {
        const char *name;
        ValueTargets targets;
        QList<NamedTags> named;
        QStringList clash;  // what the line names; empty: no clash
    } cases[] = {
        {"two values for one value",
         {{"-Artist=Jane", "Artist", {}}, {"-Artist=John", "row 1", {}}},
         {ifdArtist, ifdArtist},
         {"Artist : Artist (Artist = Jane) and row 1 (Artist = John)"}},
        {"the same value twice", {{"-Artist=Jane", "Artist", {}}, {"-artist=Jane", "row 1", {}}}, {ifdArtist, ifdArtist}, {}},
        {"two values for a list", {{"-keywords=sea", "Keywords", {}}, {"-Keywords=sky", "row 1", {}}}, {keywords, keywords}, {}},
        {"an assignment and a shift, shift first",
         {{"-datetimeoriginal+=::01 00:00:00", "Dates", {}}, {"-DateTimeOriginal=2024:05:01 10:00:00", "row 1", {}}},
         {shifted, dated},
         {"DateTimeOriginal : Dates (datetimeoriginal += ::01 00:00:00) and row 1 (DateTimeOriginal = 2024:05:01 10:00:00)"}},
        {"one place's own values", {{"-Artist=Jane", "Artist", {}}, {"-Artist=John", "Artist", {}}}, {ifdArtist, ifdArtist}, {}},
        {"two shifts, the amount as typed",
         {{"-DateTimeOriginal+=1:00", "row 1", {}}, {"-datetimeoriginal+=::01 00:00:00", "Fixed", {}, "Days 1"}},
         {shifted, shifted},
         {"DateTimeOriginal : row 1 (DateTimeOriginal += 1:00) and Fixed (Days 1) each"}},
        // A value that differs from file to file is named by its place alone, and differs
        // from every other value, also one its stand-in equals.
        {"a value and a value of each file's own",
         {{"-Artist=x", "row 1", {}}, {"-artist=x", "Auto-fill", {}, {}, true}},
         {ifdArtist, ifdArtist},
         {"Artist : row 1 (Artist = x) and Auto-fill each"}},
        {"a list and a value of each file's own",
         {{"-keywords=sea", "Keywords", {}}, {"-keywords=x", "Auto-fill", {}, {}, true}},
         {keywords, keywords},
         {}},
        // ExifTool names an XMP text's default language by the tag alone or with "-x-default";
        // any other language, and "x-default" outside XMP, is an entry of its own.
        {"a default language under its two names",
         {{"-XMP-dc:Title-x-default=G", "row 1", {}}, {"-title=Q", "Caption", {}}},
         {{{"Writing", "XMP-dc:Title-x-default"}, {"Writing", "PNG:Title-x-default"}},
          {{"Writing", "XMP-dc:Title"}, {"Writing", "PNG:Title"}}},
         {"Title : row 1 (XMP-dc:Title-x-default = G) and Caption (title = Q)"}},
        {"another language",
         {{"-Description-fr=Quai", "row 1", {}}, {"-description=Q", "Caption", {}}},
         {{{"Writing", "XMP-dc:Description-fr"}}, {{"Writing", "XMP-dc:Description"}}},
         {}},
        // Of the form's position and a side file's, a file gets one: each meets the grid's.
        {"two places a file gets one or the other of",
         {{"-EXIF:GPSLatitude=10.000000", "Latitude", {}, "10", false, "position"},
          {"-EXIF:GPSLatitude=.000000", "Side file", {}, {}, true, "position"},
          {"-GPSLatitude=20", "row 1", {}}},
         {{{"Writing", "GPS:GPSLatitude"}}, {{"Writing", "GPS:GPSLatitude"}}, {{"Writing", "GPS:GPSLatitude"}}},
         {"GPSLatitude : Latitude (10) and row 1 (GPSLatitude = 20)", "GPSLatitude : Side file and row 1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList lines = valueClashes(c.targets, c.named, lists);
        ASSERT_EQ(lines.size(), c.clash.size()) << lines.join('\n');
        for (qsizetype i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].startsWith(c.clash[i])) << lines[i];
    }
}
