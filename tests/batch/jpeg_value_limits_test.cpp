// Values too long for the one segment each that a JPEG file has for its EXIF, XMP and IPTC:
// refused before any file is touched, or per file when the file's own metadata decides,
// never written half. Whole batches with real ExifTool, and the form check on its own.
#include "batch_fixture.h"

#include "batch/iptc_text_plan.h"
#include "batch/job_validation.h"
#include "formats/jpeg_metadata_segments.h"
#include "batch/tag_args.h"
#include "batch/tag_run.h"
#include "batch/value_limits.h"
#include "platform/format_files.h"
#include "platform/process_runner.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>

namespace {

QString repeated(const QString &unit, int count) { return unit.repeated(count); }

QString bars(QString text) { return text.replace(QLatin1Char('\r'), QLatin1Char('|')); }

// A form line for a field that cannot fit alone: "<label> : <text> : <length> (max. <n>)".
// Gives the n, or -1 when the line is not there.
qint64 limitOnLine(const QString &problems, const QString &label, qint64 length)
{
    const QString head = label + QStringLiteral(" : ") + App::ltErrorTooLongJpeg() + QStringLiteral(" : ")
        + QString::number(length) + QStringLiteral(" (max. ");
    const qsizetype at = problems.indexOf(head);
    if (at < 0)
        return -1;
    const qsizetype start = at + head.size();
    const qsizetype end = problems.indexOf(QStringLiteral(")\r"), start);
    return end < 0 ? -1 : problems.mid(start, end - start).toLongLong();
}

class JpegLimitTest : public BatchTest {
protected:
    // A JPEG that already holds keywords, a rating and rights, as a catalogued photo does.
    QString catalogued(const QString &name)
    {
        const QString path = jpegs({name}).value(0);
        testsupport::exiftool({"-overwrite_original", "-Keywords=sea", "-XMP:Subject=sea", "-XMP:Subject=sky",
                               "-XMP:Rating=4", "-XMP:Rights=Mine", "-EXIF:Artist=Someone", "--", path});
        return path;
    }

    // Keywords, rating and rights still there, and each block in one segment.
    void expectKeptWhole(const QString &path)
    {
        EXPECT_EQ(tag(path, "XMP:Subject").trimmed(), "sea, sky");
        const auto t = tags(path, {"XMP:Rating", "XMP:Rights", "IPTC:Keywords", "EXIF:Artist"});
        EXPECT_EQ(t.value("Rating"), "4");
        EXPECT_EQ(t.value("Rights"), "Mine");
        EXPECT_EQ(t.value("Keywords"), "sea");
        EXPECT_EQ(t.value("Artist"), "Someone");
        const std::optional<JpegSegments> segments = readJpegSegments(path);
        ASSERT_TRUE(segments);
        EXPECT_EQ(segments->exif, 1);
        EXPECT_EQ(segments->xmp, 1);
        EXPECT_EQ(segments->extendedXmp, 0);
        EXPECT_LE(segments->iptc, 1);
        EXPECT_FALSE(segments->extendedIptcValue);
    }
};

} // namespace

TEST_F(JpegLimitTest, ACaptionThatCannotFitIsRefusedBeforeAnyFileWithItsLimit)
{
    struct Case {
        const char *name;
        QString caption;
    } cases[] = {
        {"20,000 letters", repeated("a", 20000)},
        {"70,000 letters", repeated("a", 70000)},
        {"8,000 letters of three UTF-8 bytes", repeated(QString::fromUtf8("字"), 8000)},
        {"7,000 letters outside the BMP", repeated(QString::fromUtf8("😀"), 7000)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        recorder = {};
        const QString file = catalogued("long.jpg");
        const QByteArray before = testsupport::contentOf(file);
        BatchJob job;
        job.overwrite = true;
        job.caption = c.caption;
        run(job);

        ASSERT_EQ(recorder.problems.size(), 1);
        const qsizetype length = c.caption.toUcs4().size();
        const qint64 most = limitOnLine(recorder.problems[0], App::ltTab0CapDesc(), length);
        EXPECT_GT(most, 0) << bars(recorder.problems[0]).toStdString();
        EXPECT_LT(most, length);
        EXPECT_EQ(testsupport::contentOf(file), before);
        EXPECT_TRUE(recorder.notes.isEmpty());
    }
}

TEST_F(JpegLimitTest, ACaptionOfUsualLengthReachesAllSevenTagsAndKeepsTheRest)
{
    const QString file = catalogued("usual.jpg");
    BatchJob job;
    job.overwrite = true;
    job.caption = repeated(QString::fromUtf8("Strand & \"Dünen\" <Süd> "), 90).trimmed();
    ASSERT_GT(job.caption.size(), 2000);
    run(job);

    ASSERT_TRUE(recorder.problems.isEmpty()) << bars(recorder.problems.join("")).toStdString();
    const auto t = tags(file, {"IPTC:Caption-Abstract", "XMP:Description", "EXIF:ImageDescription", "XMP:Title",
                               "XMP:About", "EXIF:XPTitle", "EXIF:XPSubject"});
    for (const char *name : {"Caption-Abstract", "Description", "ImageDescription", "Title", "About", "XPTitle",
                             "XPSubject"})
        EXPECT_TRUE(t.value(name) == job.caption) << name;
    expectKeptWhole(file);
}

TEST_F(JpegLimitTest, AtTheLimitTheFilesOwnExifDecidesAndNothingIsWrittenHalf)
{
    const QString file = catalogued("edge.jpg");
    BatchJob job;
    job.overwrite = true;
    job.caption = repeated("b", 20000);
    run(job);
    ASSERT_EQ(recorder.problems.size(), 1);
    const qint64 most = limitOnLine(recorder.problems[0], App::ltTab0CapDesc(), 20000);
    ASSERT_GT(most, 1000);

    // The limit leaves no room for what the file holds already: the file is refused.
    recorder = {};
    const QByteArray before = testsupport::contentOf(file);
    job.caption = repeated("b", int(most));
    run(job);
    ASSERT_TRUE(recorder.problems.isEmpty()) << bars(recorder.problems.join("")).toStdString();
    EXPECT_EQ(testsupport::contentOf(file), before);
    ASSERT_EQ(recorder.notes.size(), 2);  // the file, and the end
    EXPECT_NE(recorder.notes[0].value(0), App::ltProcessed());
    EXPECT_EQ(recorder.notes[1].value(1), App::ltProcessedNone() + " 1 file(s) not written.");

    // Half of it reaches every tag whole.
    recorder = {};
    job.caption = repeated("b", int(most / 2));
    app().theFiles = {file};  // a batch that ran empties the list
    run(job);
    const auto t = tags(file, {"EXIF:XPSubject", "EXIF:ImageDescription", "XMP:About", "IPTC:Caption-Abstract"});
    for (const char *name : {"XPSubject", "ImageDescription", "About", "Caption-Abstract"})
        EXPECT_TRUE(t.value(name) == job.caption) << name;
    expectKeptWhole(file);
}

TEST_F(JpegLimitTest, XmpThatTheFileCannotHoldLeavesTheFileAsItWasAndSaysWhy)
{
    // Fits each block by itself, but the subject of the XMP stands in each of the file's
    // descriptions: with the keywords, rating and rights there, the XMP outgrows its segment.
    const QStringList files{catalogued("full.jpg"), dir.file("other.jpg")};
    ASSERT_TRUE(testsupport::makeJpeg(files[1]));
    app().theFiles = files;
    const QByteArray before = testsupport::contentOf(files[0]);
    BatchJob job;
    job.overwrite = true;
    job.caption = repeated(QString::fromUtf8("字"), 6000);
    run(job);

    ASSERT_TRUE(recorder.problems.isEmpty()) << bars(recorder.problems.join("")).toStdString();
    EXPECT_EQ(testsupport::contentOf(files[0]), before);
    ASSERT_EQ(recorder.notes.size(), 3) << recorder.notes.size();  // two files and the end
    EXPECT_EQ(recorder.notes[0], QStringList({App::ltError() + ": " + App::ltErrorTooLongJpeg(), "1 of 2: full.jpg"}));
    // The other file holds no XMP yet: the caption fits there.
    EXPECT_EQ(recorder.notes[1].value(0), App::ltProcessed());
    EXPECT_TRUE(tag(files[1], "XMP:Description") == job.caption);
    const std::optional<JpegSegments> segments = readJpegSegments(files[1]);
    ASSERT_TRUE(segments);
    EXPECT_EQ(segments->extendedXmp, 0);
}

TEST_F(JpegLimitTest, CameraJpegsTakeALongCaptionAgainAndAgain)
{
    if (testsupport::samplesDir().isEmpty())
        GTEST_SKIP() << "the sample files are not there";
    // Maker notes, thumbnails and the XMP of other programs, written twice: the second time
    // the file's XMP already holds the caption, so only measuring a written copy tells.
    for (const char *name : {"Canon.jpg", "Nikon.jpg", "XMP.jpg", "IPTC.jpg"}) {
        SCOPED_TRACE(name);
        const QString file = dir.file(QString::fromLatin1(name));
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(testsupport::samplesDir() + "/" + name, file));
        const JpegSegments before = readJpegSegments(file).value_or(JpegSegments{});
        BatchJob job;
        job.overwrite = true;
        job.caption = repeated(QString::fromUtf8("Kühe am Deich, "), 300).trimmed();
        for (int round = 0; round < 2; ++round) {
            recorder = {};
            app().theFiles = {file};
            run(job);
            ASSERT_TRUE(recorder.problems.isEmpty()) << bars(recorder.problems.join("")).toStdString();
            ASSERT_FALSE(recorder.notes.isEmpty());
            EXPECT_EQ(recorder.notes[0].value(0), App::ltProcessed()) << recorder.notes[0].value(0).toStdString();
        }
        const auto t = tags(file, {"XMP:Description", "XMP:About", "EXIF:XPTitle", "IPTC:Caption-Abstract"});
        for (const char *tagName : {"Description", "About", "XPTitle", "Caption-Abstract"})
            EXPECT_TRUE(t.value(tagName) == job.caption) << tagName;
        const std::optional<JpegSegments> after = readJpegSegments(file);
        ASSERT_TRUE(after);
        EXPECT_TRUE(segmentCountsKeepBlocksWhole(before, *after, true));
    }
}

TEST_F(JpegLimitTest, FilesOtherThanJpegTakeTheLongCaptionWhole)
{
    const QString png = dir.file("wide.png");
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(png, "PNG"));
    app().theFiles = {png};
    BatchJob job;
    job.overwrite = true;
    job.caption = repeated(QString::fromUtf8("字a"), 35000);
    run(job);

    ASSERT_TRUE(recorder.problems.isEmpty()) << bars(recorder.problems.join("")).toStdString();
    const auto t = tags(png, {"XMP:Description", "XMP:About", "EXIF:XPTitle", "EXIF:ImageDescription"});
    for (const char *name : {"Description", "About", "XPTitle", "ImageDescription"})
        EXPECT_TRUE(t.value(name) == job.caption) << name;
}

TEST(JpegValueSizes, FormLinesNameEachFieldOrTheFieldsTogether)
{
    OwnTagRow source{"XMP-dc:Source", "=", repeated("s", 70000)};
    OwnTagRow unplaced{"Source", "=", repeated("s", 70000)};
    OwnTagRow apostrophes{"XMP-dc:Source", "=", repeated("'", 11000)};  // 55,000 bytes as "&#39;"
    struct Case {
        const char *name;
        BatchJob job;
        QString expected;  // "|" for each carriage return; "#" stands for the limit
    } cases[] = {
        {"fits", [] { BatchJob j; j.caption = repeated("c", 3000); return j; }(), ""},
        {"caption alone", [] { BatchJob j; j.caption = repeated("c", 14000); return j; }(),
         App::ltTab0CapDesc() + " : " + App::ltErrorTooLongJpeg() + " : 14000 (max. #)|"},
        {"each fits, not together",
         [] { BatchJob j; j.caption = repeated("c", 8000); j.comment = repeated("k", 9000); j.artist = "me"; return j; }(),
         App::ltTab0CapDesc() + " + " + App::ltTab0Artist() + " + " + App::ltTab0Comment() + " : "
             + App::ltErrorTooLongJpeg() + "|"},
        {"XML signs counted as written", [&] { BatchJob j; j.ownTags = {apostrophes}; return j; }(), ""},
        {"free tag with its group", [&] { BatchJob j; j.ownTags = {source}; return j; }(),
         "XMP-dc:Source = : " + App::ltErrorTooLongJpeg() + " : 70000 (max. #)|"},
        // A bare name may land in any block: ExifTool decides, and the file run measures.
        {"free tag without group", [&] { BatchJob j; j.ownTags = {unplaced}; return j; }(), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BatchState s;
        int asked = 0;
        checkJpegValueSizes(c.job, s, [&] { ++asked; return true; });
        QString got = bars(s.problemText);
        got.replace(QRegularExpression("\\(max\\. \\d+\\)"), "(max. #)");
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(asked, c.expected.isEmpty() ? 0 : 1);

        // Without a JPEG file in the batch nothing is refused.
        BatchState without;
        checkJpegValueSizes(c.job, without, [] { return false; });
        EXPECT_TRUE(without.problemText.isEmpty());
    }
}

namespace {

// The limit the form line of a field with a too long value names, or -1.
qint64 namedLimit(const BatchJob &job, const QString &label, qint64 length)
{
    BatchState s;
    checkJpegValueSizes(job, s, [] { return true; });
    return limitOnLine(s.problemText, label, length);
}

// The tag arguments the job's fields and free tags make.
QStringList formArguments(const BatchJob &job)
{
    BatchState s;
    addCaptionArgs(job, s);
    addCameraKeywordArgs(job, s);
    for (const OwnTagRow &row : job.ownTags)
        s.args << ownTagArgument(row, row.value);
    return s.args;
}

} // namespace

// The "max." a line names fits a JPEG without metadata, each block in one segment and the
// value whole, through a batch; a hundredth more does not fit there at all.
TEST_F(JpegLimitTest, TheNamedLimitFitsAJpegWithoutMetadataAndLittleMoreDoesNot)
{
    struct Case {
        const char *name;
        QString BatchJob::*field;  // or, when null, a free tag
        QString freeTag;
        QString unit;
        int tooMany;
        QString readBack;
        QString label;  // of a field
    } cases[] = {
        {"caption", &BatchJob::caption, {}, "a", 20000, "EXIF:XPSubject", App::ltTab0CapDesc()},
        {"caption of three UTF-8 bytes", &BatchJob::caption, {}, QString::fromUtf8("字"), 8000, "XMP:Description", App::ltTab0CapDesc()},
        {"caption outside the BMP", &BatchJob::caption, {}, QString::fromUtf8("😀"), 7000, "XMP:Title", App::ltTab0CapDesc()},
        {"artist", &BatchJob::artist, {}, "a", 40000, "XMP:Author", App::ltTab0Artist()},
        {"copyright", &BatchJob::copyright, {}, "c", 40000, "IPTC:CopyrightNotice", App::ltTab0Copyright()},
        {"comment", &BatchJob::comment, {}, "k", 30000, "EXIF:UserComment", App::ltTab0Comment()},
        {"keyword", &BatchJob::keywords, {}, "w", 40000, "XMP:Subject", App::ltTab2Keywords()},
        {"lens make", &BatchJob::lensMake, {}, "m", 70000, "EXIF:LensMake", App::ltTab3LensMake()},
        {"XMP text", nullptr, "XMP-dc:Source", "s", 70000, "XMP-dc:Source", {}},
        {"XMP apostrophes", nullptr, "XMP-dc:Source", "'", 14000, "XMP-dc:Source", {}},
        {"XMP language alternative", nullptr, "XMP-dc:Description", "d", 70000, "XMP-dc:Description", {}},
        {"XMP structure", nullptr, "XMP-iptcCore:CreatorWorkEmail", "e", 70000, "XMP-iptcCore:CreatorWorkEmail", {}},
        {"EXIF text", nullptr, "EXIF:Artist", "a", 70000, "EXIF:Artist", {}},
        {"EXIF comment in UTF-16", nullptr, "EXIF:UserComment", QString::fromUtf8("ü"), 40000, "EXIF:UserComment", {}},
        {"IPTC in UTF-8", nullptr, "IPTC:Caption-Abstract", QString::fromUtf8("ж"), 20000, "IPTC:Caption-Abstract", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto jobWith = [&c](int count) {
            BatchJob job;
            job.overwrite = true;
            if (c.field)
                job.*c.field = c.unit.repeated(count);
            else
                job.ownTags = {{c.freeTag, "=", c.unit.repeated(count)}};
            return job;
        };
        const qint64 most = namedLimit(jobWith(c.tooMany), c.field ? c.label : c.freeTag + " =", c.tooMany);
        ASSERT_GT(most, 0);

        recorder = {};
        const QString file = jpegs({"fresh.jpg"}).value(0);
        BatchJob atLimit = jobWith(int(most));
        run(atLimit);
        ASSERT_TRUE(recorder.problems.isEmpty()) << bars(recorder.problems.join("")).toStdString();
        ASSERT_FALSE(recorder.notes.isEmpty());
        EXPECT_EQ(recorder.notes[0].value(0), App::ltProcessed()) << most;
        EXPECT_TRUE(tag(file, c.readBack) == c.unit.repeated(int(most))) << c.readBack.toStdString();
        const std::optional<JpegSegments> segments = readJpegSegments(file);
        ASSERT_TRUE(segments);
        EXPECT_TRUE(segmentCountsKeepBlocksWhole(JpegSegments{}, *segments, jpegBlockBytes(formArguments(atLimit)).xmp > 0));

        // A hundredth more, written by ExifTool as a run writes it, leaves some block beyond its segment.
        const QString more = jpegs({"more.jpg"}).value(0);
        QStringList arguments = formArguments(jobWith(int(most + most / 100 + 8)));
        if (needsUtf8Iptc(arguments))
            arguments << declareUtf8IptcArguments();
        const ProcessResult written = runProgram(app().pathToExiftool,
            QStringList{"-m", "-q", "-q", "-wm", "wcg", "-overwrite_original", "-api", "NoMultiExif=1"} + arguments
                + QStringList{"--", more});
        const std::optional<JpegSegments> after = readJpegSegments(more);
        ASSERT_TRUE(after);
        EXPECT_FALSE(written.exitCode == 0
                     && segmentCountsKeepBlocksWhole(JpegSegments{}, *after, jpegBlockBytes(arguments).xmp > 0))
            << most;
    }
}

TEST_F(JpegLimitTest, ExifThatWouldTakeTwoSegmentsIsRefusedByTheRunAndTheFileKeptAsItWas)
{
    // 60 KB of EXIF text already there and 8 KB more from a free tag: together beyond one segment.
    const QString file = jpegs({"exif.jpg"}).value(0);
    testsupport::exiftool({"-overwrite_original", "-EXIF:ImageDescription=" + repeated("x", 60000), "--", file});
    ASSERT_EQ(readJpegSegments(file).value_or(JpegSegments{}).exif, 1);
    const QByteArray before = testsupport::contentOf(file);
    BatchJob job;
    job.overwrite = true;
    job.ownTags = {{"EXIF:Artist", "=", repeated("y", 8000)}};

    // The batch's own run of the file: ExifTool refuses it and leaves the file as it was ...
    BatchState s;
    addOwnTagArgs(job, s);
    const QStringList arguments = tagRunArguments(job, s, file);
    EXPECT_NE(runProgram(app().pathToExiftool, arguments).exitCode, 0);
    EXPECT_EQ(testsupport::contentOf(file), before);
    // ... where without the refusal of multi-segment EXIF it would spread the EXIF over two.
    const QString copy = dir.file("copy.jpg");
    ASSERT_TRUE(QFile::copy(file, copy));
    QStringList spreading = arguments;
    const qsizetype option = spreading.indexOf("NoMultiExif=1");
    if (option > 0)
        spreading.remove(option - 1, 2);
    spreading.last() = copy;
    EXPECT_EQ(runProgram(app().pathToExiftool, spreading).exitCode, 0);
    EXPECT_EQ(readJpegSegments(copy).value_or(JpegSegments{}).exif, 2);

    // The whole batch refuses the file too, and says so.
    run(job);
    ASSERT_TRUE(recorder.problems.isEmpty()) << bars(recorder.problems.join("")).toStdString();
    EXPECT_EQ(testsupport::contentOf(file), before);
    ASSERT_EQ(recorder.notes.size(), 2);
    EXPECT_NE(recorder.notes[0].value(0), App::ltProcessed());
}

namespace {

// `count` different keywords of four letters, one a line as typed into the field.
QString fourLetterKeywords(int count)
{
    QStringList words;
    for (int i = 0; i < count; ++i) {
        QString word;
        for (int place = 0, rest = i; place < 4; ++place, rest /= 26)
            word.prepend(QChar('a' + rest % 26));
        words << word;
    }
    return words.join('\n');
}

} // namespace

// About 22 bytes beside its letters for each keyword in XMP, 5 in IPTC: 2,400 keywords fit one
// segment each and are written; 2,700 do not fit and are refused before any file.
TEST_F(JpegLimitTest, KeywordListsAreCountedAsTheyAreWritten)
{
    const QString file = jpegs({"keywords.jpg"}).value(0);
    BatchJob job;
    job.overwrite = true;
    job.keywords = fourLetterKeywords(2400);
    run(job);
    ASSERT_TRUE(recorder.problems.isEmpty()) << bars(recorder.problems.join("")).toStdString();
    ASSERT_FALSE(recorder.notes.isEmpty());
    EXPECT_EQ(recorder.notes[0].value(0), App::ltProcessed());
    // ExifTool reads more than 1,000 items of a list only when told to ignore minor errors.
    const auto items = [](const QString &path, const QString &name) {
        return testsupport::exiftool({"-m", "-s3", "-" + name, "--", path}).split(", ");
    };
    const QStringList subjects = items(file, "XMP:Subject");
    EXPECT_EQ(subjects.size(), 2400);
    EXPECT_EQ(subjects.value(2399), fourLetterKeywords(2400).section(QLatin1Char('\n'), -1));
    EXPECT_EQ(items(file, "IPTC:Keywords").size(), 2400);
    const std::optional<JpegSegments> segments = readJpegSegments(file);
    ASSERT_TRUE(segments);
    EXPECT_EQ(segments->xmp, 1);
    EXPECT_EQ(segments->extendedXmp, 0);
    EXPECT_EQ(segments->iptc, 1);

    recorder = {};
    const QString other = jpegs({"too many.jpg"}).value(0);
    const QByteArray before = testsupport::contentOf(other);
    job.keywords = fourLetterKeywords(2700);
    run(job);
    ASSERT_EQ(recorder.problems.size(), 1);
    const qint64 most = limitOnLine(recorder.problems[0], App::ltTab2Keywords(), job.keywords.size());
    EXPECT_GT(most, 2400 * 5) << bars(recorder.problems[0]).toStdString();
    EXPECT_EQ(testsupport::contentOf(other), before);

    // The count stays on the safe side: as many keywords as the line names are written whole.
    recorder = {};
    job.keywords = job.keywords.left(int(most));
    run(job);
    ASSERT_TRUE(recorder.problems.isEmpty()) << bars(recorder.problems.join("")).toStdString();
    ASSERT_FALSE(recorder.notes.isEmpty());
    EXPECT_EQ(recorder.notes[0].value(0), App::ltProcessed());
    const std::optional<JpegSegments> atLimit = readJpegSegments(other);
    ASSERT_TRUE(atLimit);
    EXPECT_EQ(atLimit->xmp, 1);
    EXPECT_EQ(atLimit->extendedXmp, 0);
}

// A free tag's XMP structure: 1,500 cities in one value are 25 kB of text, which ExifTool
// writes as over 140 kB of elements. The quick bound cannot size a structure, so the file is
// measured on a copy, and refused.
TEST_F(JpegLimitTest, AnXmpStructureIsMeasuredAsWrittenAndRefusedWhenItCannotFit)
{
    QStringList cities;
    for (int i = 0; i < 1500; ++i)
        cities << QStringLiteral("{City=City %1}").arg(i);
    const OwnTagRow shown{"XMP-iptcExt:LocationShown", "=", "[" + cities.join(',') + "]"};
    const QString file = jpegs({"shown.jpg"}).value(0);

    // ExifTool alone spreads it over extended XMP segments, which most readers skip.
    const QString direct = dir.file("direct.jpg");
    ASSERT_TRUE(QFile::copy(file, direct));
    testsupport::exiftool({"-overwrite_original", "-" + shown.name + "=" + shown.value, "--", direct});
    ASSERT_GT(readJpegSegments(direct).value_or(JpegSegments{}).extendedXmp, 0);
    EXPECT_EQ(testsupport::exiftool({"-m", "-s3", "-XMP:LocationShownCity", "--", direct}).count(", ") + 1, 1500);

    const QByteArray before = testsupport::contentOf(file);
    BatchJob job;
    job.overwrite = true;
    job.ownTags = {shown};
    run(job);
    ASSERT_TRUE(recorder.problems.isEmpty()) << bars(recorder.problems.join("")).toStdString();
    ASSERT_EQ(recorder.notes.size(), 2);
    EXPECT_EQ(recorder.notes[0], QStringList({App::ltError() + ": " + App::ltErrorTooLongJpeg(), "1 of 1: shown.jpg"}));
    EXPECT_EQ(testsupport::contentOf(file), before);

    // A structure that fits is written whole.
    recorder = {};
    app().theFiles = {file};
    job.ownTags = {{shown.name, "=", "[" + cities.mid(0, 20).join(',') + "]"}};
    run(job);
    ASSERT_FALSE(recorder.notes.isEmpty());
    EXPECT_EQ(recorder.notes[0].value(0), App::ltProcessed());
    EXPECT_EQ(testsupport::readTag(file, "XMP:LocationShownCity").count(", ") + 1, 20);
}
