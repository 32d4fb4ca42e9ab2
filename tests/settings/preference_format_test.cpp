// The preference file's text format: the default file, the writer and the reader.
#include "settings/preference_format.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString S1 = QString(QChar(1)); // the field separator inside a preset record

// Every field is set to a value that differs from the first-start settings: a comma in a
// coordinate, blanks, ü and $( ) in paths, and an empty entry and quotes in each recent list.
PreferenceValues fullValues()
{
    PreferenceValues v;
    v.setArtist = {QStringLiteral("Ann Smith") + S1 + QStringLiteral("(c) Ann"), QStringLiteral("Bob")};
    v.setKeywords = {QStringLiteral("Trips") + S1 + QStringLiteral("sea, sun")};
    v.alwAdrbook = false;
    v.setCoords = {QStringLiteral("48.85"), QStringLiteral("2,35"),
                   QStringLiteral("Paris") + S1 + QStringLiteral("48.85")};
    v.setCamera = {QStringLiteral("Nikon") + S1 + QStringLiteral("Z6")};
    // This list ends in several "7-" entries, the same entry the reader pads a short date order
    // with.
    v.setDates = {QStringLiteral("0-DateTimeOriginal"), QStringLiteral("5-ModifyDate"),
                  QStringLiteral("9-CreationDate"), QStringLiteral("10-"), QStringLiteral("7-"),
                  QStringLiteral("7-"), QStringLiteral("7-"), QStringLiteral("7-")};
    // Nine number entries ending in "8-", the padding entry of the number order in the default
    // file.
    v.setNumbers = {QStringLiteral("1-ImageNumber"), QStringLiteral("0-SequenceNumber"),
                    QStringLiteral("8-"), QStringLiteral("8-"), QStringLiteral("8-"),
                    QStringLiteral("8-"), QStringLiteral("8-"), QStringLiteral("8-"),
                    QStringLiteral("8-")};
    v.setDigits = QStringLiteral("2-5");
    v.setOwnTags = {QStringLiteral("Artist"), QStringLiteral("XPComment")};
    v.pathToExiftool = QStringLiteral("/usr/bin/exiftool");
    v.pathToffmpeg = QStringLiteral("/opt/my tools/ffmpeg");
    v.pathTodcraw = QStringLiteral("/home/ümit/$(dcraw)");
    // The first entry of each recent list carries its index, so a list read into the wrong slot
    // fails the comparison.
    for (int i = 0; i < RecentListCount; ++i)
        v.recentLists[i] = {QStringLiteral("entry %1").arg(i), QString(), QStringLiteral("Ærø 'x'")};
    return v;
}

// Reads the text into a copy of start. Fields the text does not reach keep their values from
// start, as the default-file test checks with a path and a recent list.
PreferenceValues readText(const QString &text, PreferenceValues start = {})
{
    readPreferenceText(text, start);
    return start;
}

} // namespace

// The default text is checked against its literal form, then read back over values that must
// survive the read.
TEST(PreferenceFormat, DefaultFileIsTheKnownTextAndReadsBackToFirstStartSettings)
{
    QString expected = QStringLiteral(
        "[artist]\n\n[keyword]\n\n[adrbook]\n1\n\n[coordinate]\n52.139614\n6.2078\n\n[camera]\n\n"
        "[dates_order]\n0-DateTimeOriginal\n1-CreateDate\n2-DateTimeDigitized\n3-GPSDateTime\n"
        "4-SubSecDateTimeOriginal\n5-ModifyDate\n6-FileModifyDate\n7-\n\n"
        "[numbers_order]\n0-SequenceNumber\n1-ImageNumber\n2-ImageCount\n3-ShutterCount\n"
        "4-ShotNumberSincePowerUp\n8-\n8-\n8-\n8-\n\n"
        "[numbers_digits]\n0-3\n1-4\n2-5\n3-6\n\n[paths]\n\n[owntags]\n\n[rename_patterns]\n\n");
    // One empty section for each recent list, in RecentListNames order, between [rename_patterns]
    // and the closing [--].
    for (const char *name : RecentListNames)
        expected += QStringLiteral("[%1]\n\n").arg(QLatin1String(name));
    expected += QStringLiteral("[--]\n\n");
    EXPECT_EQ(defaultPreferenceText(), expected);

    // The default text has no lines under [paths] or the recent-list sections, so reading it must
    // leave these fields as they were set.
    PreferenceValues start;
    start.pathToExiftool = QStringLiteral("/kept");
    start.recentLists[3] = {QStringLiteral("kept")};
    const PreferenceValues v = readText(defaultPreferenceText(), start);
    EXPECT_TRUE(v.setArtist.isEmpty());
    EXPECT_TRUE(v.setKeywords.isEmpty());
    EXPECT_TRUE(v.setCamera.isEmpty());
    EXPECT_TRUE(v.setOwnTags.isEmpty());
    EXPECT_TRUE(v.alwAdrbook);
    EXPECT_EQ(v.setCoords, QStringList({"52.139614", "6.2078"}));
    EXPECT_EQ(v.setDates, defaultDateOrder() + QStringList{"7-"});
    EXPECT_EQ(v.setNumbers, defaultNumberOrder().mid(0, 5) + QStringList({"8-", "8-", "8-", "8-"}));
    EXPECT_EQ(v.setDigits, "3-6"); // the last of the four digit lines wins
    EXPECT_EQ(v.pathToExiftool, "/kept");
    EXPECT_EQ(v.recentLists[3], QStringList{"kept"});
}

// Writes fullValues, reads the text back and compares it field by field, then writes it again.
TEST(PreferenceFormat, RoundTripKeepsEveryValueTheFormatCanHold)
{
    const PreferenceValues written = fullValues();
    const PreferenceValues back = readText(writePreferenceText(written));
    EXPECT_EQ(back.setArtist, written.setArtist);
    EXPECT_EQ(back.setKeywords, written.setKeywords);
    EXPECT_EQ(back.alwAdrbook, written.alwAdrbook);
    EXPECT_EQ(back.setCoords, written.setCoords);
    EXPECT_EQ(back.setCamera, written.setCamera);
    EXPECT_EQ(back.setDates, written.setDates); // seven written, the eighth "7-" padded again
    EXPECT_EQ(back.setNumbers, written.setNumbers);
    EXPECT_EQ(back.setDigits, written.setDigits);
    EXPECT_EQ(back.setOwnTags, written.setOwnTags);
    EXPECT_EQ(back.pathToExiftool, written.pathToExiftool);
    EXPECT_EQ(back.pathToffmpeg, written.pathToffmpeg);
    EXPECT_EQ(back.pathTodcraw, written.pathTodcraw);
    // The list name is added to any failure, so it shows which recent list differs.
    for (int i = 0; i < RecentListCount; ++i)
        EXPECT_EQ(back.recentLists[i], written.recentLists[i]) << RecentListNames[i];

    // Written again, the text is the same: nothing drifts from one save to the next.
    EXPECT_EQ(writePreferenceText(back), writePreferenceText(written));
}

TEST(PreferenceFormat, ValuesThatBeginWithABracketComeBackExactly)
{
    // The writer puts a blank in front of a line that, after its blanks, begins with "[";
    // the reader takes exactly that blank off.
    for (const char *value : {"[Studio] X", " [Studio] X", "   [", "[", " x", "x [y"}) {
        SCOPED_TRACE(value);
        // The value goes into a recent list, a date-order entry and a path, so the blank rule is
        // checked on list, order and path lines alike.
        PreferenceValues v = fullValues();
        v.recentLists[4] = {QString::fromUtf8(value), QStringLiteral("b")};
        v.setDates[0] = QString::fromUtf8(value);
        v.pathToExiftool = QString::fromUtf8(value);
        const QString text = writePreferenceText(v);
        const PreferenceValues back = readText(text);
        EXPECT_EQ(back.recentLists[4], v.recentLists[4]);
        EXPECT_EQ(back.setDates, v.setDates);
        EXPECT_EQ(back.pathToExiftool, v.pathToExiftool);
        // Writing what was read gives the first text again: the reader takes off exactly the one
        // blank the writer adds, so a "[" value does not gain a blank with each save.
        EXPECT_EQ(writePreferenceText(back), text);
    }

    // Files written before: the blank in front of "[" was the writer's; other lines as read.
    const PreferenceValues old = readText(QStringLiteral(
        "[last10docnames]\n [Studio] X{|} [Studio] Y\n[last10artists]\n Ann{|}[Bob]\n[paths]\n [x]/exiftool{|} [y]\n"));
    // The blank is taken off only at the start of a line, before "[". " [Studio] Y" comes after
    // {|} on the same line and keeps its blank, and " Ann" keeps its blank because no "[" follows
    // it.
    EXPECT_EQ(old.recentLists[0], QStringList({"[Studio] X", " [Studio] Y"}));
    EXPECT_EQ(old.recentLists[1], QStringList({" Ann", "[Bob]"}));
    // On the paths line only the leading blank before "[x]" goes. The ffmpeg part " [y]" keeps its
    // blank.
    EXPECT_EQ(old.pathToExiftool, "[x]/exiftool");
    EXPECT_EQ(old.pathToffmpeg, " [y]");
}

// The writer turns line breaks inside values into blanks, so no value can start a line that the
// reader takes as a header or a new entry.
TEST(PreferenceFormat, LineBreaksInsideValuesCannotOpenSectionsOrSplitRecords)
{
    PreferenceValues v = fullValues();
    // The first artist mixes LF, CRLF and header-like text, with "{|}" as plain text in a preset.
    // The second holds only blanks around a break, so it is trimmed to nothing and dropped.
    v.setArtist = {QStringLiteral("Ann\n[paths]\r\nevil{|}x"), QStringLiteral("  \n  ")};
    v.setDates[0] = QStringLiteral("0-Date\rTimeOriginal");
    v.setDigits = QStringLiteral("2\n5");
    v.pathToffmpeg = QStringLiteral("/bin/ff\nmpeg");
    v.recentLists[0] = {QStringLiteral("a\nb"), QStringLiteral("c")};

    const QString text = writePreferenceText(v);
    const PreferenceValues back = readText(text);
    // A CRLF becomes one blank, not two: "Ann\n[paths]\r\nevil" reads back as "Ann [paths] evil".
    EXPECT_EQ(back.setArtist, QStringList{"Ann [paths] evil{|}x"});
    EXPECT_EQ(back.setDates[0], "0-Date TimeOriginal");
    EXPECT_EQ(back.setDigits, "2 5");
    // pathToExiftool shares the paths line with the broken ffmpeg path and must come back
    // unchanged.
    EXPECT_EQ(back.pathToExiftool, v.pathToExiftool);
    EXPECT_EQ(back.pathToffmpeg, "/bin/ff mpeg");
    // The break in "a\nb" becomes a blank, and the list still has two entries.
    EXPECT_EQ(back.recentLists[0], QStringList({"a b", "c"}));
}

// List entries lose surrounding blanks, and empty ones are dropped; an order line is written with
// its blanks.
TEST(PreferenceFormat, WriterTrimsAndDropsEmptyListEntriesButKeepsOrdersAsTheyAre)
{
    PreferenceValues v = fullValues();
    v.setArtist = {QStringLiteral("  Ann  "), QString(), QStringLiteral("   ")};
    v.setOwnTags = {QStringLiteral(" Artist\t")};
    v.setDates = {QStringLiteral(" 0-DateTimeOriginal ")};
    const QString text = writePreferenceText(v);
    // Of the three artist entries, only "Ann" is left, trimmed.
    EXPECT_TRUE(text.startsWith(QStringLiteral("[artist]\nAnn\n\n[keyword]\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("[owntags]\nArtist\n\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("[dates_order]\n 0-DateTimeOriginal \n\n[numbers_order]")));
    // The last recent list ends the text, and its empty middle entry stays as "{|}{|}": recent
    // lists keep empty entries, unlike presets.
    EXPECT_TRUE(text.endsWith(QStringLiteral("[last10LensApertureFMaxs]\nentry 13{|}{|}Ærø 'x'\n[--]\n\n")));
}

// Each case reads one text into default-constructed values and checks the fields it touches
// through its own lambda.
TEST(PreferenceFormat, ReaderHandlesLineEndsHeadersAndStrayLines)
{
    struct Case {
        const char *name;
        QString text;
        std::function<void(const PreferenceValues &)> check;
    };
    const Case cases[] = {
        {"empty file gives the defaults", QString(),
         [](const PreferenceValues &v) {
             EXPECT_TRUE(v.setArtist.isEmpty());
             EXPECT_TRUE(v.alwAdrbook);
             // Even an empty file gets the two default coordinates, the default orders and the
             // "0-3" digits.
             EXPECT_EQ(v.setCoords, QStringList({"52.139614", "6.2078"}));
             EXPECT_EQ(v.setDates, defaultDateOrder());
             EXPECT_EQ(v.setNumbers, defaultNumberOrder());
             EXPECT_EQ(v.setDigits, "0-3");
         }},
        {"CR-only line ends", QStringLiteral("[artist]\rA\rB\r[camera]\r C \r"),
         [](const PreferenceValues &v) {
             // A lone CR ends a line just as LF does, and " C " is trimmed because camera lines
             // are trimmed.
             EXPECT_EQ(v.setArtist, QStringList({"A", "B"}));
             EXPECT_EQ(v.setCamera, QStringList{"C"});
         }},
        {"CRLF line ends and a byte-order mark",
         QChar(0xFEFF) + QStringLiteral("[artist]\r\nA\r\n\r\n[owntags]\r\nArtist\r\n"),
         [](const PreferenceValues &v) {
             // The mark at the start is dropped before the header is matched, and the blank line
             // between sections adds no entry.
             EXPECT_EQ(v.setArtist, QStringList{"A"});
             EXPECT_EQ(v.setOwnTags, QStringList{"Artist"});
         }},
        {"headers ignore letter case but not blanks",
         QStringLiteral("[ARTIST]\nA\n[keyword]\nK\n [artist]\n[artist] \nB\n"),
         [](const PreferenceValues &v) {
             // "[ARTIST]" matches artist despite its letter case, so A is the only artist; later
             // lines go to the open keyword section.
             EXPECT_EQ(v.setArtist, QStringList{"A"});
             // " [artist]" is data of the open section (read without the blank that the
             // writer puts there); "[artist] " is no header at all.
             EXPECT_EQ(v.setKeywords, QStringList({"K", "[artist]", "B"}));
         }},
        {"data before the first header and under [--] is ignored; a header after [--] reopens",
         QStringLiteral("stray\n[--]\nlost\n[unknown]\nlost too\n[artist]\nA\n"),
         [](const PreferenceValues &v) { EXPECT_EQ(v.setArtist, QStringList{"A"}); }},
        {"unknown header leaves the section open; repeated header appends",
         QStringLiteral("[artist]\nA\n[rename_patterns]\nB\n[camera]\nC\n[artist]\nD\n"),
         [](const PreferenceValues &v) {
             // B, under [rename_patterns], lands in the artist section that is still open, and the
             // second [artist] adds D after A and B instead of replacing them.
             EXPECT_EQ(v.setArtist, QStringList({"A", "B", "D"}));
             EXPECT_EQ(v.setCamera, QStringList{"C"});
         }},
        {"preset lines are kept as read, camera and favourite lines trimmed",
         QStringLiteral("[keyword]\n  K  \n[camera]\n  C  \n[owntags]\n  T  \n"),
         [](const PreferenceValues &v) {
             // Keyword presets keep their blanks, while camera and own-tag lines lose them.
             EXPECT_EQ(v.setKeywords, QStringList{"  K  "});
             EXPECT_EQ(v.setCamera, QStringList{"C"});
             EXPECT_EQ(v.setOwnTags, QStringList{"T"});
         }},
        {"short orders are padded, long ones kept whole",
         QStringLiteral("[dates_order]\n0-A\n1-B\n2-C\n[numbers_order]\n0-1\n1-2\n2-3\n3-4\n4-5\n5-6\n6-7\n7-8\n0-9\n1-10\n"),
         [](const PreferenceValues &v) {
             // Three dates get five "7-" entries to make eight. The ten number lines are all kept,
             // so the last one is "1-10".
             EXPECT_EQ(v.setDates, QStringList({"0-A", "1-B", "2-C", "7-", "7-", "7-", "7-", "7-"}));
             EXPECT_EQ(v.setNumbers.size(), 10);
             EXPECT_EQ(v.setNumbers.last(), "1-10");
         }},
        {"digits: last line wins, wrong length falls back",
         QStringLiteral("[numbers_digits]\n1-4\n2-5\n"),
         [](const PreferenceValues &v) { EXPECT_EQ(v.setDigits, "2-5"); }},
        {"digits of four characters", QStringLiteral("[numbers_digits]\n1-44\n"),
         [](const PreferenceValues &v) { EXPECT_EQ(v.setDigits, "0-3"); }},
        {"adrbook is true only for exactly \"1\"; last line wins",
         QStringLiteral("[adrbook]\n1\n 1\n"),
         [](const PreferenceValues &v) { EXPECT_FALSE(v.alwAdrbook); }},
        {"adrbook without a data line stays true", QStringLiteral("[adrbook]\n\n"),
         [](const PreferenceValues &v) { EXPECT_TRUE(v.alwAdrbook); }},
        {"paths with missing parts are emptied",
         QStringLiteral("[paths]\n/a/exiftool{|}/b/ffmpeg{|}/c/dcraw\n/x/exiftool\n"),
         [](const PreferenceValues &v) {
             // The last paths line wins as a whole: "/x/exiftool" has no second or third part, so
             // ffmpeg and dcraw are emptied instead of kept from the first line.
             EXPECT_EQ(v.pathToExiftool, "/x/exiftool");
             EXPECT_TRUE(v.pathToffmpeg.isEmpty());
             EXPECT_TRUE(v.pathTodcraw.isEmpty());
         }},
        {"paths of separators only and extra parts",
         QStringLiteral("[paths]\n{|}{|}\n[last10artists]\nA{|}B\n[paths]\n a {|}b{|}c{|}d\n"),
         [](const PreferenceValues &v) {
             // The later line " a {|}b{|}c{|}d" wins. Its parts keep their blanks, the third part
             // "c" becomes dcraw and "d" is not used. The recent list between the two [paths]
             // sections is read on its own.
             EXPECT_EQ(v.pathToExiftool, " a ");
             EXPECT_EQ(v.pathTodcraw, "c");
             EXPECT_EQ(v.recentLists[1], QStringList({"A", "B"}));
         }},
        {"a single coordinate gets the default longitude beside it",
         QStringLiteral("[coordinate]\n40.0\n"),
         [](const PreferenceValues &v) { EXPECT_EQ(v.setCoords, QStringList({"40.0", "6.2078"})); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // readText starts from default-constructed values, so each check sees only what the text
        // and the reader's fallbacks give.
        c.check(readText(c.text));
    }
}

// Junk, half a file, a bare header and a zero character must still leave the fallbacks in place:
// two coordinates, seven dates and eight numbers at least, and three-character digits.
TEST(PreferenceFormat, ReaderSurvivesBinaryAndTruncatedInput)
{
    QByteArray junk;
    // Fixed byte junk, so a failure repeats the same way from run to run.
    for (int i = 0; i < 20000; ++i)
        junk.append(char((i * 7919 + 13) % 256));
    // Half the length of a full file ends somewhere inside its text, which leaves a last line cut
    // short.
    const QString full = writePreferenceText(fullValues());
    for (const QString &text : {QString::fromUtf8(junk), full.left(full.size() / 2),
                                QStringLiteral("[paths]"), QStringLiteral("[dates_order]\n\0\n")}) {
        const PreferenceValues v = readText(text);
        EXPECT_GE(v.setCoords.size(), 2);
        EXPECT_GE(v.setDates.size(), 7);
        EXPECT_GE(v.setNumbers.size(), 8);
        // setDigits keeps its three-character form, like "0-3", whatever the input was.
        EXPECT_EQ(v.setDigits.size(), 3);
    }
    // The first half of a good file still yields the presets it holds.
    EXPECT_EQ(readText(full.left(full.indexOf(QStringLiteral("[camera]")))).setArtist,
              fullValues().setArtist);
}
