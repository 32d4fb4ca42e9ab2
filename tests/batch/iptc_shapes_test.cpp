// IPTC in the shapes other programs leave: read here only where this reader follows the shape
// whole, otherwise by ExifTool, and in either case judged as ExifTool reads it; batches over
// such files write every block in one encoding, or leave the file as it was and say why.
#include "batch_fixture.h"
#include "iptc_bytes.h"

#include "batch/iptc_text_plan.h"
#include "formats/jpeg_metadata_segments.h"
#include "platform/exiftool_session.h"
#include "platform/format_files.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>

using namespace iptcbytes;

namespace {

const QByteArray kKoeln = city("K\xf6ln");  // Latin-1, ExifTool's default
const QByteArray kKrakow = city("Krak\xc3\xb3w");  // UTF-8
const QByteArray kUtf8Mark = designation("\x1b%G");
const QString kRussian = QStringLiteral("Москва");
// Keywords whose length says 16 bytes where the block holds 3 more.
const QByteArray kCutKeywords("\x1c\x02\x19\x00\x10Str", 8);

// Every IPTC block ExifTool reads in the file.
QList<QByteArray> exiftoolsBlocks(const QString &path)
{
    ProcessResult read;
    read.exitCode = 0;
    read.output = testsupport::exiftool(iptcBlockReadArguments({}, path));
    return iptcBlocksFromRead(read).value_or(QList<QByteArray>{"unread"});
}

// A TIFF of one pixel whose first directory holds the given IPTC block (in its IPTC tag) and
// Photoshop resources (in its Photoshop tag), each left out when empty.
QByteArray tiffWith(const QByteArray &iptc, const QByteArray &photoshop)
{
    struct Entry {
        quint16 tag, type;
        QByteArray data;  // for SHORT entries: the value; for UNDEFINED: the bytes
    };
    QList<Entry> entries{{256, 3, bigEndian(1, 2)}, {257, 3, bigEndian(1, 2)}, {258, 3, bigEndian(8, 2)},
                         {259, 3, bigEndian(1, 2)}, {262, 3, bigEndian(1, 2)}, {273, 4, {}},
                         {277, 3, bigEndian(1, 2)}, {278, 3, bigEndian(1, 2)}, {279, 4, bigEndian(1, 4)}};
    if (!iptc.isEmpty())
        entries << Entry{0x83bb, 7, iptc};
    if (!photoshop.isEmpty())
        entries << Entry{0x8649, 7, photoshop};
    const quint32 dataAt = 8 + 2 + 12 * quint32(entries.size()) + 4;
    QByteArray directory = bigEndian(quint32(entries.size()), 2), data;
    qsizetype stripOffsetAt = 0;
    for (const Entry &e : entries) {
        const quint32 count = e.type == 7 ? quint32(e.data.size()) : 1;
        directory += bigEndian(e.tag, 2) + bigEndian(e.type, 2) + bigEndian(count, 4);
        if (e.tag == 273)
            stripOffsetAt = directory.size();
        if (e.data.size() > 4) {
            directory += bigEndian(dataAt + quint32(data.size()), 4);
            data += e.data + QByteArray(e.data.size() % 2, '\0');
        } else {
            directory += e.data.leftJustified(4, '\0');
        }
    }
    directory.replace(stripOffsetAt, 4, bigEndian(dataAt + quint32(data.size()), 4));
    return QByteArray("MM\0\x2a", 4) + bigEndian(8, 4) + directory + bigEndian(0, 4) + data + QByteArray(1, '\0');
}

// The same bytes with each group of four reversed, as a program that swapped them stored them.
QByteArray byteSwapped(QByteArray block)
{
    block += QByteArray((4 - block.size() % 4) % 4, '\0');
    for (qsizetype i = 0; i < block.size(); i += 4)
        std::reverse(block.begin() + i, block.begin() + i + 4);
    return block;
}

} // namespace

TEST_F(BatchTest, TheOwnIptcReadAnswersOnlyForShapesItFollowsWhole)
{
    const QByteArray iptc = iptcResource(kKoeln);
    const QByteArray other = resource(0x03ed, "abcd");
    struct Case {
        const char *name;
        QList<QByteArray> segments;
        QByteArray stray = {};
        bool followed = true;  // else the file's IPTC is for ExifTool to read
        bool measured = true;  // its segments are counted
    } cases[] = {
        {"plain", {photoshopSegment(other + iptc)}},
        {"no IPTC", {photoshopSegment(other)}},
        {"IPTC padded with zero bytes", {photoshopSegment(iptcResource(kKoeln + QByteArray(3, '\0')))}},
        // ExifTool walks past the rare signatures as past "8BIM".
        {"MeSa before", {photoshopSegment(resource(0x03ed, "abcd", "MeSa") + iptc)}},
        {"PHUT, AgHg and DCSR before",
         {photoshopSegment(resource(1, "ab", "PHUT") + resource(2, "cde", "AgHg") + resource(3, "", "DCSR") + iptc)}},
        // Segments that follow each other are one directory.
        {"resources over two segments", {photoshopSegment(other), photoshopSegment(iptc)}},
        {"1,000 stray bytes", {photoshopSegment(iptc)}, QByteArray(1000, '\0')},
        // EXIF holds no IPTC without an entry of the IPTC or the Photoshop tag.
        {"EXIF without IPTC",
         {exifSegment({{0x010f, "Maker"}, {0x9286, QByteArray("ASCII\0\0\0comment", 15)}}), photoshopSegment(iptc)}},
        // A damaged block: ExifTool reads it as far as it is whole.
        {"a dataset cut short by its block", {photoshopSegment(iptcResource(kKoeln + kCutKeywords))}},
        {"an extended length cut short",
         {photoshopSegment(iptcResource(kKoeln + QByteArray("\x1c\x02\x19\x80\x04\x00", 6)))}},
        // Shapes not followed here.
        {"100,001 stray bytes", {photoshopSegment(iptc)}, QByteArray(100001, '\0'), false, false},
        {"pad bytes between segments", {photoshopSegment(other + QByteArray(2, '\0')), photoshopSegment(iptc)}, {},
         false},
        {"two IPTC resources", {photoshopSegment(iptc + iptcResource(kUtf8Mark + city("Krak\xc3\xb3w")))}, {}, false},
        {"byte-swapped", {photoshopSegment(iptcResource(byteSwapped(kKoeln)))}, {}, false},
        {"two directories", {photoshopSegment(other), segment(0xfe, "hi"), photoshopSegment(iptc)}, {}, false},
        {"unknown signature", {photoshopSegment(resource(1, "ab", "ABCD") + iptc)}, {}, false},
        // Copies of IPTC that ExifTool reads beside the current Photoshop segment.
        {"old Photoshop segment", {photoshopSegment(iptc), oldPhotoshopSegment(iptcResource(city("Wien")))}, {}, false},
        {"IPTC in EXIF", {exifSegment({{0x83bb, city("Wien")}}), photoshopSegment(iptc)}, {}, false},
        {"Photoshop data in little-endian EXIF", {exifSegment({{0x8649, iptcResource(city("Wien"))}}, true)}, {},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(QStringLiteral("shape.jpg"));
        ASSERT_TRUE(makeJpegWith(path, c.segments, c.stray));
        const QList<QByteArray> read = exiftoolsBlocks(path);
        const std::optional<QByteArray> own = readJpegIptc(path);
        if (c.followed) {
            ASSERT_TRUE(own);
            EXPECT_EQ(own->isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{*own}, read);
        } else {
            EXPECT_FALSE(own);
        }
        EXPECT_EQ(readJpegSegments(path).has_value(), c.measured);
    }

    // A file cut off before its picture data was not seen whole.
    const QString path = dir.file(QStringLiteral("cut.jpg"));
    ASSERT_TRUE(makeJpegWith(path, {photoshopSegment(iptc)}));
    QByteArray bytes = testsupport::contentOf(path);
    ASSERT_TRUE(testsupport::writeFile(path, bytes.left(bytes.indexOf("\xff\xda"))));
    EXPECT_FALSE(readJpegIptc(path));
    EXPECT_FALSE(readJpegSegments(path));
}

class IptcShapeBatchTest : public BatchTest {
protected:
    // A keyword beyond Latin-1 added to each file.
    void addRussianKeyword(const QStringList &paths)
    {
        recorder = {};
        app().theFiles = paths;
        BatchJob job;
        job.overwrite = true;
        job.keywordsAppend = true;
        job.keywords = kRussian;
        run(job);
    }
    QString headline(int file) const { return recorder.notes.value(file).value(0); }
    // City, by-line and keywords as ExifTool reads them in each IPTC copy, by its own defaults.
    QString iptcText(const QString &path)
    {
        return testsupport::exiftool({"-G1", "-a", "-s", "-IPTC:City", "-IPTC:By-line", "-IPTC:Keywords",
                                      "-IPTC:CodedCharacterSet", "--", path});
    }
    // JPEGs made with the given segments, one for each case, named after it.
    template <typename Case>
    QStringList jpegsFor(const Case &cases)
    {
        QStringList paths;
        for (const auto &c : cases) {
            paths << dir.file(QStringLiteral("%1 '%2'.jpg").arg(paths.size()).arg(c.name));
            EXPECT_TRUE(makeJpegWith(paths.last(), c.segments));
        }
        return paths;
    }
    static QString refusal(const QString &why) { return App::ltError() + QStringLiteral(": ") + why; }
};

TEST_F(IptcShapeBatchTest, EachShapeIsWrittenInOneEncodingOrLeftAsItWas)
{
    const QByteArray iptc = iptcResource(kKoeln);
    const QString written = "[IPTC]          City                            : Köln\n"
                            "[IPTC]          Keywords                        : Москва\n"
                            "[IPTC]          CodedCharacterSet               : UTF8";
    const QString copies = refusal(App::ltErrorIptcCopiesToConvert());
    struct Case {
        const char *name;
        QByteArray file;             // a JPEG's segments, or a whole TIFF
        QString headline;            // empty: left as it was, with no such notification
        QString after = {};          // what ExifTool reads when written
    } cases[] = {
        {"MeSa before", photoshopSegment(resource(0x03ed, "abcd", "MeSa") + iptc), App::ltProcessed(), written},
        {"byte-swapped", photoshopSegment(iptcResource(byteSwapped(kKoeln))), App::ltProcessed(), written},
        // Its first copy would need converting: converting copies each into the other.
        {"two IPTC resources", photoshopSegment(iptc + iptcResource(kUtf8Mark + city("Krak\xc3\xb3w"))), copies},
        // ExifTool itself refuses to write the file.
        {"pad bytes between segments",
         photoshopSegment(resource(0x03ed, "abcd") + QByteArray(2, '\0')) + photoshopSegment(iptc), {}},
        // The Photoshop copy in Latin-1 beside the standard one in ASCII: both are rewritten.
        {"TIFF with two copies", tiffWith(city("Koln"), iptc), copies},
        // ExifTool keeps the old segment and reads its values as a copy, which a conversion
        // would write into the current one.
        {"old Photoshop segment", photoshopSegment(iptc) + oldPhotoshopSegment(iptcResource(dataset(2, 25, "old"))),
         copies},
    };
    QStringList paths;
    for (const Case &c : cases) {
        const bool tiff = c.file.startsWith("MM");
        const QString path = dir.file(QStringLiteral("%1 $(x) '%2'.%3").arg(paths.size()).arg(c.name, tiff ? "tif" : "jpg"));
        ASSERT_TRUE(tiff ? testsupport::writeFile(path, c.file) : makeJpegWith(path, {c.file}));
        paths << path;
    }
    QList<QByteArray> before;
    for (const QString &path : paths)
        before << testsupport::contentOf(path);
    addRussianKeyword(paths);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        if (cases[i].after.isEmpty()) {
            EXPECT_EQ(testsupport::contentOf(paths[i]), before[i]);
            EXPECT_NE(headline(int(i)), App::ltProcessed());
        } else {
            EXPECT_EQ(iptcText(paths[i]), cases[i].after);
        }
        if (!cases[i].headline.isEmpty()) {
            EXPECT_EQ(headline(int(i)), cases[i].headline);
        }
    }
}

TEST_F(IptcShapeBatchTest, IptcInExifIsACopyOfItsOwn)
{
    // ExifTool rewrites the IPTC of an EXIF entry as a copy whenever it writes that IFD, as the
    // artist's EXIF tag makes it do. Each copy takes the text in its own encoding, or none.
    const QString copies = refusal(App::ltErrorIptcCopies());
    struct Case {
        const char *name;
        QList<QByteArray> segments;
        QString headline;
        QString after = {};  // as ExifTool reads the file when written
    } cases[] = {
        // Unmarked UTF-8 in the Photoshop segment, Latin-1 in EXIF: one needs UTF-8 declared,
        // the other must not have it.
        {"IPTC tag", {exifSegment({{0x83bb, kKoeln}}), photoshopSegment(iptcResource(kKrakow))}, copies},
        {"Photoshop tag, little-endian",
         {exifSegment({{0x8649, iptcResource(kKoeln)}}, true), photoshopSegment(iptcResource(kKrakow))}, copies},
        // Both in Latin-1: each takes the Latin-1 text.
        {"both Latin-1", {exifSegment({{0x83bb, kKoeln}}), photoshopSegment(iptcResource(city("M\xfcnchen")))},
         App::ltProcessed(),
         "[IPTC2]         City                            : Köln\n"
         "[IPTC]          City                            : München\n"
         "[IPTC2]         By-line                         : Jörg Müller\n"
         "[IPTC]          By-line                         : Jörg Müller"},
    };
    const QStringList paths = jpegsFor(cases);
    QList<QByteArray> before;
    for (const QString &path : paths)
        before << testsupport::contentOf(path);
    app().theFiles = paths;
    BatchJob job;
    job.overwrite = true;
    job.artist = QStringLiteral("Jörg Müller");
    run(job);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(headline(int(i)), cases[i].headline);
        if (cases[i].after.isEmpty())
            EXPECT_EQ(testsupport::contentOf(paths[i]), before[i]);
        else
            EXPECT_EQ(iptcText(paths[i]), cases[i].after);
    }
}

TEST_F(IptcShapeBatchTest, ABlockWithADatasetCutShortIsNotWrittenInto)
{
    // ExifTool reads the city only, and would make whatever it writes after the cut keywords
    // part of them: a conversion as well, and ASCII text too, in a JPEG as in a TIFF.
    const QString jpeg = dir.file(QStringLiteral("cut short.jpg")), tiff = dir.file(QStringLiteral("cut short.tif"));
    ASSERT_TRUE(makeJpegWith(jpeg, {photoshopSegment(iptcResource(kKoeln + kCutKeywords))}));
    ASSERT_TRUE(testsupport::writeFile(tiff, tiffWith(kKoeln + kCutKeywords, {})));
    const QByteArray jpegBefore = testsupport::contentOf(jpeg), tiffBefore = testsupport::contentOf(tiff);
    for (const QString &artist : {QStringLiteral("John Smith"), QStringLiteral("Jörg Müller"), kRussian}) {
        SCOPED_TRACE(artist.toStdString());
        recorder = {};
        app().theFiles = {jpeg, tiff};
        BatchJob job;
        job.overwrite = true;
        job.artist = artist;
        run(job);
        EXPECT_EQ(headline(0), refusal(App::ltErrorIptcDamaged()));
        EXPECT_EQ(headline(1), refusal(App::ltErrorIptcDamaged()));
        EXPECT_EQ(testsupport::contentOf(jpeg), jpegBefore);
        EXPECT_EQ(testsupport::contentOf(tiff), tiffBefore);
    }
}

TEST_F(IptcShapeBatchTest, AnUndeclaredBlockOfUtf8AndLatin1KeepsEachValueReadingAsItDid)
{
    // As two programs that declare nothing leave it: the city in UTF-8, the by-line in Latin-1.
    const QByteArray mixed = kKrakow + dataset(2, 80, "J\xf6rg M\xfcller");
    struct Case {
        const char *name;
        QList<QByteArray> segments;
    } cases[] = {
        {"mixed", {photoshopSegment(iptcResource(mixed))}},
        {"mixed, for Latin-1 text", {photoshopSegment(iptcResource(mixed))}},
        // Keywords of both kinds: ExifTool converts a tag's values all alike.
        {"one tag of both kinds",
         {photoshopSegment(iptcResource(dataset(2, 25, "Krak\xc3\xb3w") + dataset(2, 25, "Stra\xdf" "e")))}},
    };
    const QStringList paths = jpegsFor(cases);
    const QByteArray bothKinds = testsupport::contentOf(paths[2]);

    // Text beyond Latin-1: each tag converted by its own bytes.
    app().theFiles = {paths[0], paths[2]};
    BatchJob job;
    job.overwrite = true;
    job.keywordsAppend = true;
    job.keywords = QStringLiteral("Łódź");
    run(job);
    EXPECT_EQ(headline(0), App::ltProcessed());
    EXPECT_EQ(iptcText(paths[0]), "[IPTC]          City                            : Kraków\n"
                                  "[IPTC]          By-line                         : Jörg Müller\n"
                                  "[IPTC]          Keywords                        : Łódź\n"
                                  "[IPTC]          CodedCharacterSet               : UTF8");
    EXPECT_EQ(headline(1), refusal(App::ltErrorIptcMixedTag()));
    EXPECT_EQ(testsupport::contentOf(paths[2]), bothKinds);

    // Latin-1 text as well: in Latin-1 it would join the UTF-8 values.
    recorder = {};
    app().theFiles = {paths[1]};
    job = {};
    job.overwrite = true;
    job.artist = QStringLiteral("Zoë");
    run(job);
    EXPECT_EQ(headline(0), App::ltProcessed());
    EXPECT_EQ(iptcText(paths[1]), "[IPTC]          City                            : Kraków\n"
                                  "[IPTC]          By-line                         : Zoë\n"
                                  "[IPTC]          CodedCharacterSet               : UTF8");
}
