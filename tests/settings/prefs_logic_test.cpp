// The preferences window's decisions, without the window.
#include "settings/prefs_logic.h"

#include <gtest/gtest.h>

// Each stored search-order entry reads "number-name", and popupRowForEntry goes by the leading
// number alone. If that number is past the last row, the result is the list's empty row, or row 0
// when the list has none. Text that does not open with a digit gives row 0 in the cases here, so a
// hand-edited or damaged entry still selects a real row.
TEST(SearchOrder, StoredEntriesSelectTheirRowOrTheFallback)
{
    // The flag adds an empty row at the end of each list. datesEmpty has it at row 10, while dates
    // ends before row 10, which is why "10-" gives 10 in one list and 0 in the other.
    const QStringList dates = dateOrderRows(false), datesEmpty = dateOrderRows(true);
    const QStringList first = numberOrderRows(false), numbers = numberOrderRows(true);
    // digitRows stores a row as its index and its text, so row 2 is "2-5". With four rows, "4-7"
    // points past the end and falls back to row 0, because the list has no empty row.
    const QStringList digits = digitRows();
    struct Case {
        const char *entry;
        // The case holds a reference to one of the lists built above, so every case tests the very
        // list it names.
        const QStringList &rows;
        // row is the expected result. A number as long as 99999999999999 does not fit an int, yet
        // it still lands on the empty row of datesEmpty and not on some other valid row.
        int row;
    } cases[] = {
        {"0-DateTimeOriginal", dates, 0},
        {"9-CreationDate", dates, 9},
        {"2-CreateDate", dates, 2},      // the number counts, not the name
        {"7-", dates, 7},                // a padded place selects "ContentCreateDate"
        {"10-", datesEmpty, 10},         // two digits select the empty row again
        {"10-", dates, 0},               // no empty row here: row 0
        {"12-", datesEmpty, 10},         // beyond the rows: the empty row
        {"99999999999999-", datesEmpty, 10},
        {"8-", numbers, 8},
        {"8-", first, 0},
        {"2-5", digits, 2},
        {"4-7", digits, 0},
        {"", dates, 0},
        {" 2-CreateDate", dates, 0},
        {"-3", dates, 0},
        {"A-", dates, 0},
    };
    // The entry text goes into the failure message, so a broken case shows which input it was.
    for (const Case &c : cases)
        EXPECT_EQ(popupRowForEntry(QString::fromLatin1(c.entry), c.rows), c.row) << c.entry;
}

// This is a round trip over every row of all five lists: searchOrderEntry writes a row as text,
// and popupRowForEntry must read that text back as the same row. A change to either function that
// breaks this would make Save pick different rows than the user chose.
TEST(SearchOrder, EveryRowSurvivesSaveAndReopen)
{
    for (const QStringList &rows : {dateOrderRows(false), dateOrderRows(true), numberOrderRows(false),
                                    numberOrderRows(true), digitRows()})
        for (int row = 0; row < rows.size(); ++row)
            EXPECT_EQ(popupRowForEntry(searchOrderEntry(row, rows), rows), row) << rows.value(row).toStdString();

    // The row number and the row text are joined by "-". The empty row keeps only its number and
    // the dash, as in "10-".
    EXPECT_EQ(searchOrderEntry(2, dateOrderRows(false)), "2-DateTimeDigitized");
    EXPECT_EQ(searchOrderEntry(10, dateOrderRows(true)), "10-");
    EXPECT_EQ(searchOrderEntry(3, digitRows()), "3-6");
    // No selected row: the empty row, or row 0 where there is none.
    EXPECT_EQ(searchOrderEntry(-1, numberOrderRows(true)), "8-");
    EXPECT_EQ(searchOrderEntry(-1, digitRows()), "0-3");
    // An index past the end (42) is handled like no selection. numberOrderRows(false) has no empty
    // row, so the result falls to row 0, "0-SequenceNumber".
    EXPECT_EQ(searchOrderEntry(42, numberOrderRows(false)), "0-SequenceNumber");
}

// Index 0 of the list holds the latitude and index 1 the longitude; the preset at index 2 follows
// them. Blank or whitespace-only input returns Kept and leaves every entry as it was, so nothing
// moves into the default slots.
TEST(DefaultCoordinates, BlankFieldsNeverShiftThePresets)
{
    const QStringList stored = {"52.1", "6.2", "Preset\x01" "1\x01" "2"};
    for (const char *blank : {"", "   ", "\t"}) {
        QStringList coords = stored;
        EXPECT_EQ(storeDefaultCoordinate(coords, 0, QString::fromLatin1(blank)), CoordinateField::Kept);
        EXPECT_EQ(storeDefaultCoordinate(coords, 1, QString::fromLatin1(blank)), CoordinateField::Kept);
        EXPECT_EQ(coords, stored);
    }
    // The list starts empty, and index 1 is stored. Index 0 is first filled with the default
    // latitude 52.139614, so the typed "7" lands at index 1 as a longitude and not at index 0.
    QStringList none;
    EXPECT_EQ(storeDefaultCoordinate(none, 1, QStringLiteral("7")), CoordinateField::Stored);
    EXPECT_EQ(none, QStringList({"52.139614", "7"}));
}

TEST(DefaultCoordinates, OnlyNumbersInRangeAreStored)
{
    const QStringList stored = {"52.1", "6.2", "Preset\x01" "1\x01" "2"};
    struct Case {
        int index;
        const char *typed;
        const char *kept; // empty: refused
    };
    // Accepted text keeps its sign and lone dot ("+90", ".5", "7.") and loses only the outer
    // spaces (" -6.2078 "). The limits include their ends: latitude accepts ±90 and refuses
    // 90.0001 or -91, longitude accepts 180 and refuses 180.5. The zero-padded "52" is refused
    // even though its value is in range.
    const Case cases[] = {
        {0, "48.8566", "48.8566"}, {1, " -6.2078 ", "-6.2078"}, {0, "+90", "+90"}, {0, "-90.0", "-90.0"},
        {1, "180", "180"},         {1, "-179.99", "-179.99"},   {0, ".5", ".5"},   {1, "7.", "7."},
        // Text that would open a section, or shift the presets behind the defaults.
        {0, "[camera]", ""},       {0, "[52.1", ""},            {1, "6.2]", ""},
        // Out of range, decimal commas, words, exponents, several numbers, line breaks.
        {0, "90.0001", ""},        {1, "180.5", ""},            {0, "-91", ""},    {0, "4,5", ""},
        {1, "east", ""},           {0, "1e1", ""},              {0, "52.1 6.2", ""}, {0, "52.1\n[camera]", ""},
        {1, "nan", ""},            {1, "inf", ""},              {0, "-", ""},      {0, ".", ""},
        {0, "\xd9\xa5", ""}, // an Arabic-Indic five (UTF-8): digits are ASCII only
        {0, "00000000000000000000000000000000052", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        QStringList coords = stored;
        const CoordinateField result = storeDefaultCoordinate(coords, c.index, QString::fromUtf8(c.typed));
        // An empty kept string marks a case that must be refused. The whole list must then equal
        // what was stored, presets included, so a refused field never partly changes the list.
        if (*c.kept) {
            EXPECT_EQ(result, CoordinateField::Stored);
            QStringList expected = stored;
            expected[c.index] = QString::fromLatin1(c.kept);
            EXPECT_EQ(coords, expected);
        } else {
            EXPECT_EQ(result, CoordinateField::Refused);
            EXPECT_EQ(coords, stored);
        }
    }
}

// Braces, bars and brackets on their own are accepted. The sequence "{|}", a line feed, a carriage
// return or a NUL anywhere in the path makes it unstorable. An empty path is storable.
TEST(ToolPaths, PathsTheFileCannotKeepWholeAreNotStorable)
{
    EXPECT_TRUE(isStorableToolPath(QStringLiteral("/usr/bin/exiftool")));
    EXPECT_TRUE(isStorableToolPath(QStringLiteral("/opt/a {b} |c| [d]/exiftool")));
    EXPECT_TRUE(isStorableToolPath(QString()));
    for (const char *bad : {"/opt/x{|}/exiftool", "{|}", "/a/exiftool{|}/b/ffmpeg", "/a\n/exiftool", "/a\r/exiftool"})
        EXPECT_FALSE(isStorableToolPath(QString::fromLatin1(bad))) << bad;
    // The NUL is added as QChar(0) because a C string literal would end at it.
    EXPECT_FALSE(isStorableToolPath(QStringLiteral("/a") + QChar(0) + QStringLiteral("/exiftool")));
}

// Tags are compared with the writable list without regard to case, so "ARTIST" matches "artist".
TEST(FavouriteTags, OnlyWritableTagsAreKeptAndTheOthersMarked)
{
    const QStringList writable = {"artist", "make", "model", "xpcomment"};
    const QString unknown = QStringLiteral("unknown tag.");

    // Blank text: nothing stored, the area stays as it is.
    FavouriteTagCheck r = checkFavouriteTags(QStringLiteral(" \n "), QString(), writable, unknown);
    EXPECT_FALSE(r.failed);
    EXPECT_FALSE(r.rewriteText);
    EXPECT_TRUE(r.accepted.isEmpty());

    // Separators only: nothing stored, the area emptied.
    r = checkFavouriteTags(QStringLiteral(",;"), QString(), writable, unknown);
    EXPECT_FALSE(r.failed);
    // Separators count as content, unlike blank text, so the area is rewritten, here to nothing.
    EXPECT_TRUE(r.rewriteText);
    EXPECT_EQ(r.text, "");

    // Typed case is kept; the same tag in another case is stored once.
    r = checkFavouriteTags(QStringLiteral("x"), QStringLiteral("ARTIST, artist, Make"), writable, unknown);
    EXPECT_FALSE(r.failed);
    // The first spelling of a tag wins: "ARTIST" comes before "artist", so it is the one stored.
    EXPECT_EQ(r.accepted, QStringList({"ARTIST", "Make"}));

    // Unknown tags are marked and sorted to the top; every entry is examined; an old mark
    // is not marked again but still fails.
    r = checkFavouriteTags(QStringLiteral("x"),
                           QStringLiteral("Artist, Bogus, ? Old <-- unknown tag., Make, $(rm)"),
                           writable, unknown);
    // One unknown entry is enough to set failed. accepted still holds the writable tags in typed
    // order, so a failing check still reports what it could take.
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.accepted, QStringList({"Artist", "Make"}));
    // Unknown lines come first in character order ("$" sorts before letters), then the accepted
    // tags, one per line. The old mark "? Old <-- unknown tag." comes back once, not marked a
    // second time. "$(rm)" appears here only as text.
    EXPECT_EQ(r.text, QStringLiteral("? $(rm) <-- unknown tag.\n? Bogus <-- unknown tag.\n"
                                     "? Old <-- unknown tag.\nArtist\nMake"));

    // No writable tags at all: every tag fails.
    r = checkFavouriteTags(QStringLiteral("x"), QStringLiteral("Artist"), {}, unknown);
    EXPECT_TRUE(r.failed);
    EXPECT_TRUE(r.accepted.isEmpty());
}

// Leading blank lines and leading spaces are dropped, while blank lines inside and a trailing line
// break are kept. "Make\n" therefore becomes "Make\n\nModel". A tag already present is appended
// again.
TEST(FavouriteTags, DoubleClickAppendsOnANewLine)
{
    struct Case {
        const char *text, *tag, *expected;
    } cases[] = {
        {"", "Artist", "Artist"},
        {"  \n", "Artist", "Artist"},
        {"Artist", "Artist", "Artist\nArtist"},
        {"Make\n", "Model", "Make\n\nModel"},
        {"\n  Make\n\nLens", "Model", "Make\n\nLens\nModel"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(appendFavouriteTag(QString::fromLatin1(c.text), QString::fromLatin1(c.tag)),
                  QString::fromLatin1(c.expected))
            << c.text;
}

// Matching is a case-insensitive substring test on the untrimmed filter. Order and duplicates are
// kept, and an empty filter returns the whole list.
TEST(TagListFilter, KeepsTagsContainingTheTextInAnyCase)
{
    const QStringList tags = {"createdate", "datetimeoriginal", "modifydate", "make", "make"};
    struct Case {
        const char *filter;
        QStringList shown;
    } cases[] = {
        {"", tags},
        {"DATE", {"createdate", "datetimeoriginal", "modifydate"}},
        {"date", {"createdate", "datetimeoriginal", "modifydate"}},
        {"time", {"datetimeoriginal"}},
        {"mak", {"make", "make"}},
        {"zzz", {}},
        {" date", {}}, // not trimmed
    };
    for (const Case &c : cases)
        EXPECT_EQ(filterTagList(tags, QString::fromLatin1(c.filter)), c.shown) << c.filter;
    EXPECT_TRUE(filterTagList({}, QStringLiteral("a")).isEmpty());
}

// A tag is skipped when a cell already names it, ignoring case and a "? " mark, so "artist" and "?
// Make" cover Artist and Make. Model and Lens take the empty cells 1 and 3. The " " cell is not
// empty, so Flash finds no cell and is left out.
TEST(FavouriteTags, NewTagsGoToEmptyNameCellsOfTheGrid)
{
    const QStringList cells = {"artist", "", "? Make", "", " "};
    const auto placed = placeNewFavouriteTags({"Artist", "Make", "Model", "Lens", "Flash"}, cells);
    ASSERT_EQ(placed.size(), 2);
    EXPECT_EQ(placed[0], qMakePair(1, QStringLiteral("Model")));
    EXPECT_EQ(placed[1], qMakePair(3, QStringLiteral("Lens")));
    EXPECT_TRUE(placeNewFavouriteTags({"Artist"}, {}).isEmpty());
}

// A found path with an answer becomes both the stored path and the field text, unmarked.
TEST(ToolPaths, AFailedCheckKeepsThePathThatWorked)
{
    ToolCheckOutcome o = toolCheckOutcome(true, "/usr/bin/exiftool", "/typed", "/old");
    EXPECT_EQ(o.storedPath, "/usr/bin/exiftool");
    EXPECT_EQ(o.fieldText, "/usr/bin/exiftool");
    EXPECT_FALSE(o.marked);

    // Otherwise the old working path stays stored and the field keeps the typed text. The field is
    // marked so the user sees that the typed path was not taken.
    for (const bool found : {false, true}) { // "found" with an empty answer counts as nothing
        o = toolCheckOutcome(found, QString(), "/typed", "/old");
        EXPECT_EQ(o.storedPath, "/old");
        EXPECT_EQ(o.fieldText, "/typed");
        EXPECT_TRUE(o.marked);
    }
}
