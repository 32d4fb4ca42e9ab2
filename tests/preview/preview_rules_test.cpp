// The preview's decisions over plain values: listing rows, the filter, media types, the
// fit, placement and the raw tool's commands and answers.
#include "preview/anchored_layout.h"
#include "preview/drawer_placement.h"
#include "preview/heif_tool.h"
#include "preview/picture_fit.h"
#include "preview/picture_reader.h"
#include "preview/raw_tool.h"
#include "preview/tag_listing.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

TEST(TagListing, LinesBecomeRowsAndEntries)
{
    struct Case { const char *line, *tag, *value; bool bold, italic; };
    const Case cases[] = {
        {"DateTimeOriginal: 2021:05:01 10:00:00", "DateTimeOriginal", "2021:05:01 10:00:00", false, false},
        {"---- ExifTool ----", "", "---- ExifTool ----", true, true},
        {"FileName: IMG_1.JPG", "FileName", "IMG_1.JPG", true, false},
        {"FILENAME: x", "FILENAME", "x", true, false},
        {"", "", "", false, false},
        {"  Make :  Canon  ", "Make", "Canon", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const TagRow row = tagRowOfLine(QString::fromUtf8(c.line));
        EXPECT_EQ(row.tag, QString::fromUtf8(c.tag));
        EXPECT_EQ(row.value, QString::fromUtf8(c.value));
        EXPECT_EQ(row.valueBold, c.bold);
        EXPECT_EQ(row.valueItalic, c.italic);
    }
    EXPECT_EQ(tagEntry("DateTimeOriginal", "2021:05:01 10:00:00"), "DateTimeOriginal!~!2021:05:01 10:00:00");
    EXPECT_EQ(tagEntry("", ""), "!~!");
}

TEST(TagListing, FilterByTagThenByValueIgnoringCase)
{
    const QStringList entries{"!~!---- File ----", "FileName!~!a.jpg", "CreateDate!~!2020:01:01",
                              "ModifyDate!~!2021:02:02", "Comment!~!one!~!two", "Make!~!Date maker"};
    auto tags = [&](const QString &tag, const QString &content) {
        QStringList out;
        for (const TagRow &r : filterTagEntries(entries, tag, content))
            out << r.tag + "=" + r.value;
        return out;
    };
    EXPECT_EQ(tags("", "").size(), entries.size());
    EXPECT_EQ(tags("dATe", ""), (QStringList{"CreateDate=2020:01:01", "ModifyDate=2021:02:02"}));
    EXPECT_EQ(tags("", "FILE"), (QStringList{"=---- File ----"})) << "a heading stays by its own text";
    EXPECT_EQ(tags("date", "2021"), (QStringList{"ModifyDate=2021:02:02"}));
    EXPECT_EQ(tags("Make ", ""), QStringList{}) << "a trailing blank is sought too";
    EXPECT_EQ(tags("comment", ""), (QStringList{"Comment=one"})) << "the value ends at a second separator";
    EXPECT_TRUE(tags("nothing", "").isEmpty());
}

TEST(TagListing, RowColoursAndMediaTypes)
{
    EXPECT_EQ(tagRowColour(""), QColor(222, 1, 0));
    EXPECT_EQ(tagRowColour("fileNAME"), QColor(0, 0, 255));
    EXPECT_FALSE(tagRowColour("FileNameX").has_value());
    EXPECT_FALSE(tagRowColour("Make").has_value());

    EXPECT_EQ(mimeTypeOfListing({"---- File ----", "MIMEType: video/mp4", "MIMEType: image/jpeg"}), "video/mp4");
    EXPECT_EQ(mimeTypeOfListing({"FileName: a.avi"}), "");
    EXPECT_EQ(mimeTypeOfFileAnswer("/a/b:c.avi: Video/X-MSVideo\n"), "video/x-msvideo");
    EXPECT_EQ(mimeTypeOfFileAnswer("  \n"), "");
    EXPECT_TRUE(isVideoMedia("video/quicktime", ""));
    EXPECT_TRUE(isVideoMedia("", "Video/mp4"));
    EXPECT_FALSE(isVideoMedia("image/jpeg", "image/jpeg"));
}

TEST(PictureFit, ScalesDownToTheViewerAndNeverUp)
{
    struct Case { QSize picture; QSize copy; int viewer; };
    const Case cases[] = {
        {{800, 450}, {400, 216}, 236},
        {{4000, 6000}, {400, 610}, 630},
        {{434, 300}, {399, 270}, 290},
        {{420, 300}, {400, 280}, 300},
        {{100, 50}, {80, 30}, 50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.picture.width());
        const PictureFit fit = fitPicture(c.picture, 420, 310);
        EXPECT_EQ(fit.copy, c.copy);
        EXPECT_EQ(fit.viewerHeight, c.viewer);
        EXPECT_EQ(fit.fieldsTop, c.viewer + 32);
        EXPECT_EQ(fit.listTop, c.viewer + 70);
        EXPECT_EQ(fit.windowHeight, c.viewer + 310);
    }
    EXPECT_EQ(listHeightFor(620, 306), 294);
    EXPECT_EQ(listHeightFor(940, 700), 220);
}

TEST(DrawerPlacement, CascadesBesideTheMainWindowUnlessAPointIsStored)
{
    EXPECT_EQ(previewPosition({0, 0, 0}, 0, 100, 50, 800), QPoint(860, 100));
    EXPECT_EQ(previewPosition({0, 0, 0}, 2, 100, 50, 800), QPoint(900, 140));
    EXPECT_EQ(previewPosition({30, 0, 0}, 2, 100, 50, 800), QPoint(0, 30));
    EXPECT_EQ(previewPosition({}, 0, 0, 0, 0), QPoint(10, 0));
}

TEST(AnchoredLayout, LockedEdgesKeepTheirDistance)
{
    const QSize area(460, 700);
    const QRect list(20, 370, 420, 310), right(233, 336, 201, 22), viewer(20, 20, 420, 300);
    const QSize wider(600, 900);
    EXPECT_EQ(anchoredRect(anchorOf(list, area, LockLeft | LockTop | LockRight | LockBottom), wider),
              QRect(20, 370, 560, 510));
    EXPECT_EQ(anchoredRect(anchorOf(right, area, LockTop | LockRight), wider), QRect(373, 336, 201, 22));
    EXPECT_EQ(anchoredRect(anchorOf(viewer, area, LockLeft | LockTop | LockRight), wider), QRect(20, 20, 560, 300));
    EXPECT_EQ(anchoredRect(anchorOf(right, area, LockLeft | LockTop), wider), right);
}

TEST(RawTool, ModeFolderAndCommands)
{
    struct Case { const char *tool; RawToolMode mode; const char *identify; };
    const Case cases[] = {
        {"/usr/local/bin/dcraw", RawToolMode::Dcraw, "/usr/local/bin/dcraw"},
        {"/opt/homebrew/bin/simple_dcraw", RawToolMode::LibRaw, "/opt/homebrew/bin/raw-identify"},
        {"/opt/DCRAW-9/anything", RawToolMode::Dcraw, "/opt/DCRAW-9/anything"},
        {"simple_dcraw", RawToolMode::LibRaw, "/raw-identify"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tool);
        EXPECT_EQ(rawToolMode(c.tool), c.mode);
        EXPECT_EQ(rawIdentifyCommand(c.tool, "/p/a b.raf").program, QString::fromUtf8(c.identify));
    }
    EXPECT_EQ(rawIdentifyCommand("/usr/bin/dcraw", "/p/x.raf").arguments, (QStringList{"-i", "-v", "/p/x.raf"}));
    EXPECT_EQ(rawIdentifyCommand("/usr/bin/simple_dcraw", "/p/x.raf").arguments, (QStringList{"-v", "/p/x.raf"}));
    EXPECT_EQ(rawExtractCommand("/usr/bin/dcraw", "/p/x.raf").arguments, (QStringList{"-e", "-T", "-c", "/p/x.raf"}));
    EXPECT_EQ(rawExtractCommand("/usr/bin/simple_dcraw", "/p/x.raf").arguments, (QStringList{"-e", "-v", "/p/x.raf"}));
}

TEST(RawTool, AnswersAndReportedThumbnail)
{
    EXPECT_EQ(keepThumbAndRawLines("Filename: x\nThumb size: 1 x 1\nCamera: y\nRaw colors: 3\n"),
              "Thumb size: 1 x 1\nRaw colors: 3");
    EXPECT_TRUE(identifyShowsThumbnail("thumb size: 160 x 120\nraw colors: 3"));
    EXPECT_FALSE(identifyShowsThumbnail("thumb size: 160 x 120"));
    EXPECT_FALSE(identifyShowsThumbnail("raw colors: 3"));
    EXPECT_TRUE(extractionReportsError("x: no such file or directory"));
    EXPECT_TRUE(extractionReportsError("could not open"));
    EXPECT_FALSE(extractionReportsError("x: unexpected end of file"));

    const QString raw = "/p/a.raf";
    EXPECT_EQ(reportedThumbnail("Processing file /p/a.raf\nWriting thumbnail file /p/a.raf.thumb.jpg\n", raw),
              "/p/a.raf.thumb.jpg");
    EXPECT_EQ(reportedThumbnail("Cannot unpack_thumb /p/a.raf: Input/output error\n", raw), "");
    // A name that merely holds the words never points the removal at another file.
    const QString tricky = "/p/x Writing thumbnail file notes.txt";
    EXPECT_EQ(reportedThumbnail("Processing file " + tricky + "\n", tricky), "");
    EXPECT_EQ(sideThumbnailCandidates("/p/I.CR2").first(), "/p/I.CR2.thumb.jpg");

    const QString name = temporaryThumbnailPath("/t/", ".tiff");
    EXPECT_TRUE(QRegularExpression("^/t/trv-[0-9A-F]{32}\\.tiff$").match(name).hasMatch()) << name.toStdString();
    EXPECT_NE(name, temporaryThumbnailPath("/t/", ".tiff"));
}

TEST(PictureReader, LargePicturesAreDecodedReducedInProportion)
{
    struct Case { QSize own, decoded; };
    const Case cases[] = {
        {{840, 630}, {840, 630}},       // small enough: decoded whole
        {{1680, 5000}, {1680, 5000}},
        {{8660, 5773}, {1680, 1120}},   // a 50 megapixel camera picture
        {{5000, 7000}, {1680, 2352}},
        {{1000, 40000}, {632, 25298}},  // narrow and tall: bounded by its pixels
        {{100000, 1}, {1680, 1}},       // never reduced to nothing
        {{}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.own.width());
        EXPECT_EQ(previewDecodeSize(c.own), c.decoded);
    }
}

TEST(HeifTool, HeaderCommandAndOutputs)
{
    auto ftyp = [](const QByteArray &brands) {
        QByteArray box = QByteArray("\0\0\0\0ftyp", 8) + brands;
        box[3] = char(box.size());
        return box;
    };
    EXPECT_TRUE(isHeifHeader(ftyp(QByteArray("heic\0\0\0\0", 8) + "mif1heic")));
    EXPECT_TRUE(isHeifHeader(ftyp(QByteArray("mif1\0\0\0\0", 8) + "miaf")));
    EXPECT_TRUE(isHeifHeader(ftyp(QByteArray("avif\0\0\0\0", 8) + "mif1")));
    EXPECT_FALSE(isHeifHeader(ftyp(QByteArray("isom\0\0\0\0", 8) + "mp41"))) << "an MP4 video";
    EXPECT_FALSE(isHeifHeader(ftyp(QByteArray("qt  \0\0\0\0", 8))));
    EXPECT_FALSE(isHeifHeader(QByteArray("\xFF\xD8\xFF\xE0 JFIF heic mif1", 20)));
    // A brand past the end of the box does not count.
    QByteArray shortBox = ftyp(QByteArray("isom\0\0\0\0", 8)) + "heic";
    EXPECT_FALSE(isHeifHeader(shortBox));

    const ToolCommand convert = heifConvertCommand("/usr/bin/heif-convert", "-a b.heic", "/t/trv-1.jpg");
    EXPECT_EQ(convert.program, "/usr/bin/heif-convert");
    EXPECT_EQ(convert.arguments, (QStringList{"--quiet", "--", "-a b.heic", "/t/trv-1.jpg"}));
    EXPECT_EQ(heifConvertOutputs("/t/trv-AB.jpg"), (QStringList{"/t/trv-AB.jpg", "/t/trv-AB-1.jpg"}));
}

} // namespace
