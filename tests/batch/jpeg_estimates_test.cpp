// The size estimates of the JPEG checks against what the real ExifTool writes: the XML signs,
// the place of each tag the form writes, and the quick per-file bound.
#include "app/tag_names.h"
#include "batch/iptc_text_plan.h"
#include "formats/jpeg_metadata_segments.h"
#include "batch/jpeg_run_trial.h"
#include "batch/tag_args.h"
#include "batch/tag_run.h"
#include "batch/value_limits.h"
#include "platform/format_files.h"
#include "platform/process_runner.h"
#include "test_support.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

QString exiftoolPath() { return QStandardPaths::findExecutable(QStringLiteral("exiftool")); }

// The value of the one property of a packet that holds `element`, as the bytes that stand
// between its tags.
QByteArray elementText(const QByteArray &packet, const QByteArray &element)
{
    // For a packet holding "<a>xy</a>" and element "a", start is 0 and end is 5, so mid(3, 2)
    // gives "xy"; only the first opening tag written exactly as "<element>" is found, and a
    // missing tag gives an empty array.
    const QByteArray open = '<' + element + '>', close = "</" + element + '>';
    const qsizetype start = packet.indexOf(open);
    const qsizetype end = packet.indexOf(close, start);
    return start < 0 || end < 0 ? QByteArray() : packet.mid(start + open.size(), end - start - open.size());
}

} // namespace

// Each value is written to XMP-dc:Source on a fresh JPEG, and the raw packet ExifTool then prints
// is measured, so xmlBytes must match ExifTool's escaping byte for byte.
TEST(JpegEstimates, XmlSignsCountAsExifToolWritesThem)
{
    testsupport::TempDir dir;
    const struct {
        const char *name;
        QString value;
    } cases[] = {
        {"apostrophes", QString(100, QLatin1Char('\''))}, {"double quotes", QString(100, QLatin1Char('"'))},
        {"ampersands", QString(100, QLatin1Char('&'))},   {"less-than signs", QString(100, QLatin1Char('<'))},
        {"greater-than signs", QString(100, QLatin1Char('>'))},
        {"mixed with letters of every width", QString::fromUtf8("a'b\"c&d<e>f ü 字 😀")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case reuses one name, so the previous case's file is removed and its Source value
        // cannot carry over.
        const QString file = dir.file(QStringLiteral("signs.jpg"));
        QFile::remove(file);
        ASSERT_TRUE(testsupport::makeJpeg(file));
        testsupport::exiftool({"-overwrite_original", "-XMP-dc:Source=" + c.value, "--", file});
        // With -b and -XMP, ExifTool prints the XMP packet as raw bytes, so the length measured is
        // the length stored in the file.
        const ProcessResult packet = runProgram(exiftoolPath(), {"-b", "-XMP", "--", file});
        const QByteArray written = elementText(packet.output.toUtf8(), "dc:source");
        ASSERT_FALSE(written.isEmpty());
        EXPECT_EQ(xmlBytes(c.value), written.size()) << written.left(80).toStdString();
    }
}

// Every string field the form writes, plus one focal length and one aperture, is turned into
// arguments and written with ExifTool. Then each tag name must appear under the -G1 group that
// formTagPlace names for it.
TEST(JpegEstimates, EveryTagTheFormWritesLandsWhereItsPlaceSays)
{
    testsupport::TempDir dir;
    BatchJob job;
    for (QString BatchJob::*field : {&BatchJob::caption, &BatchJob::artist, &BatchJob::copyright, &BatchJob::cameraMake,
                                     &BatchJob::cameraModel, &BatchJob::extraInfo, &BatchJob::lensMake,
                                     &BatchJob::lensModel, &BatchJob::keywords, &BatchJob::docname, &BatchJob::comment})
        job.*field = QStringLiteral("text");
    job.focalMin = QStringLiteral("18");
    job.apertureMin = QStringLiteral("3.5");
    BatchState s;
    addCaptionArgs(job, s);
    addCameraKeywordArgs(job, s);

    const QString file = dir.file(QStringLiteral("form.jpg"));
    ASSERT_TRUE(testsupport::makeJpeg(file));
    // The "wcg" write mode lets ExifTool create missing tags and groups, so every argument can
    // land even on a bare JPEG.
    testsupport::exiftool(QStringList{"-m", "-overwrite_original", "-wm", "wcg"} + s.args + QStringList{"--", file});
    const QJsonObject listing = QJsonDocument::fromJson(
        testsupport::exiftool({"-j", "-G1", "-EXIF:all", "-XMP:all", "-IPTC:all", "--", file}).toUtf8())[0].toObject();
    QStringList written;
    // -G1 keys such as "IFD0:Artist" are lowercased, so the lookup below does not depend on case.
    for (const QString &key : listing.keys())
        written << key.toLower();

    // The count pins the argument list, so a tag the form gains or drops cannot slip past the loop
    // unchecked.
    ASSERT_EQ(s.args.size(), 28);
    for (const QString &argument : std::as_const(s.args)) {
        // For an argument such as "-Artist=text", '=' is at index 7 and mid(1, 6) gives "Artist".
        const QString name = argument.mid(1, argument.indexOf(QLatin1Char('=')) - 1);
        SCOPED_TRACE(name.toStdString());
        const TagPlace place = formTagPlace(name);
        QString group;
        // Each store is mapped to the group name ExifTool prints with -G1; any EXIF store falls to
        // the default and picks IFD0 or ExifIFD by its directory.
        switch (place.store) {
        case TagStore::None: break;
        case TagStore::Xmp: group = "XMP-" + place.xmpNamespace.toString(); break;
        case TagStore::XmpAbout: group = "XMP-rdf"; break;
        case TagStore::Iptc: group = "IPTC"; break;
        default: group = place.directory == ExifDirectory::Ifd0 ? "IFD0" : "ExifIFD"; break;
        }
        // TagStore::None leaves the group empty, so a form tag with no place fails here.
        ASSERT_FALSE(group.isEmpty());
        EXPECT_TRUE(written.contains((group + ':' + name).toLower())) << group.toStdString();
    }
}

// A run's tag values judged by the quick bound, then written by the real ExifTool: where the
// bound says they surely fit, every block stays in one segment; in the usual case it says so.
TEST(JpegEstimates, TheQuickBoundSaysSureOnlyWhereTheWriteKeepsEveryBlockWhole)
{
    testsupport::TempDir dir;
    const QString bare = dir.file(QStringLiteral("bare.jpg")), fullExif = dir.file(QStringLiteral("exif.jpg"));
    ASSERT_TRUE(testsupport::makeJpeg(bare));
    ASSERT_TRUE(testsupport::makeJpeg(fullExif));
    // A 60,000-byte description leaves the EXIF segment little room below the 65,535-byte limit of
    // a JPEG segment length.
    testsupport::exiftool({"-overwrite_original", "-EXIF:ImageDescription=" + QString(60000, QLatin1Char('x')), "--",
                           fullExif});
    const QString camera = testsupport::samplesDir().isEmpty() ? QString() : testsupport::samplesDir() + "/Canon.jpg";

    BatchJob captionJob;
    // "Kühe am Deich, " is 15 letters and 16 UTF-8 bytes; fourteen copies minus the trimmed
    // trailing space give 209 letters and 223 bytes.
    captionJob.caption = QString::fromUtf8("Kühe am Deich, ").repeated(14).trimmed();
    BatchState caption;
    addCaptionArgs(captionJob, caption);
    const QStringList artist8k{"-EXIF:Artist=" + QString(8000, QLatin1Char('y'))};
    const QStringList source20k{"-XMP-dc:Source=" + QString(20000, QLatin1Char('s'))};
    const QStringList iptc30k{"-IPTC:Caption-Abstract=" + QString(30000, QLatin1Char('c'))};

    const struct {
        QString file;
        QStringList tags;
        int sure;  // 1: the bound must settle it, 0: it must not, -1: either
    } cases[] = {
        {bare, caption.args, 1},   {bare, artist8k, 1},      {bare, source20k, 1},      {bare, iptc30k, 1},
        {fullExif, caption.args, 1}, {fullExif, artist8k, 0}, {fullExif, source20k, -1}, {fullExif, iptc30k, -1},
        {camera, caption.args, 1}, {camera, artist8k, -1},   {camera, iptc30k, -1},
    };
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(index++);
        // The camera cases are skipped when no samples directory is configured.
        if (c.file.isEmpty())
            continue;  // no sample files
        // The bound is judged against the segments of the untouched original, since the copy is
        // about to be rewritten.
        const std::optional<JpegSegments> now = readJpegSegments(c.file);
        ASSERT_TRUE(now);
        BatchJob job;
        job.overwrite = true;
        BatchState s;
        s.args = c.tags;
        const QString copy = dir.file(QStringLiteral("copy.jpg"));
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(c.file, copy));
        const QStringList run = tagRunArguments(job, s, copy);
        const bool sure = quickBoundKeepsBlocksWhole(*now, run);
        if (c.sure >= 0) {
            EXPECT_EQ(sure, c.sure == 1);
        }
        // Only cases the bound calls sure are written, so the test checks that "sure" is never
        // wrong, while the fixed expectations above check that it is not too timid.
        if (!sure)
            continue;
        EXPECT_EQ(runProgram(exiftoolPath(), run).exitCode, 0);
        const std::optional<JpegSegments> after = readJpegSegments(copy);
        ASSERT_TRUE(after);
        // The last flag tells the check whether the run writes any XMP bytes at all.
        EXPECT_TRUE(segmentCountsKeepBlocksWhole(*now, *after, jpegBlockBytes(run).xmp > 0));
    }
}

// A file whose IPTC is Latin-1 gets a keyword beyond Latin-1: a run converts its IPTC to UTF-8,
// then its tag run writes. Where the quick bound proves both fit, no copy is made; a file
// near a limit is tried on copies. Either way the verdict is what the real runs do.
TEST(JpegEstimates, TheQuickBoundSettlesAConversionOnlyWhereTheConvertedFileSurelyFits)
{
    testsupport::TempDir dir;
    // TMPDIR points at the test directory for the whole test, so temporary files from the runs
    // that honour it stay inside it.
    testsupport::EnvironmentScope temp("TMPDIR", QFile::encodeName(dir.path()));
    const struct {
        const char *name;
        QString caption;  // stored in Latin-1
        bool copies;
    } cases[] = {
        {"a few words", QString::fromUtf8("Köln am Rhein, Dom und Brücke"), false},
        {"10,000 letters: 20 kB in UTF-8", QString(10000, QChar(0xe9)), false},
        {"20,000 letters: beyond one dataset in UTF-8", QString(20000, QChar(0xe9)), true},
        // Stored as 0x80, and three bytes in UTF-8: 36 kB.
        {"12,000 euro signs", QString(12000, QChar(0x20ac)), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.file(QStringLiteral("latin.jpg"));
        QFile::remove(file);
        ASSERT_TRUE(testsupport::makeJpeg(file));
        testsupport::exiftool({"-m", "-overwrite_original", "-IPTC:Caption-Abstract=" + c.caption, "--", file});
        // No CodedCharacterSet means the IPTC is not marked as UTF-8, so the conversion run has
        // work to do in every case.
        ASSERT_EQ(testsupport::readTag(file, "IPTC:CodedCharacterSet"), "");

        // The runs the batch makes for the file.
        BatchJob job;
        job.overwrite = true;
        BatchState s;
        s.args = {QString::fromUtf8("-keywords=Москва"), QString::fromUtf8("-subject=Москва")};
        const auto runsFor = [&](const QString &path) {
            // The conversion run comes first and the tag run second, and the judge and the direct
            // writes below both use this same order.
            QStringList conversion = tagRunOptions(job, s) + convertToUtf8IptcArguments();
            conversion << "-api" << "NoMultiExif=1";
            return QList<QStringList>{withPath(conversion, path), tagRunArguments(job, s, path)};
        };
        int copies = 0;
        // The callback runs each trial the judge asks for, so counting its calls shows whether the
        // quick bound settled the file without copies.
        const JpegRunsVerdict verdict
            = judgeJpegRuns(file, metadataPlacesAt(file), runsFor(file), [&](const QStringList &arguments) {
                  ++copies;
                  return runProgram(exiftoolPath(), arguments);
              });
        EXPECT_EQ(copies > 0, c.copies) << copies;

        const QString written = dir.file(QStringLiteral("written.jpg"));
        QFile::remove(written);
        ASSERT_TRUE(QFile::copy(file, written));
        // Once a run fails, the && skips the later runs, and the file then counts as not fitting.
        bool ran = true;
        for (const QStringList &run : runsFor(written))
            ran = ran && runProgram(exiftoolPath(), run).exitCode == 0;
        const std::optional<JpegSegments> before = readJpegSegments(file), after = readJpegSegments(written);
        ASSERT_TRUE(before && after);
        // The expected verdict comes from real writes: both runs must succeed, and every block
        // must stay in one segment.
        const bool whole = ran && segmentCountsKeepBlocksWhole(*before, *after, true);
        EXPECT_EQ(verdict.kind, whole ? JpegRunsVerdict::Kind::Fits : JpegRunsVerdict::Kind::TooLarge);
        // The caption must read back unchanged after being converted from Latin-1 to UTF-8.
        EXPECT_TRUE(testsupport::readTag(written, "IPTC:Caption-Abstract") == c.caption);
    }
}
