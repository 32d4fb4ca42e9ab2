// Reading and writing the preference file through the application object.
#include "mainwindow/recent_entries.h"
#include "settings/preference_file.h"
#include "settings/preference_format.h"
#include "settings_fixture.h"
#include "platform/test_seams.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <functional>

namespace {

const QString S1 = QString(QChar(1));

// The state that the golden file holds, with the untidy entries the writer must clean.
void setGoldenState(App &a)
{
    // Four untidy artist entries: blanks at the start and after the separator, an empty entry, an
    // entry holding a newline, and one of only blanks. The read-back test expects two: the first
    // trimmed on both sides of S1, and the newline turned into a space.
    a.setArtist = {QStringLiteral("  Ann Smith") + S1 + QStringLiteral("(c) Ann "), QString(),
                   QStringLiteral("line one\nline two"), QStringLiteral("   ")};
    a.setKeywords = {QStringLiteral("Trips")};
    a.alwAdrbook = false;
    a.setCoords = {QStringLiteral("48.85"), QStringLiteral("2.35"),
                   QStringLiteral("Paris") + S1 + QStringLiteral("48.85") + S1 + QStringLiteral("2.35")};
    a.setCamera = {QStringLiteral("Nikon Z6 ")};
    // Eight date entries of the form number-dash-tag; the last five have no tag, and the read-back
    // test checks only the first four.
    a.setDates = {QStringLiteral("0-DateTimeOriginal"), QStringLiteral("5-ModifyDate"),
                  QStringLiteral("1-CreateDate"), QStringLiteral("10-"), QStringLiteral("7-"),
                  QStringLiteral("7-"), QStringLiteral("7-"), QStringLiteral("7-")};
    a.setNumbers = {QStringLiteral("1-ImageNumber"), QStringLiteral("0-SequenceNumber")};
    // Two named entries plus seven "8-" entries make the nine that the read-back test counts.
    for (int i = 0; i < 7; ++i)
        a.setNumbers << QStringLiteral("8-");
    a.setDigits = QStringLiteral("2-5");
    a.setOwnTags = {QStringLiteral("Artist"), QStringLiteral("XPComment")};
    a.pathToExiftool = QStringLiteral("/usr/bin/exiftool");
    a.pathToffmpeg = QStringLiteral("/opt/my tools/ffmpeg");
    // Cleared for the golden file; the read-back test sets it again so that a read path shows as a
    // value rather than as an empty string.
    a.pathTodcraw.clear();
    // The recent lists carry a newline, an empty entry and a non-ASCII letter, so the golden file
    // fixes how the writer stores each of them.
    a.last10docnames = {QStringLiteral("Holiday"), QStringLiteral("Wedding\n2024")};
    a.last10copyrights = {QStringLiteral("(c) me"), QString(), QStringLiteral("(c) Ümit")};
    a.last10LensApertureFMaxs = {QStringLiteral("2.8"), QStringLiteral("4")};
}

} // namespace

// Writes with mode "S" and compares the whole text to the golden file in the source tree, so any
// change in cleaning, order or quoting shows as a text difference.
TEST_F(SettingsTest, WrittenFileMatchesTheGoldenFile)
{
    setGoldenState(app());
    ASSERT_TRUE(app().Preferences(QStringLiteral("S")));
    const QByteArray golden = readAll(QStringLiteral(TARVELIN_SOURCE_DIR "/tests/settings/data/golden-prefs.ini"));
    // Keeps a golden file that reads as empty from passing against an empty written file.
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(QString::fromUtf8(readAll(prefsPath())), QString::fromUtf8(golden));
}

TEST_F(SettingsTest, EverySettingComesBackThroughTheFile)
{
    App &a = app();
    setGoldenState(a);
    // Give every recent list its own content, so a list read into the wrong member shows.
    QStringList *lists[] = {&a.last10docnames, &a.last10artists, &a.last10copyrights,
                            &a.last10EditEXIFdates, &a.last10FilenamePatterns, &a.last10CameraMakes,
                            &a.last10CameraModels, &a.last10EditExtraInfos, &a.last10LensMakes,
                            &a.last10LensModels, &a.last10LensFocalMins, &a.last10LensFocalMaxs,
                            &a.last10LensApertureFMins, &a.last10LensApertureFMaxs};
    // List i gets {RecentListNames[i], "#i"}, e.g. list 2 becomes {RecentListNames[2], "#2"}. Both
    // arrays of pointers must run in the order of RecentListNames, or a list is paired with
    // another list's name.
    for (int i = 0; i < RecentListCount; ++i)
        *lists[i] = {QString::fromLatin1(RecentListNames[i]), QStringLiteral("#%1").arg(i)};
    a.pathTodcraw = QStringLiteral("/usr/bin/simple_dcraw");
    ASSERT_TRUE(a.Preferences(QStringLiteral("S")));

    // After the reset, b is expected to hold only what mode "R" reads back from the file written
    // above.
    testsupport::resetApplication();
    App &b = app();
    b.Preferences(QStringLiteral("R"));
    // Shows the writer's cleaning: the empty and all-blank entries are gone, ends are trimmed, and
    // "line one\nline two" comes back as one line.
    EXPECT_EQ(b.setArtist, QStringList({QStringLiteral("Ann Smith") + S1 + QStringLiteral("(c) Ann"),
                                        QStringLiteral("line one line two")}));
    EXPECT_EQ(b.setKeywords, QStringList{"Trips"});
    EXPECT_FALSE(b.alwAdrbook);
    EXPECT_EQ(b.setCoords.size(), 3);
    EXPECT_EQ(b.setCamera, QStringList{"Nikon Z6"});
    EXPECT_EQ(b.setDates.mid(0, 4), QStringList({"0-DateTimeOriginal", "5-ModifyDate", "1-CreateDate", "10-"}));
    EXPECT_EQ(b.setNumbers.size(), 9);
    EXPECT_EQ(b.setDigits, "2-5");
    EXPECT_EQ(b.setOwnTags, QStringList({"Artist", "XPComment"}));
    EXPECT_EQ(b.pathToExiftool, "/usr/bin/exiftool");
    EXPECT_EQ(b.pathToffmpeg, "/opt/my tools/ffmpeg");
    EXPECT_EQ(b.pathTodcraw, "/usr/bin/simple_dcraw");
    QStringList *back[] = {&b.last10docnames, &b.last10artists, &b.last10copyrights,
                           &b.last10EditEXIFdates, &b.last10FilenamePatterns, &b.last10CameraMakes,
                           &b.last10CameraModels, &b.last10EditExtraInfos, &b.last10LensMakes,
                           &b.last10LensModels, &b.last10LensFocalMins, &b.last10LensFocalMaxs,
                           &b.last10LensApertureFMins, &b.last10LensApertureFMaxs};
    for (int i = 0; i < RecentListCount; ++i)
        EXPECT_EQ(*back[i], QStringList({QString::fromLatin1(RecentListNames[i]), QStringLiteral("#%1").arg(i)}));
}

TEST_F(SettingsTest, RecentEntryBeginningWithABracketStaysOneEntryFromStartToStart)
{
    // In the file's format a line that starts with "[" looks like a section heading (see
    // "[artist]" below). Three save-and-read rounds show that the entry neither splits nor grows
    // escapes from one start to the next.
    const QString entry = QStringLiteral("[Studio] X");
    app().last10artists = {entry};
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        ASSERT_TRUE(app().Preferences(QStringLiteral("S")));
        testsupport::resetApplication();
        app().Preferences(QStringLiteral("R"));
        EXPECT_EQ(app().last10artists, QStringList{entry});
        // Entered again, it is the entry the list already holds.
        app().last10artists = updateRecentList(app().last10artists, entry, false).list;
        EXPECT_EQ(app().last10artists, QStringList{entry});
    }
}

// A lower-case "r" with no file writes the default text first and then reads it. alwAdrbook, set
// false beforehand, comes back true from the defaults, while the recent list set beforehand
// survives the read.
TEST_F(SettingsTest, MissingFileIsWrittenWithDefaultsThenRead)
{
    app().alwAdrbook = false;
    app().last10artists = {QStringLiteral("kept")};
    app().Preferences(QStringLiteral("r"));
    EXPECT_EQ(QString::fromUtf8(readAll(prefsPath())), defaultPreferenceText());
    EXPECT_TRUE(app().alwAdrbook);
    EXPECT_EQ(app().setDigits, "3-6");
    EXPECT_EQ(app().setNumbers.size(), 9);
    EXPECT_EQ(app().setCoords, QStringList({"52.139614", "6.2078"}));
    EXPECT_EQ(app().last10artists, QStringList{"kept"});
}

// None of these four modes writes the file, reads it or touches the settings; setDigits stays
// empty because nothing was read. Then a lower-case "s" writes, so the mode letter counts in
// either case.
TEST_F(SettingsTest, OnlyModesRAndSDoAnything)
{
    app().setArtist = {QStringLiteral("A")};
    for (const char *mode : {"", "X", "read", "RS"})
        app().Preferences(QString::fromLatin1(mode));
    EXPECT_FALSE(QFileInfo::exists(prefsPath()));
    EXPECT_EQ(app().setArtist, QStringList{"A"});
    EXPECT_TRUE(app().setDigits.isEmpty());

    app().Preferences(QStringLiteral("s"));
    EXPECT_TRUE(QFileInfo::exists(prefsPath()));
}

TEST_F(SettingsTest, UnreadableFileIsNeverOverwrittenDuringThatRun)
{
    struct Case {
        const char *name;
        std::function<void(const QString &)> make;
    };
    // Two ways the file can be unreadable: a folder stands at its path, or it is larger than
    // MaxPreferenceFileBytes.
    const Case cases[] = {
        {"a folder in place of the file", [](const QString &p) { ASSERT_TRUE(QDir().mkpath(p)); }},
        {"a file far too large",
         [](const QString &p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("[artist]\nKeep me\n");
             // Growing the file to 4096 bytes past the limit puts it over the bound while keeping
             // the small text at its start.
             ASSERT_TRUE(f.resize(MaxPreferenceFileBytes + 4096)); // sparse: quick to make
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetApplication();
        QDir(configFolder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(configFolder()));
        c.make(prefsPath());
        const QFileInfo before(prefsPath());

        // Two answers are queued, but the test expects only one message to be shown.
        seams::scriptMessageAnswers({1, 1}); // the messages about the file answer at once
        app().Preferences(QStringLiteral("R"));
        // The flag marks the whole run: the defaults stay in use, and the path is named in the
        // single message.
        EXPECT_TRUE(app().prefsFileUnreadable);
        // The run goes on with the defaults...
        EXPECT_EQ(app().setDates, defaultDateOrder());
        EXPECT_EQ(app().setCoords.size(), 2);
        ASSERT_EQ(seams::messagesShown().size(), 1);
        EXPECT_TRUE(seams::messagesShown()[0].contains(prefsPath()));
        // ...and later saves leave the file alone, without a message each time.
        app().setArtist = {QStringLiteral("new")};
        // The save reports success yet leaves the file as it was. The file's kind and size are
        // compared before and after, and no second message appears.
        EXPECT_TRUE(app().Preferences(QStringLiteral("S")));
        EXPECT_EQ(seams::messagesShown().size(), 1);
        const QFileInfo after(prefsPath());
        EXPECT_EQ(after.isDir(), before.isDir());
        EXPECT_EQ(after.size(), before.size());
    }
}

TEST_F(SettingsTest, FailedWriteIsReportedAsFailure)
{
    // The configuration folder cannot be made: a plain file stands in its place.
    ASSERT_TRUE(writeAll(configFolder(), "not a folder"));
    seams::scriptMessageAnswers({1}); // the failure message answers at once
    EXPECT_FALSE(app().Preferences(QStringLiteral("S")));
    EXPECT_EQ(seams::messagesShown().size(), 1);
    EXPECT_EQ(readAll(configFolder()), QByteArray("not a folder"));

    // During a batch (a page change of the form writes the settings) the message waits for
    // the batch's end, where its own loop holds nothing up.
    app().isProcessing = true;
    // While isProcessing is set, the failure returns false at once and its message is held back;
    // processing events does not show it.
    EXPECT_FALSE(app().Preferences(QStringLiteral("S")));
    QCoreApplication::processEvents();
    EXPECT_EQ(seams::messagesShown().size(), 1);
    app().isProcessing = false;
    seams::scriptMessageAnswers({1});
    // Once isProcessing is cleared, the held message appears by itself, with the same text as the
    // first failure's message.
    EXPECT_TRUE(QTest::qWaitFor([] { return seams::messagesShown().size() == 2; }));
    EXPECT_EQ(seams::messagesShown().at(1), seams::messagesShown().at(0));
}
