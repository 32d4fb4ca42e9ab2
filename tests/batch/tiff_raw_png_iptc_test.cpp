// TIFF, raw and PNG files whose IPTC stands where ExifTool writes it, or that hold none, are read
// from their own bytes and cost what a camera JPEG costs; one block written twice takes new
// text in every copy; and copies where the reader does not follow them are never written
// garbled.
#include "batch_fixture.h"
#include "exiftool_proxy.h"
#include "iptc_bytes.h"

#include <QFile>
#include <QImage>
#include <unistd.h>

using namespace iptcbytes;

namespace {

const QByteArray kKoeln = city("K\xf6ln");  // Latin-1, ExifTool's default
const QString kPolish = QStringLiteral("Łódź nocą");

// Stands in for ExifTool in a kept-open session: passes every command on to the real ExifTool,
// and writes a line for each to the file `count`.
QString writeCountingProxy(const QString &folder, const QString &count)
{
    QByteArray answer = R"(
sub answer {
    open(my $log, '>>', '@COUNT@') or die;
    print $log "command\n";
    close $log;
    return ();
}
)";
    answer.replace("@COUNT@", perlQuoted(count));
    return writeExifToolProxy(folder + QStringLiteral("/exiftool-proxy"), answer);
}

// A copy of a camera sample that the test may write to; empty when the samples are missing.
QString sampleCopy(const testsupport::TempDir &dir, const QString &sample, const QString &name)
{
    const QString samples = testsupport::samplesDir();
    if (samples.isEmpty() || !QFile::copy(samples + QLatin1Char('/') + sample, dir.file(name)))
        return {};
    QFile::setPermissions(dir.file(name), QFile::ReadOwner | QFile::WriteOwner);
    return dir.file(name);
}

void exiftoolWrites(const QStringList &arguments, const QString &path)
{
    testsupport::exiftool(QStringList{"-m", "-q", "-q", "-overwrite_original"} + arguments + QStringList{"--", path});
}

} // namespace

class FollowedShapeTest : public BatchTest {
protected:
    // A caption and a keyword in a batch of the one file.
    QString runOn(const QString &path, const QString &text)
    {
        recorder = {};
        app().theFiles = {path};
        BatchJob job;
        job.overwrite = true;
        job.caption = text;
        job.artist = QStringLiteral("Anna");
        job.keywords = text;
        job.keywordsAppend = true;
        run(job);
        return recorder.notes.value(0).value(0);
    }
    // Each IPTC copy's caption, city and declared set, as ExifTool reads them.
    QString iptcText(const QString &path)
    {
        return testsupport::exiftool(
            {"-G1", "-a", "-s", "-IPTC:Caption-Abstract", "-IPTC:City", "-IPTC:CodedCharacterSet", "--", path});
    }
};

namespace {
struct CostCase {
    const char *name;
    QString path;
};
} // namespace

// Files of each shape, made afresh in their own folder.
QList<CostCase> costCases(const testsupport::TempDir &dir)
{
    QList<CostCase> cases{{"camera JPEG", sampleCopy(dir, "Canon.jpg", "camera $(x).jpg")}};
    // IPTC that ExifTool wrote: as LONGs, in either byte order.
    cases << CostCase{"big-endian TIFF", sampleCopy(dir, "ExifTool.tif", "big 'endian'.tif")};
    cases << CostCase{"little-endian TIFF", dir.file("little endian.tif")};
    EXPECT_TRUE(testsupport::writeFile(cases.last().path, tiffBytes(true, {}, {}, {}, true)));
    exiftoolWrites({"-IPTC:City=Koln"}, cases.last().path);
    // One block written twice, in either byte order.
    cases << CostCase{"little-endian TIFF, one block in both tags", dir.file("both tags.tif")};
    EXPECT_TRUE(testsupport::writeFile(cases.last().path,
                                       tiffBytes(true, {iptcLongs(city("Rome")), photoshopTag(city("Rome"))}, {}, {}, true)));
    cases << CostCase{"big-endian TIFF, one block in both tags", dir.file("both tags, big-endian.tif")};
    EXPECT_TRUE(testsupport::writeFile(cases.last().path,
                                       tiffBytes(false, {iptcTag(city("Rome")), photoshopTag(city("Rome"))}, {}, {}, true)));
    // Raw files and PNGs without IPTC; PNGs with EXIF and with IPTC of ExifTool's.
    cases << CostCase{"CR2", sampleCopy(dir, "CanonRaw.cr2", "raw.cr2")} << CostCase{"DNG", sampleCopy(dir, "DNG.dng", "raw.dng")};
    cases << CostCase{"PNG", dir.file("picture.png")} << CostCase{"PNG with EXIF", dir.file("picture with EXIF.png")};
    EXPECT_TRUE(QImage(4, 3, QImage::Format_RGB32).save(cases[cases.size() - 2].path));
    EXPECT_TRUE(QImage(4, 3, QImage::Format_RGB32).save(cases.last().path));
    exiftoolWrites({"-EXIF:Artist=Anna"}, cases.last().path);
    cases << CostCase{"PNG with IPTC", dir.file("picture with IPTC.png")};
    EXPECT_TRUE(QImage(4, 3, QImage::Format_RGB32).save(cases.last().path));
    exiftoolWrites({"-IPTC:City=Koln"}, cases.last().path);
    return cases;
}

TEST_F(FollowedShapeTest, FilesWhoseIptcStandsWhereExifToolWritesItCostWhatACameraJpegCosts)
{
    if (testsupport::samplesDir().isEmpty())
        GTEST_SKIP() << "no camera samples";
    const QString count = dir.file("commands");
    app().pathToExiftool = writeCountingProxy(dir.file({}), count);
    ASSERT_FALSE(app().pathToExiftool.isEmpty());
    for (const QString &text : {QStringLiteral("Sunset"), kPolish}) {
        const testsupport::TempDir folder;
        QList<qsizetype> commands;
        for (const CostCase &c : costCases(folder)) {
            SCOPED_TRACE(std::string(c.name) + ", " + text.toStdString());
            ASSERT_FALSE(c.path.isEmpty());
            QFile::remove(count);
            EXPECT_EQ(runOn(c.path, text), App::ltProcessed());
            commands << testsupport::contentOf(count).count('\n');
            EXPECT_EQ(commands.last(), commands.first());
        }
    }
}

TEST_F(FollowedShapeTest, OneBlockWrittenTwiceTakesTextBeyondLatin1InEveryCopy)
{
    struct Case {
        const char *name;
        QString path;
    };
    QList<Case> cases;
    for (const bool little : {true, false}) {
        cases << Case{little ? "TIFF" : "big-endian TIFF", dir.file(little ? "two copies.tif" : "two copies, big.tif")};
        ASSERT_TRUE(testsupport::writeFile(
            cases.last().path, tiffBytes(little, {iptcLongs(kKoeln), photoshopTag(kKoeln)}, {}, {}, true)));
    }
    // Its second copy stands in its maker notes.
    if (const QString nef = sampleCopy(dir, "Nikon.nef", "Nikon $(x).nef"); !nef.isEmpty()) {
        exiftoolWrites({"-IPTC:City=Köln"}, nef);
        cases << Case{"Nikon raw file", nef};
    }
    // IPTC that ExifTool keeps in a PNG's text chunk.
    cases << Case{"PNG", dir.file("with IPTC.png")};
    ASSERT_TRUE(QImage(4, 3, QImage::Format_RGB32).save(cases.last().path));
    exiftoolWrites({"-IPTC:City=Köln"}, cases.last().path);

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runOn(c.path, kPolish), App::ltProcessed());
        QString expected;
        for (const QString group : {"IPTC", "IPTC2"}) {
            if (group == QLatin1String("IPTC2") && c.path.endsWith(QLatin1String(".png")))
                break;
            expected += QStringLiteral("[%1]%2Caption-Abstract                : %3\n").arg(group, QString(14 - group.size(), ' '), kPolish)
                + QStringLiteral("[%1]%2City                            : Köln\n").arg(group, QString(14 - group.size(), ' '))
                + QStringLiteral("[%1]%2CodedCharacterSet               : UTF8\n").arg(group, QString(14 - group.size(), ' '));
        }
        QStringList lines = iptcText(c.path).split('\n', Qt::SkipEmptyParts);
        // By copy, then by tag.
        std::stable_sort(lines.begin(), lines.end(),
                         [](const QString &a, const QString &b) { return a.section(']', 0, 0) < b.section(']', 0, 0); });
        EXPECT_EQ(lines.join('\n') + '\n', expected);
    }
}

TEST_F(FollowedShapeTest, ACopyInTheInteroperabilityDirectoryIsNeverWrittenGarbled)
{
    const QByteArray marked = designation("\x1b%G") + city("Krak\xc3\xb3w");
    // Plain ExifTool's commands for the text: as they stand where the file declares UTF-8,
    // else with the declaration.
    const QString caption = "-IPTC:Caption-Abstract=" + kPolish, declare = "-IPTC:CodedCharacterSet=UTF8";
    struct Case {
        const char *name;
        QByteArray file;
        QStringList plain;
    } cases[] = {
        {"marked UTF-8 in the first directory, a Latin-1 copy",
         tiffBytes(true, {iptcLongs(marked)}, {{0x9000, 7, "0230"}}, {}, true, {iptcTag(kKoeln)}), {caption}},
        {"the Latin-1 copy alone", tiffBytes(true, {}, {{0x9000, 7, "0230"}}, {}, true, {iptcTag(kKoeln)}),
         {caption, declare}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(QStringLiteral("%1.tif").arg(c.name)), plain = dir.file("plain.tif");
        ASSERT_TRUE(testsupport::writeFile(path, c.file));
        ASSERT_TRUE(testsupport::writeFile(plain, c.file));
        EXPECT_TRUE(runOn(path, kPolish).startsWith(App::ltError() + ": "));
        EXPECT_EQ(testsupport::contentOf(path), c.file);
        // Plain ExifTool leaves a copy that reads wrong: the text cut to Latin-1, or the
        // old text declared UTF-8.
        exiftoolWrites(c.plain, plain);
        const QString after = iptcText(plain);
        EXPECT_TRUE(after.contains(QStringLiteral("?ód? noc?")) || after.contains(QChar::ReplacementCharacter))
            << after.toStdString();
    }
}
