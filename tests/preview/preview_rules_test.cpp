// The preview's decisions over plain values: listing rows, the filter, media types, the
// fit, placement and the raw tool's commands and answers.
#include "preview/anchored_layout.h"
#include "preview/drawer_placement.h"
#include "preview/heif_tool.h"
#include "preview/picture_kinds.h"
#include "preview/picture_fit.h"
#include "preview/picture_reader.h"
#include "preview/picture_reduce_tool.h"
#include "preview/raw_tool.h"
#include "preview/tag_list_model.h"
#include "preview/tag_listing.h"
#include "preview/thumbnail_sources.h"
#include "platform/process_runner.h"
#include "test_support.h"

#include <QBrush>
#include <QBuffer>
#include <QFont>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Each line of the tool's listing becomes a row. A line splits at its first colon only, so the
// date keeps its own colons. Both parts are trimmed, as the "  Make :  Canon  " case shows. A line
// with no tag, such as a "----" heading, keeps its whole text as the value and is set bold and
// italic. A FileName tag, matched in any case, makes only the value bold. An empty line gives an
// empty, plain row.
TEST(TagListing, LinesBecomeRowsAndEntries)
{
    // One input line, with the tag, value and two style flags it must yield.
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
    // The entry form joins tag and value with "!~!". Even two empty parts give the bare separator,
    // so every entry can be split again by the filter and the model.
    EXPECT_EQ(tagEntry("DateTimeOriginal", "2021:05:01 10:00:00"), "DateTimeOriginal!~!2021:05:01 10:00:00");
    EXPECT_EQ(tagEntry("", ""), "!~!");
}

TEST(TagListing, FilterByTagThenByValueIgnoringCase)
{
    // The heading entry has an empty tag before its separator. The Comment entry holds a second
    // separator, and Make's value contains the word "Date" though its tag does not.
    const QStringList entries{"!~!---- File ----", "FileName!~!a.jpg", "CreateDate!~!2020:01:01",
                              "ModifyDate!~!2021:02:02", "Comment!~!one!~!two", "Make!~!Date maker"};
    // filterTagEntries returns indexes into entries, not the entries themselves. Each index is
    // turned back into "tag=value" for a readable comparison. With false, the value is read only
    // up to a second separator.
    auto tags = [&](const QString &tag, const QString &content) {
        QStringList out;
        for (const qsizetype i : filterTagEntries(entries, tag, content)) {
            const TagRow r = tagRowOfEntry(entries.at(i), false);
            out << r.tag + "=" + r.value;
        }
        return out;
    };
    // Two empty patterns keep every entry, the heading included.
    EXPECT_EQ(tags("", "").size(), entries.size());
    // The tag pattern matches anywhere inside the tag, in any case, so CreateDate and ModifyDate
    // match. Make does not, although its value holds "Date", because only the tag is sought here.
    EXPECT_EQ(tags("dATe", ""), (QStringList{"CreateDate=2020:01:01", "ModifyDate=2021:02:02"}));
    EXPECT_EQ(tags("", "FILE"), (QStringList{"=---- File ----"})) << "a heading stays by its own text";
    // When both patterns are given, an entry must match both. Of the two Date tags, only
    // ModifyDate's value contains "2021".
    EXPECT_EQ(tags("date", "2021"), (QStringList{"ModifyDate=2021:02:02"}));
    EXPECT_EQ(tags("Make ", ""), QStringList{}) << "a trailing blank is sought too";
    // Only Comment's tag matches, and its value is cut at the second separator.
    EXPECT_EQ(tags("comment", ""), (QStringList{"Comment=one"})) << "the value ends at a second separator";
    EXPECT_TRUE(tags("nothing", "").isEmpty());
    EXPECT_EQ(tags("", "two"), QStringList{}) << "text past a second separator is not sought";
    EXPECT_EQ(tagRowOfEntry("Comment!~!one!~!two", true).value, "one!~!two") << "the first listing shows it all";
}

// The list's rows, made from the entries as they are asked for: the first listing sets off
// headings and the file name, filtered rows are plain; notes about the listing are marked
// (the list shows them across the row) and are set off as headings are.
TEST(TagListing, ModelRowsOfTheListingAndOfTheFilter)
{
    // The model's fonts and brushes are read below through Qt roles.
    testsupport::resetApplication();
    const QStringList entries{"!~!---- File ----", "FileName!~!a.jpg", "Comment!~!one!~!two", "Make!~!Canon",
                              "!~!50 further lines of this listing are left out."};
    TagListModel model;
    // showListing is the form for the first listing, where headings and the file name are set off.
    // Entry 4 is the one reported as a note.
    model.showListing(entries, 4);
    // Reads one role of one cell. The display role is the default.
    auto cell = [&model](int row, int column, int role = Qt::DisplayRole) {
        return model.data(model.index(row, column), role);
    };
    auto font = [&](int row, int column) { return cell(row, column, Qt::FontRole).value<QFont>(); };
    auto colour = [&](int row, int column) { return cell(row, column, Qt::ForegroundRole).value<QBrush>().color(); };
    // Five entries give five rows, each with a tag and a value column.
    ASSERT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Tags");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Value");
    EXPECT_EQ(cell(0, 1).toString(), "---- File ----");
    EXPECT_TRUE(font(0, 1).bold() && font(0, 1).italic());
    // The heading's tag cell takes the same colour that tagRowColour gives an empty tag.
    EXPECT_EQ(colour(0, 0), QColor(222, 1, 0));
    EXPECT_TRUE(font(1, 1).bold() && !font(1, 1).italic());
    // Only the value cell of the FileName row takes the bold font. The tag cell has no font role
    // at all.
    EXPECT_FALSE(cell(1, 0, Qt::FontRole).isValid()) << "the tag stays plain";
    // The FileName row is coloured as tagRowColour("fileNAME") is.
    EXPECT_EQ(colour(1, 1), QColor(0, 0, 255));
    // In the first listing the value keeps its inner separator whole.
    EXPECT_EQ(cell(2, 1).toString(), "one!~!two");
    // A tag with no colour of its own, such as Make, leaves the foreground role empty.
    EXPECT_FALSE(cell(3, 1, Qt::ForegroundRole).isValid());
    for (int row = 0; row < 4; ++row) {
        EXPECT_FALSE(cell(row, 0, TagListModel::NoteRole).toBool()) << row;
    }
    EXPECT_TRUE(cell(4, 0, TagListModel::NoteRole).toBool());
    // A note's text is its entry without the leading three-character separator.
    EXPECT_EQ(cell(4, 1).toString(), entries.at(4).mid(3));
    EXPECT_TRUE(font(4, 1).italic());
    EXPECT_EQ(colour(4, 0), QColor(222, 1, 0));

    // showFiltered takes the indexes the filter returns, and the rows follow them in the order
    // given: entries 1, 2 and then 4.
    model.showFiltered(entries, {1, 2, 4});
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(cell(0, 1).toString(), "a.jpg");
    // Even FileName is not bold among filtered rows, yet its colour stays, as the next line
    // checks.
    EXPECT_FALSE(cell(0, 1, Qt::FontRole).isValid()) << "filtered rows are plain";
    EXPECT_EQ(colour(0, 0), QColor(0, 0, 255));
    // A filtered row's value stops at the second separator, unlike row 2 of the first listing.
    EXPECT_EQ(cell(1, 1).toString(), "one");
    // A note stays a note when filtered. Here its role is read from the value column.
    EXPECT_TRUE(cell(2, 1, TagListModel::NoteRole).toBool());
    EXPECT_EQ(cell(2, 1).toString(), entries.at(4).mid(3));
    // An empty index list leaves the model with no rows.
    model.showFiltered(entries, {});
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(TagListing, RowColoursAndMediaTypes)
{
    // The colour depends on the tag alone. An empty tag (a heading) gets one colour, and FileName
    // in any case gets another. A longer name such as FileNameX, or any other tag, gets none.
    EXPECT_EQ(tagRowColour(""), QColor(222, 1, 0));
    EXPECT_EQ(tagRowColour("fileNAME"), QColor(0, 0, 255));
    EXPECT_FALSE(tagRowColour("FileNameX").has_value());
    EXPECT_FALSE(tagRowColour("Make").has_value());

    // The first MIMEType line of the listing decides, even when a later one names another type. A
    // listing with no such line gives an empty type.
    EXPECT_EQ(mimeTypeOfListing({"---- File ----", "MIMEType: video/mp4", "MIMEType: image/jpeg"}), "video/mp4");
    EXPECT_EQ(mimeTypeOfListing({"FileName: a.avi"}), "");
    // The colon inside the path does not cut the answer. The type comes back lowercased and
    // without its line end, and an answer of only blanks gives an empty type.
    EXPECT_EQ(mimeTypeOfFileAnswer("/a/b:c.avi: Video/X-MSVideo\n"), "video/x-msvideo");
    EXPECT_EQ(mimeTypeOfFileAnswer("  \n"), "");
    // Either type is enough, and a "video/" type counts in any case. Two image types are not
    // video.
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
        // Sides too short for the margin keep what they have, up to 16 and at least 1.
        {{8000, 300}, {400, 15}, 15},
        {{100000, 10}, {400, 1}, 1},
        {{8, 8}, {8, 8}, 8},
        {{30, 36}, {16, 16}, 36},
        {{30, 37}, {16, 17}, 37},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.picture.width()) + " x " + std::to_string(c.picture.height()));
        // 420 is the width the picture is scaled to for the viewer, and 310 is what the window
        // adds below it. For example, 800 x 450 gives 450 * 420 / 800 = 236 for the viewer, and
        // the copy is 20 less at 216. 100 x 50 is never enlarged, so the viewer keeps 50 and the
        // copy is 30. A side of 30 less 20 would be 10, below 16, so it becomes 16.
        const PictureFit fit = fitPicture(c.picture, 420, 310);
        EXPECT_EQ(fit.copy, c.copy);
        EXPECT_EQ(fit.viewerHeight, c.viewer);
        EXPECT_EQ(fit.fieldsTop, c.viewer + 32);
        EXPECT_EQ(fit.listTop, c.viewer + 70);
        EXPECT_EQ(fit.windowHeight, c.viewer + 310);
    }
    // On a screen with room for a window of 675 only, a tall picture is reduced further.
    const PictureFit low = fitPicture({4000, 6000}, 420, 310, 675);
    EXPECT_EQ(low.viewerHeight, 364); // 365 less the quotient's truncation
    EXPECT_EQ(low.copy, QSize(223, 344));
    EXPECT_EQ(low.windowHeight, 674);
    EXPECT_EQ(fitPicture({800, 450}, 420, 310, 675).copy, QSize(400, 216)) << "room enough";
    EXPECT_EQ(fitPicture({100, 50}, 420, 310, 340).copy, QSize(40, 16)) << "a small picture too, its height 30 keeping 16";
    const PictureFit thin = fitPicture({300, 8000}, 420, 310, 660);
    EXPECT_EQ(thin.copy, QSize(13, 330)) << "a tall thin picture on a low screen: a thin strip";
    EXPECT_EQ(thin.viewerHeight, 350);
    // The list's height is the difference of the two values, less 20: 940 - 700 - 20 = 220 and 620
    // - 306 - 20 = 294.
    EXPECT_EQ(listHeightFor(620, 306), 294);
    EXPECT_EQ(listHeightFor(940, 700), 220);
}

TEST(DrawerPlacement, CascadesBesideTheMainWindowUnlessAPointIsStored)
{
    // With no point stored, x is the sum of the fourth and fifth arguments plus 10 (50 + 800 + 10
    // = 860), and y is the third argument. Each cascade step moves the point 20 right and 20 down,
    // so two steps give 900, 140.
    EXPECT_EQ(previewPosition({0, 0, 0}, 0, 100, 50, 800), QPoint(860, 100));
    EXPECT_EQ(previewPosition({0, 0, 0}, 2, 100, 50, 800), QPoint(900, 140));
    // A non-zero first field places the preview at its stored point, whatever the cascade step.
    EXPECT_EQ(previewPosition({30, 0, 0}, 2, 100, 50, 800), QPoint(0, 30));
    EXPECT_EQ(previewPosition({}, 0, 0, 0, 0), QPoint(10, 0));
}

TEST(DrawerPlacement, KeptOnTheScreenMovedAndShortened)
{
    const QRect small(0, 0, 1024, 700), panel(0, 32, 1024, 668);
    struct Case { const char *name; QRect frame, available, kept; };
    // Each frame is checked against a 1024 x 700 screen, or against one with a 32-high panel at
    // the top. A frame past the right edge is moved left to 1024 - 460 = 564. A frame higher than
    // the screen is cut to 700 and moved to the top. A frame past the bottom moves up, 700 - 645 =
    // 55. A frame wider than the screen is cut to its width. An empty area leaves the frame as it
    // is.
    const Case cases[] = {
        {"fits", {560, 0, 460, 645}, small, {560, 0, 460, 645}},
        {"off the right edge", {775, 0, 460, 645}, small, {564, 0, 460, 645}},
        {"too high", {300, 0, 460, 719}, small, {300, 0, 460, 700}},
        {"too high and off the right", {775, 20, 460, 719}, small, {564, 0, 460, 700}},
        {"off the bottom", {100, 200, 460, 645}, small, {100, 55, 460, 645}},
        {"under a panel at the top", {100, 0, 460, 645}, panel, {100, 32, 460, 645}},
        {"off the left and top", {-30, -5, 460, 645}, small, {0, 0, 460, 645}},
        {"wider than the screen", {10, 0, 600, 645}, {0, 0, 500, 700}, {0, 0, 500, 645}},
        {"no screen known", {775, 0, 460, 645}, {}, {775, 0, 460, 645}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keptOnScreen(c.frame, c.available), c.kept);
    }
}

TEST(DrawerPlacement, CascadeGoesOnFromTheFirstPlaceOnTheScreen)
{
    const QRect small(0, 0, 1024, 700), large(0, 0, 2560, 1600);
    const int least = 667; // the frame's least height
    struct Case { const char *name; QRect first; int steps; QRect available, frame; };
    // The cascade steps 20 right and down from the first frame while the screen has room. When
    // there is no room, it goes left instead, shortening the frame to stay on the screen but never
    // below the least height. For example, 562 + 462 already touches 1024, so step 1 goes to 542,
    // 20 with height 680. The next step down would need 660, below 667, so step 2 goes back to the
    // top.
    const Case cases[] = {
        {"the first", {564, 0, 462, 700}, 0, small, {564, 0, 462, 700}},
        {"room enough: 20 down and right a step", {860, 100, 462, 746}, 2, large, {900, 140, 462, 746}},
        {"no room at the right: left instead", {562, 0, 462, 700}, 1, small, {542, 20, 462, 680}},
        {"past the lowest place: back to the top, a step further left", {562, 0, 462, 700}, 2, small, {542, 0, 462, 700}},
        {"the next one down again", {562, 0, 462, 700}, 3, small, {522, 20, 462, 680}},
        {"past the last place at the side: back to the first side place",
         {562, 0, 462, 700}, 58, small, {562, 0, 462, 700}},
        {"fits below: only moved", {100, 0, 462, 600}, 3, small, {160, 60, 462, 600}},
        {"a screen lower than the least height", {100, 0, 462, 650}, 1, {0, 0, 1024, 650}, {120, 0, 462, 650}},
        {"no screen known", {900, 0, 462, 700}, 1, {}, {920, 20, 462, 700}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cascadedOnScreen(c.first, c.steps, least, c.available), c.frame);
    }
    // Many previews on a small screen: each has a place of its own, on the screen and
    // no lower than its least height, until every place is taken (29 to the left, 2 down).
    for (const QRect &first : {QRect(562, 0, 462, 700), QRect(100, 0, 462, 600)}) {
        // Records each place the frame takes. The loop ends at the first place seen twice, so
        // steps then counts the distinct places.
        QSet<std::pair<int, int>> places;
        int steps = 0;
        for (;; ++steps) {
            const QRect frame = cascadedOnScreen(first, steps, least, small);
            EXPECT_TRUE(small.contains(frame)) << steps;
            EXPECT_GE(frame.height(), std::min(least, first.height())) << steps;
            if (places.contains({frame.x(), frame.y()}))
                break;
            places.insert({frame.x(), frame.y()});
        }
        // A 700-high frame has two places per column (y 0 and 20, the second still 680 high)
        // across 29 columns. A 600-high frame fits six rows, at y 0 to 100.
        EXPECT_EQ(steps, first.height() == 700 ? 29 * 2 : 24 * 6);
    }
    // With no stored point the steps pass through unchanged. A stored point makes every preview
    // use step 0.
    EXPECT_EQ(previewCascadeSteps({0, 0, 0}, 2), 2);
    EXPECT_EQ(previewCascadeSteps({30, 0, 0}, 2), 0) << "a stored point: every preview opens there";
}

TEST(DrawerPlacement, ThePointPlacesTheFrameOrTheAreaInsideIt)
{
    // A title bar of 20 and borders of 1 around a window of 460 x 679.
    const QMargins margins(1, 20, 1, 1);
    const QRect frame(563, 0, 462, 700);
    // The window's own area is the frame less its margins: 563 + 1 = 564, 0 + 20 = 20, 462 - 2 =
    // 460 and 700 - 21 = 679.
    EXPECT_EQ(clientInFrame(frame, margins), QRect(564, 20, 460, 679));
    // With true the point is the frame's corner. With false it is the corner of the area inside
    // the frame.
    EXPECT_EQ(placementPoint(frame, margins, true), QPoint(563, 0));
    // Where the point places the window's own area, the title bar stays on the screen.
    EXPECT_EQ(placementPoint(frame, margins, false), QPoint(564, 20));
    EXPECT_EQ(placementPoint(frame, {}, false), QPoint(563, 0)) << "no frame";
}

TEST(AnchoredLayout, LockedEdgesKeepTheirDistance)
{
    const QSize area(460, 700);
    const QRect list(20, 370, 420, 310), right(233, 336, 201, 22), viewer(20, 20, 420, 300);
    const QSize wider(600, 900);
    // Going from 460 x 700 to 600 x 900 adds 140 in width and 200 in height. A rect locked on both
    // sides of an axis stretches by that much: the list becomes 560 x 510. A rect locked only
    // right or bottom moves by it: 233 + 140 = 373. A rect locked only left and top stays where it
    // is.
    EXPECT_EQ(anchoredRect(anchorOf(list, area, LockLeft | LockTop | LockRight | LockBottom), wider),
              QRect(20, 370, 560, 510));
    EXPECT_EQ(anchoredRect(anchorOf(right, area, LockTop | LockRight), wider), QRect(373, 336, 201, 22));
    EXPECT_EQ(anchoredRect(anchorOf(viewer, area, LockLeft | LockTop | LockRight), wider), QRect(20, 20, 560, 300));
    EXPECT_EQ(anchoredRect(anchorOf(right, area, LockLeft | LockTop), wider), right);
}

TEST(RawTool, ModeFolderAndCommands)
{
    struct Case { const char *tool; RawToolMode mode; const char *identify; };
    // The mode is LibRaw only when the tool's file name is simple_dcraw. Anything else, even a
    // folder named DCRAW-9, is taken as dcraw. In LibRaw mode, identifying runs raw-identify from
    // the tool's own folder. A bare name has an empty folder and so gives "/raw-identify".
    const Case cases[] = {
        {"/usr/local/bin/dcraw", RawToolMode::Dcraw, "/usr/local/bin/dcraw"},
        {"/opt/homebrew/bin/simple_dcraw", RawToolMode::LibRaw, "/opt/homebrew/bin/raw-identify"},
        {"/opt/DCRAW-9/anything", RawToolMode::Dcraw, "/opt/DCRAW-9/anything"},
        {"simple_dcraw", RawToolMode::LibRaw, "/raw-identify"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tool);
        EXPECT_EQ(rawToolMode(c.tool), c.mode);
        // The path with a blank is passed as one argument, not split.
        EXPECT_EQ(rawIdentifyCommand(c.tool, "/p/a b.raf").program, QString::fromUtf8(c.identify));
    }
    // The two modes take different arguments for both identifying and extracting. The raw path is
    // always the last argument.
    EXPECT_EQ(rawIdentifyCommand("/usr/bin/dcraw", "/p/x.raf").arguments, (QStringList{"-i", "-v", "/p/x.raf"}));
    EXPECT_EQ(rawIdentifyCommand("/usr/bin/simple_dcraw", "/p/x.raf").arguments, (QStringList{"-v", "/p/x.raf"}));
    EXPECT_EQ(rawExtractCommand("/usr/bin/dcraw", "/p/x.raf").arguments, (QStringList{"-e", "-T", "-c", "/p/x.raf"}));
    EXPECT_EQ(rawExtractCommand("/usr/bin/simple_dcraw", "/p/x.raf").arguments, (QStringList{"-e", "-v", "/p/x.raf"}));
}

TEST(RawTool, AnswersAndReportedThumbnail)
{
    // Only the "Thumb size" and "Raw colors" lines are kept, in their order, joined with no final
    // line end.
    EXPECT_EQ(keepThumbAndRawLines("Filename: x\nThumb size: 1 x 1\nCamera: y\nRaw colors: 3\n"),
              "Thumb size: 1 x 1\nRaw colors: 3");
    // A thumbnail counts only when both lines are present. The lines are matched in lowercase
    // here.
    EXPECT_TRUE(identifyShowsThumbnail("thumb size: 160 x 120\nraw colors: 3"));
    EXPECT_FALSE(identifyShowsThumbnail("thumb size: 160 x 120"));
    EXPECT_FALSE(identifyShowsThumbnail("raw colors: 3"));
    EXPECT_TRUE(identifyShowsRawImage("raw colors: 3"));
    // A dcraw answer that reports zero raw images and shows no "raw colors" line counts as no raw
    // image.
    EXPECT_FALSE(identifyShowsRawImage("number of raw images: 0\nthumb size: 1536 x 1024")) << "dcraw reads no raw image";
    EXPECT_FALSE(identifyShowsRawImage(""));
    // A missing file or a failed open counts as an error. A message about the file ending early
    // does not.
    EXPECT_TRUE(extractionReportsError("x: no such file or directory"));
    EXPECT_TRUE(extractionReportsError("could not open"));
    EXPECT_FALSE(extractionReportsError("x: unexpected end of file"));

    const QString raw = "/p/a.raf";
    // The thumbnail's path is the text after "Writing thumbnail file" on its own line. An answer
    // without such a line gives an empty path.
    EXPECT_EQ(reportedThumbnail("Processing file /p/a.raf\nWriting thumbnail file /p/a.raf.thumb.jpg\n", raw),
              "/p/a.raf.thumb.jpg");
    EXPECT_EQ(reportedThumbnail("Cannot unpack_thumb /p/a.raf: Input/output error\n", raw), "");
    // A name that merely holds the words never points the removal at another file.
    const QString tricky = "/p/x Writing thumbnail file notes.txt";
    // Here the phrase appears only inside the raw file's name on the "Processing file" line, so no
    // path is reported.
    EXPECT_EQ(reportedThumbnail("Processing file " + tricky + "\n", tricky), "");
    // The first file looked for beside the raw file is its whole name plus ".thumb.jpg".
    EXPECT_EQ(sideThumbnailCandidates("/p/I.CR2").first(), "/p/I.CR2.thumb.jpg");

    const QString name = temporaryThumbnailPath("/t/", ".tiff");
    // The name is the folder, then "trv-", then 32 uppercase hex digits and the suffix given. Two
    // calls give different names.
    EXPECT_TRUE(QRegularExpression("^/t/trv-[0-9A-F]{32}\\.tiff$").match(name).hasMatch()) << name.toStdString();
    EXPECT_NE(name, temporaryThumbnailPath("/t/", ".tiff"));
}

TEST(PictureReader, LargePicturesAreDecodedReducedInProportion)
{
    struct Case { QSize own, decoded; };
    // Widths above 1680 are cut to 1680, with the height kept in proportion: 5773 * 1680 / 8660 =
    // 1120 and 7000 * 1680 / 5000 = 2352. A very tall, narrow picture is reduced further, to 632 x
    // 25298, about 16.0 million pixels. A side is never made 0, and an empty size stays empty.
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

// The first bytes of a PNG: signature and header chunk.
QByteArray pngHead(int depth, int colourType, int interlace)
{
    QByteArray head("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    char size[8];
    // After the 8-byte signature, the chunk length 13 and "IHDR", width 15000 and height 10000
    // follow in big-endian order. Then come the depth, colour type, two zero bytes for compression
    // and filter, and the interlace flag, 29 bytes in all.
    qToBigEndian(quint32(15000), size);
    qToBigEndian(quint32(10000), size + 4);
    head.append(size, 8);
    head.append(char(depth)).append(char(colourType)).append('\0').append('\0').append(char(interlace));
    return head;
}

QByteArray jpegBytes(const QImage &image, bool progressive)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // Progressive writing is what makes jpegFrameOf report the frame as buffered.
    writer.setProgressiveScanWrite(progressive);
    // A failed write is recorded as a failure of the calling case, but the bytes are still
    // returned.
    EXPECT_TRUE(writer.write(image));
    return buffer.data();
}

JpegFrame frameOf(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // jpegFrameOf reads from a device, so the bytes are wrapped in a read-only buffer.
    return jpegFrameOf(buffer);
}

TEST(PictureReader, JpegFramesAndPngHeadersTellWhetherTheReaderDecodesReduced)
{
    QImage colour(40, 30, QImage::Format_RGB32);
    colour.fill(Qt::darkCyan);
    QImage grey(40, 30, QImage::Format_Grayscale8);
    grey.fill(90);
    struct Case { const char *name; QByteArray bytes; bool found; int components; bool buffered; };
    const QByteArray sequential = jpegBytes(colour, false);
    // found says whether the frame was reached as a JPEG stream. components and buffered come from
    // its frame header. A stream cut at 200 bytes still reports 3 components, though found is
    // false. Data that is not a JPEG, or a start marker (FF D8) followed by a stray zero byte,
    // reports 0.
    const Case cases[] = {
        {"sequential", sequential, true, 3, false},
        {"progressive", jpegBytes(colour, true), true, 3, true},
        {"grey progressive", jpegBytes(grey, true), true, 1, true},
        {"cut before its scan", sequential.left(200), false, 3, false},
        {"no JPEG", QByteArray("\x89PNG\r\n\x1a\n"), false, 0, false},
        // A start marker whose next byte begins no marker: no JPEG stream, though its frame follows.
        {"a stray byte after the start marker", QByteArray("\xFF\xD8\0", 3) + sequential.mid(2), false, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const JpegFrame frame = frameOf(c.bytes);
        EXPECT_EQ(frame.found, c.found);
        EXPECT_EQ(frame.components, c.components);
        EXPECT_EQ(frame.buffered, c.buffered);
    }

    // Every non-interlaced colour type decodes reduced. An interlaced header does not, and neither
    // does one cut to 28 bytes, which loses the interlace flag.
    EXPECT_TRUE(pngDecodesReduced(pngHead(8, 2, 0)));  // RGB
    EXPECT_TRUE(pngDecodesReduced(pngHead(8, 6, 0)));  // RGBA
    EXPECT_TRUE(pngDecodesReduced(pngHead(16, 2, 0)));
    EXPECT_TRUE(pngDecodesReduced(pngHead(8, 0, 0))) << "grey";
    EXPECT_TRUE(pngDecodesReduced(pngHead(1, 3, 0))) << "palette";
    EXPECT_FALSE(pngDecodesReduced(pngHead(8, 2, 1))) << "interlaced";
    EXPECT_FALSE(pngDecodesReduced(pngHead(8, 2, 0).left(28)));
}

// Which pictures the reader decodes within the bound; the others go to ffmpeg.
TEST(PictureReader, DecodeMemoryStaysWithinTheBound)
{
    const QByteArray rgbPng = pngHead(8, 2, 0), greyPng = pngHead(8, 0, 0), other("II*\0", 4);
    // The JpegFrame values give found, components and buffered in that order. none is
    // default-built.
    const JpegFrame none, sequential{true, 3, false}, progressive{true, 3, true}, greyProgressive{true, 1, true};
    struct Case { const char *name; QSize size; QByteArray head; JpegFrame jpeg; QImage::Format format; bool fits; };
    // The cases sit on both sides of the bound. 150 MP passes as a sequential JPEG or a
    // non-interlaced PNG but fails as an interlaced PNG. Progressive JPEGs pass at 8 MP but not at
    // 12 MP, unless they have a single grey component. Other formats pass at 4096 x 3072 and fail
    // one row more, even when grey. With 64-bit pixels, 6 MP passes and 8 MP fails.
    const Case cases[] = {
        {"150 MP sequential JPEG", {15000, 10000}, "\xFF\xD8", sequential, QImage::Format_RGB32, true},
        {"the largest JPEG", {65535, 65535}, "\xFF\xD8", sequential, QImage::Format_RGB32, false},
        {"8 MP progressive JPEG", {3264, 2448}, "\xFF\xD8", progressive, QImage::Format_RGB32, true},
        {"12 MP progressive JPEG", {4000, 3000}, "\xFF\xD8", progressive, QImage::Format_RGB32, false},
        {"24 MP grey progressive JPEG", {6000, 4000}, "\xFF\xD8", greyProgressive, QImage::Format_Grayscale8, true},
        {"150 MP RGB PNG", {15000, 10000}, rgbPng, none, QImage::Format_RGB32, true},
        {"150 MP grey PNG", {15000, 10000}, greyPng, none, QImage::Format_Grayscale8, true},
        {"150 MP interlaced PNG", {15000, 10000}, pngHead(8, 2, 1), none, QImage::Format_RGB32, false},
        {"12 MP TIFF", {4096, 3072}, other, none, QImage::Format_RGB32, true},
        {"a row more", {4096, 3073}, other, none, QImage::Format_RGB32, false},
        {"12 MP grey TIFF, reduced in 32-bit colour", {4096, 3073}, other, none, QImage::Format_Grayscale8, false},
        {"6 MP 16-bit TIFF", {3000, 2000}, other, none, QImage::Format_RGBA64, true},
        {"8 MP 16-bit TIFF", {3264, 2448}, other, none, QImage::Format_RGBA64, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readerDecodeBytes(c.size, c.head, c.jpeg, c.format) <= kWholeDecodeBytes, c.fits);
    }
}

// A picture that ffmpeg reduced is turned upright as the reader turns what it decodes.
TEST(PictureReader, TurnedUprightAsTheReaderTurns)
{
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // The red mark makes every turn and mirror of the picture look different.
    QPainter(&picture).fillRect(0, 0, 2, 1, Qt::red); // marks the top left corner
    for (int turn = 0; turn < 8; ++turn) {
        SCOPED_TRACE(turn);
        // Qt's mirror, flip and rotate-90 flags are 1, 2 and 4, so turns 0 to 7 cover every
        // combination.
        const auto transformation = QImageIOHandler::Transformations(turn);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "tiff");
        writer.setTransformation(transformation);
        ASSERT_TRUE(writer.write(picture));
        buffer.close();
        buffer.open(QIODevice::ReadOnly);
        QImageReader stored(&buffer, "tiff");
        // The first reader reads the pixels as stored. The second, with auto-transform on, gives
        // the upright result that turnedUpright must reproduce from them.
        stored.setAutoTransform(false);
        EXPECT_EQ(stored.transformation(), transformation);
        const QImage asStored = stored.read();
        // Both readers share one buffer, so it is rewound before the second reads.
        buffer.seek(0);
        QImageReader upright(&buffer, "tiff");
        upright.setAutoTransform(true);
        EXPECT_EQ(turnedUpright(asStored, transformation).convertToFormat(QImage::Format_RGB32),
                  upright.read().convertToFormat(QImage::Format_RGB32));
    }
}

TEST(PictureReduceTool, ReadersAndCommand)
{
    const QStringList tiff{"-f", "tiff_pipe"};
    // The extension is matched in any case. TGA needs a codec named on top of image2pipe. An
    // unknown or empty extension gives no arguments.
    EXPECT_EQ(ffmpegPictureReader("tif"), tiff);
    EXPECT_EQ(ffmpegPictureReader("TIFF"), tiff);
    EXPECT_EQ(ffmpegPictureReader("jpg"), (QStringList{"-f", "jpeg_pipe"}));
    EXPECT_EQ(ffmpegPictureReader("png"), (QStringList{"-f", "png_pipe"}));
    EXPECT_EQ(ffmpegPictureReader("tga"), (QStringList{"-f", "image2pipe", "-c:v", "targa"}));
    EXPECT_EQ(ffmpegPictureReader("svg"), QStringList());
    EXPECT_EQ(ffmpegPictureReader(""), QStringList());
    // ffmpeg's own size bound, as its decoders check it (tried with ffmpeg on packed TGAs).
    EXPECT_TRUE(ffmpegReadsPictureOf(QSize(16250, 16250)));
    // 16250 x 16250 is read but 16260 x 16260 is not, and neither is 65535 x 65535, while 65535 x
    // 2000 is. A zero side is never read.
    EXPECT_FALSE(ffmpegReadsPictureOf(QSize(16260, 16260)));
    EXPECT_TRUE(ffmpegReadsPictureOf(QSize(65535, 2000)));
    EXPECT_FALSE(ffmpegReadsPictureOf(QSize(65535, 65535)));
    EXPECT_FALSE(ffmpegReadsPictureOf(QSize(0, 400)));
    const ToolCommand reduce = pictureReduceCommand("/usr/bin/ffmpeg", tiff, "/p/scan %03d.tif",
                                                    QSize(1680, 1120), "/t/trv-AB.png");
    EXPECT_EQ(reduce.program, "/usr/bin/ffmpeg");
    // The reader's options are placed before "-i", so they apply to the input. The scale uses area
    // averaging to the size asked. "-frames:v 1" writes a single picture, and "-n" keeps ffmpeg
    // from overwriting an existing output.
    EXPECT_EQ(reduce.arguments,
              (QStringList{"-v", "error", "-noautorotate", "-f", "tiff_pipe", "-i", "/p/scan %03d.tif", "-vf",
                           "scale=1680:1120:flags=area", "-pix_fmt", "rgba", "-frames:v", "1", "-n", "/t/trv-AB.png"}));

    // Run for real: a name that ffmpeg's image-sequence reader would take for a pattern is
    // read as it stands, and the result has the size asked for; a picture of unknown size
    // is reduced in proportion to the decoding bounds, and never enlarged.
    testsupport::TempDir dir;
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QString file = dir.file("scan %03d.tif"), out = dir.file("trv-reduced.png");
    ASSERT_TRUE(picture.save(file, "tiff"));
    // This part needs ffmpeg on the search path.
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    const ToolCommand real = pictureReduceCommand(ffmpeg, tiff, file, QSize(30, 20), out);
    ASSERT_EQ(runProgram(real.program, real.arguments).exitCode, 0);
    EXPECT_EQ(QImage(out).size(), QSize(30, 20));
    // Unknown sizes are reduced in proportion: 3360 x 100 is halved to 1680 x 50, and 1000 x 20000
    // goes to about 476 x 9523. A small 60 x 40 is kept as it is.
    const struct { QSize stored, decoded; } sizes[] = {{{60, 40}, {60, 40}}, {{3360, 100}, {1680, 50}},
                                                        {{1000, 20000}, {476, 9523}}};
    for (const auto &c : sizes) {
        QImage big(c.stored, QImage::Format_RGB32);
        big.fill(Qt::darkGreen);
        ASSERT_TRUE(big.save(file, "tiff"));
        // Removing the output means a file left from the previous size cannot be taken for this
        // run's result.
        QFile::remove(out);
        const ToolCommand decode = pictureDecodeCommand(ffmpeg, tiff, file, out);
        ASSERT_EQ(runProgram(decode.program, decode.arguments).exitCode, 0);
        const QSize decoded = QImage(out).size();
        // ffmpeg's rounding may differ by one pixel on each side.
        EXPECT_NEAR(decoded.width(), c.decoded.width(), 1);
        EXPECT_NEAR(decoded.height(), c.decoded.height(), 1);
    }
}

// What a file's name and first bytes say: the pictures only ffmpeg reads here, the kind a
// name says, and a tool's words for damaged data.
TEST(PictureKinds, NamesSignaturesAndToolWords)
{
    const QStringList psd{"-f", "psd_pipe"}, j2k{"-f", "j2k_pipe"}, tga{"-f", "image2pipe", "-c:v", "targa"};
    // "8BPS" starts a Photoshop file, and the JPEG 2000 signature box or its codestream marker (FF
    // 4F FF 51) selects j2k, whatever the name says. A TGA has no signature, so it is known by its
    // name. Even then, empty content gives nothing, as does content matching no signature under a
    // .psd name.
    EXPECT_EQ(ffmpegOnlyInput("8BPS\0\1", "/p/a.psd"), psd);
    EXPECT_EQ(ffmpegOnlyInput("8BPS\0\1", "/p/a.jpg"), psd) << "the content decides";
    EXPECT_EQ(ffmpegOnlyInput(QByteArray("\0\0\0\x0CjP  \r\n\x87\n", 12), "/p/a.jp2"), j2k);
    EXPECT_EQ(ffmpegOnlyInput("\xFF\x4F\xFF\x51", "/p/a.j2c"), j2k);
    EXPECT_EQ(ffmpegOnlyInput(QByteArray("\0\0\x0a\0", 4), "/p/a.TGA"), tga) << "a TGA has no signature";
    EXPECT_EQ(ffmpegOnlyInput("", "/p/empty.tga"), QStringList());
    EXPECT_EQ(ffmpegOnlyInput("hello", "/p/a.psd"), QStringList());

    // The kind comes from the extension in any case, and "jpg_original" counts as a picture.
    // Formats such as eps, xmp, or a name with no extension are Other.
    EXPECT_EQ(namedKindOf("/p/a.PNG"), NamedKind::Picture);
    EXPECT_EQ(namedKindOf("/p/a.jpg_original"), NamedKind::Picture);
    EXPECT_EQ(namedKindOf("/p/a.psd"), NamedKind::Picture);
    EXPECT_EQ(namedKindOf("/p/a.heic"), NamedKind::Picture);
    EXPECT_EQ(namedKindOf("/p/a.NEF"), NamedKind::Raw);
    EXPECT_EQ(namedKindOf("/p/a.raf"), NamedKind::Raw);
    EXPECT_EQ(namedKindOf("/p/a.eps"), NamedKind::Other);
    EXPECT_EQ(namedKindOf("/p/a.xmp"), NamedKind::Other);
    EXPECT_EQ(namedKindOf("/p/noextension"), NamedKind::Other);

    // Each phrase is matched within the tool's message, with or without a line end. Having no
    // output stream is not damage, and an empty message says nothing.
    EXPECT_TRUE(toolSaysInputDamaged("cut.mp4: Invalid data found when processing input\n"));
    EXPECT_TRUE(toolSaysInputDamaged("Could not read HEIF/AVIF file: Invalid input: Unexpected end of file"));
    EXPECT_TRUE(toolSaysInputDamaged("[mov,mp4,m4a,3gp,3g2,mj2 @ 0x55] stream 0, missing mandatory atoms, broken header"));
    EXPECT_FALSE(toolSaysInputDamaged("Output file #0 does not contain any stream"));
    EXPECT_FALSE(toolSaysInputDamaged(""));
    EXPECT_TRUE(toolSaysNoVideoStream("Output file #0 does not contain any stream\n"));
    EXPECT_TRUE(toolSaysNoVideoStream("Output file does not contain any stream"));
    EXPECT_FALSE(toolSaysNoVideoStream("clip.mp4: Invalid data found when processing input"));
}

// A TGA's header against its file's size: the layouts Qt's reader and ffmpeg read, and the
// headers of damaged files, or of other files under a TGA name.
TEST(PictureKinds, TgaHeaderTellsTheLayoutOrDamage)
{
    // id length, colour map type, image type, map first entry, map length, map entry bits,
    // x, y, width, height, pixel depth, descriptor.
    auto header = [](int type, int width, int height, int depth, int mapType = 0, int mapLength = 0, int idLength = 0) {
        // The header is 18 bytes, all little-endian: the map length at offset 5, map entry bits at
        // 7 (24 when a map is present), width at 12, height at 14 and depth at 16.
        QByteArray h(18, '\0');
        h[0] = char(idLength);
        h[1] = char(mapType);
        h[2] = char(type);
        qToLittleEndian<quint16>(quint16(mapLength), h.data() + 5);
        h[7] = char(mapType ? 24 : 0);
        qToLittleEndian<quint16>(quint16(width), h.data() + 12);
        qToLittleEndian<quint16>(quint16(height), h.data() + 14);
        h[16] = char(depth);
        return h;
    };
    // A plain layout needs exactly the header, the id, the colour map and width * height * depth /
    // 8 bytes. One byte fewer means damage. A packed one needs at least one run of up to 128
    // pixels per 128, each taking 1 + 4 bytes at 32 bits: 600 * 400 / 128 = 1875 runs, so 18 +
    // 9375 bytes. 9400 passes and one byte less fails. A zero side, an odd depth or an unknown
    // type is damage.
    const struct { const char *name; QByteArray head; qint64 size; TgaLayout layout; } cases[] = {
        {"plain, 24 bits", header(2, 600, 400, 24), 18 + 600 * 400 * 3, TgaLayout::Plain},
        {"plain, one byte short", header(2, 600, 400, 24), 18 + 600 * 400 * 3 - 1, TgaLayout::Damaged},
        {"plain after an id and a colour map", header(1, 10, 10, 8, 1, 256, 5), 18 + 5 + 256 * 3 + 100, TgaLayout::Plain},
        {"colour map cut", header(1, 10, 10, 8, 1, 256, 5), 18 + 5 + 256 * 3 + 99, TgaLayout::Damaged},
        {"colour-mapped without a map", header(1, 10, 10, 8), 18 + 100, TgaLayout::Damaged},
        {"grey, 8 bits", header(3, 10, 10, 8), 118, TgaLayout::Plain},
        {"packed", header(10, 600, 400, 32), 9400, TgaLayout::Packed},
        {"packed, fewer bytes than runs of 128 take", header(10, 600, 400, 32), 18 + 1875 * 5 - 1, TgaLayout::Damaged},
        {"cut to its header", header(2, 600, 400, 24), 18, TgaLayout::Damaged},
        {"65535 x 65535 in a small file", header(2, 65535, 65535, 32), 4000, TgaLayout::Damaged},
        {"packed 65535 x 65535 in a small file", header(10, 65535, 65535, 32), 4000, TgaLayout::Damaged},
        {"0 x 0", header(2, 0, 0, 24), 4000, TgaLayout::Damaged},
        {"no pixels high", header(10, 600, 0, 24), 4000, TgaLayout::Damaged},
        {"an odd depth", header(2, 10, 10, 7), 4000, TgaLayout::Damaged},
        {"no image type", header(0, 10, 10, 24), 4000, TgaLayout::Damaged},
        {"an unknown image type", header(32, 10, 10, 24), 4000, TgaLayout::Damaged},
        {"text", "hello, not a picture\n", 21, TgaLayout::Damaged},
        {"shorter than a header", header(2, 1, 1, 24).left(17), 17, TgaLayout::Damaged},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(tgaLayoutOf(c.head, c.size), c.layout) << c.name;
    }
    // The size is read from the header even when it is huge. A header one byte short gives an
    // invalid size.
    EXPECT_EQ(tgaSizeOf(header(10, 65535, 17000, 8)), QSize(65535, 17000));
    EXPECT_FALSE(tgaSizeOf(header(10, 600, 400, 8).left(17)).isValid());
}

// ExifTool is asked for a file's own picture only when its listing of the file names one,
// or may name one unseen; never after the listing ran out of time.
TEST(EmbeddedPicture, AskedWhenTheListingMayNameOne)
{
    const QStringList none{"---- ExifTool ----", "FileName: a.xmp", "PreviewImageLength: 5120"};
    const QStringList thumbnail = none + QStringList{"---- XMP ----", "ThumbnailImage: (Binary data 5120 bytes, use -b option to extract)"};
    const QStringList photoshop{"PhotoshopThumbnail: (Binary data 9 bytes, use -b option to extract)"};
    // A whole listing asks only when a line names a thumbnail; PreviewImageLength alone does not
    // count. A listing in part, or an empty one, always asks. A listing that ran out of time never
    // asks, even when it names a thumbnail.
    const struct { const char *name; QStringList lines; ListingEnd end; bool asked; } cases[] = {
        {"whole, no picture named", none, ListingEnd::Whole, false},
        {"whole, a thumbnail", thumbnail, ListingEnd::Whole, true},
        {"whole, a Photoshop thumbnail", photoshop, ListingEnd::Whole, true},
        {"in part, none seen", none, ListingEnd::InPart, true},
        {"not listed", {}, ListingEnd::InPart, true},
        {"ran out of time", thumbnail, ListingEnd::RanOutOfTime, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(asksForEmbeddedPicture(c.lines, c.end), c.asked) << c.name;
}

// A listing's first lines up to the bound, and how many it leaves out.
TEST(TagListing, ListedLinesAreBoundedAndTheRestCounted)
{
    // A line may end with "\r\n", "\r" or "\n". Empty text gives no lines.
    EXPECT_EQ(listedLinesOf("a: 1\r\nb: 2\rc: 3\n").lines, (QStringList{"a: 1", "b: 2", "c: 3"}))
        << "the last line end begins no line";
    EXPECT_EQ(listedLinesOf("a: 1\n\n").lines, (QStringList{"a: 1", ""})) << "an empty line is a line";
    EXPECT_EQ(listedLinesOf("a\r\n\r\nb").lines, (QStringList{"a", "", "b"}));
    EXPECT_EQ(listedLinesOf("").lines, QStringList{});
    // The second argument bounds the lines kept, and leftOut counts the rest. Text of exactly that
    // many lines, with or without a final line end, leaves out none.
    const ListedLines bounded = listedLinesOf("a\nb\r\nc\rd\n", 2);
    EXPECT_EQ(bounded.lines, (QStringList{"a", "b"}));
    EXPECT_EQ(bounded.leftOut, 2) << "c and d";
    for (const char *exactly : {"a\nb", "a\nb\n", "a\r\nb\r\n"}) {
        EXPECT_EQ(listedLinesOf(exactly, 2).leftOut, 0) << exactly;
    }
}

TEST(HeifTool, HeaderCommandAndOutputs)
{
    auto ftyp = [](const QByteArray &brands) {
        // The box holds its size in four bytes followed by "ftyp", then the major brand, four
        // bytes of version and the compatible brands. Its sizes here stay below 256, so byte 3
        // holds the whole size.
        QByteArray box = QByteArray("\0\0\0\0ftyp", 8) + brands;
        box[3] = char(box.size());
        return box;
    };
    // A box whose major brand is heic, mif1 or avif counts as HEIF. MP4 and QuickTime brands do
    // not, and neither do JPEG bytes that merely contain the words.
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
    // "--" ends the options, so an input name starting with "-" is taken as a file.
    EXPECT_EQ(convert.arguments, (QStringList{"--quiet", "--", "-a b.heic", "/t/trv-1.jpg"}));
    // Besides the name given, the tool may write a second file with "-1" before the extension.
    EXPECT_EQ(heifConvertOutputs("/t/trv-AB.jpg"), (QStringList{"/t/trv-AB.jpg", "/t/trv-AB-1.jpg"}));
}

} // namespace
