// The preference file's encoding: files in UTF-8, Latin-1 or UTF-16, whole or mixed line by
// line, keep every character, and a file in none of them is never written over.
#include "platform/test_seams.h"
#include "settings/preference_file.h"
#include "settings/preference_format.h"
#include "settings_fixture.h"

#include <QDir>
#include <QStringEncoder>

namespace {

const QString S1 = QString(QChar(1)); // the field separator inside a preset record

// QStringEncoder with the WriteBom flag puts that encoding's byte-order mark before the text, so
// each UTF-16 case can be built with or without one from the same string.
QByteArray encoded(const QString &text, QStringConverter::Encoding encoding, bool mark)
{
    QStringEncoder encoder(encoding, mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return encoder.encode(text);
}

// `text` in UTF-8, except the lines equal to `latin1Line`, which are in Latin-1.
QByteArray utf8WithLatin1Line(const QString &text, const QString &latin1Line)
{
    QByteArray bytes;
    // Splitting on '\n' leaves an empty last piece when the text ends in a newline, and every
    // piece gets a '\n' back, so one newline too many is added.
    for (const QString &line : text.split(QLatin1Char('\n')))
        bytes += (line == latin1Line ? line.toLatin1() : line.toUtf8()) + '\n';
    // Removes that extra newline, so the bytes end as the text does: "a\n" splits into "a" and "",
    // becomes "a\n\n", and chopping one byte leaves "a\n".
    bytes.chop(1);
    return bytes;
}

// The UTF-8 byte-order mark; the expected text in the cases that use it has no mark, so the
// decoder must drop it.
const QByteArray Utf8Mark("\xEF\xBB\xBF");

// The bytes of `text` with every "@" a zero byte.
QByteArray withZeros(const char *text) { return QByteArray(text).replace('@', '\0'); }

} // namespace

// Feeds raw bytes to decodePreferenceBytes. The first table must decode to the expected text. The
// second must give no text and a non-empty error.
TEST(PreferenceEncoding, EachLineIsReadInTheEncodingItIsIn)
{
    // The text holds ü, © and é, which are different bytes in UTF-8 and Latin-1, plus the S1
    // separator, so decoding in the wrong encoding changes the text and fails the comparison.
    const QString text = QStringLiteral("[artist]\nMüller") + S1 + QStringLiteral("© Müller\n[keyword]\nCafé\n"
                                                                                 "[coordinate]\n1\n2\nKöln")
                         + S1 + QStringLiteral("50.9\n");
    // These characters lie outside Latin-1, and 😀 lies outside the Basic Multilingual Plane, so
    // UTF-16 writes it as a surrogate pair; this text can only come back through UTF-16.
    const QString wide = QStringLiteral("[artist]\nŁódź 東京 😀\n");
    struct Case {
        const char *name;
        QByteArray bytes;
        QString expected;
    };
    // The cut-sequence case ends a line with the lead byte C3 and nothing after it; the whole line
    // is expected as Latin-1 ("MÃ¼Ã"), not as UTF-8 up to the cut.
    const Case cases[] = {
        {"UTF-8", text.toUtf8(), text},
        {"UTF-8 with a mark", Utf8Mark + text.toUtf8(), text},
        {"Latin-1", text.toLatin1(), text},
        {"UTF-8 with one line in Latin-1", utf8WithLatin1Line(text, QStringLiteral("Café")), text},
        {"UTF-8 with a mark and one line in Latin-1", Utf8Mark + utf8WithLatin1Line(text, QStringLiteral("Café")), text},
        {"a stray byte between CR and CRLF line ends", QByteArray("[artist]\r\nM\xC3\xBCller\rCaf\xE9\r\n\xC3\xA9"),
         QStringLiteral("[artist]\r\nMüller\rCafé\r\né")},
        {"a line that is UTF-8 up to a cut sequence", QByteArray("[keyword]\nM\xC3\xBC\xC3\n"),
         QStringLiteral("[keyword]\nMÃ¼Ã\n")},
        {"UTF-16 little endian with a mark", encoded(wide, QStringConverter::Utf16LE, true), wide},
        {"UTF-16 big endian with a mark", encoded(wide, QStringConverter::Utf16BE, true), wide},
        {"UTF-16 little endian without a mark", encoded(wide, QStringConverter::Utf16LE, false), wide},
        {"UTF-16 big endian without a mark", encoded(wide, QStringConverter::Utf16BE, false), wide},
        {"empty", QByteArray(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The ASSERT ends the test as soon as a case gives no text, so *read.text is never read
        // while empty; the trace names the failing case.
        const FileReadResult read = decodePreferenceBytes(c.bytes);
        ASSERT_TRUE(read.text.has_value()) << read.error.toStdString();
        EXPECT_EQ(*read.text, c.expected);
    }

    // A whole, marked UTF-16LE text; each unreadable case adds a broken tail to it.
    const QByteArray utf16 = encoded(wide, QStringConverter::Utf16LE, true);
    // Each input must be refused: an odd trailing byte, a high surrogate with nothing after it,
    // unmarked UTF-16 without any header, and zero bytes or zero characters, even when the other
    // headers decode.
    const Case unreadable[] = {
        {"UTF-16 with a mark and half a character at the end", utf16 + 'x', {}},
        {"UTF-16 with a mark and a lone surrogate", utf16 + QByteArray("\x00\xD8\n\x00", 4), {}},
        {"UTF-16 without a mark and without a section", encoded(QStringLiteral("artist\nAnn\n"), QStringConverter::Utf16LE, false), {}},
        {"zero bytes only", QByteArray(4096, '\0'), {}},
        {"a zero byte inside a UTF-8 value", withZeros("[artist]\nA@B\n"), {}},
        {"a zero byte in one header while the others show", withZeros("[art@ist]\nAnn\n[keyword]\nCaf\xC3\xA9\n"), {}},
        {"UTF-16 with a mark and a zero character", encoded(QStringLiteral("[artist]\nA") + QChar(0) + QStringLiteral("B\n"), QStringConverter::Utf16LE, true), {}},
        {"UTF-16 without a mark and a zero character in one header",
         encoded(QStringLiteral("[art") + QChar(0) + QStringLiteral("ist]\nAnn\n[keyword]\nCafé\n"), QStringConverter::Utf16BE, false), {}},
    };
    for (const Case &c : unreadable) {
        SCOPED_TRACE(c.name);
        const FileReadResult read = decodePreferenceBytes(c.bytes);
        // A refused input must give both no text and a message, since both are checked.
        EXPECT_FALSE(read.text.has_value());
        EXPECT_FALSE(read.error.isEmpty());
    }
}

// The same settings are written in eight encodings and read through the application, and one save
// must turn each file into the writer's UTF-8 text.
TEST_F(SettingsTest, NextSaveKeepsEveryLineOfAFileInAnyEncodingItReads)
{
    // Non-ASCII characters are spread over presets, a path and a recent list, so several kinds of
    // section go through each encoding.
    PreferenceValues values;
    values.setArtist = {QStringLiteral("Müller") + S1 + QStringLiteral("© Müller")};
    values.setKeywords = {QStringLiteral("Café") + S1 + QStringLiteral("Küche, Straße")};
    values.setCoords = {QStringLiteral("51.0"), QStringLiteral("7.0"), QStringLiteral("Köln") + S1 + QStringLiteral("50.9")};
    values.setOwnTags = {QStringLiteral("Artist")};
    values.pathToExiftool = QStringLiteral("/home/jürgen/exiftool");
    values.recentLists[1] = {QStringLiteral("Jürgen"), QStringLiteral("Ærø")};
    fillPreferenceDefaults(values);
    // Exactly what a save writes, so the file after the next save must be this text in UTF-8.
    const QString text = writePreferenceText(values);
    // The keywords preset line; the mixed cases write exactly this line in Latin-1 and the rest in
    // UTF-8.
    const QString latin1Line = values.setKeywords[0];

    struct Case {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"UTF-8", text.toUtf8()},
        {"UTF-8 with one line in Latin-1", utf8WithLatin1Line(text, latin1Line)},
        {"UTF-8 with a mark and one line in Latin-1", Utf8Mark + utf8WithLatin1Line(text, latin1Line)},
        {"Latin-1", text.toLatin1()},
        {"UTF-16 little endian with a mark", encoded(text, QStringConverter::Utf16LE, true)},
        {"UTF-16 big endian with a mark", encoded(text, QStringConverter::Utf16BE, true)},
        {"UTF-16 little endian without a mark", encoded(text, QStringConverter::Utf16LE, false)},
        {"UTF-16 big endian without a mark", encoded(text, QStringConverter::Utf16BE, false)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh application, so nothing read in one case carries into the
        // next.
        testsupport::resetApplication();
        ASSERT_TRUE(QDir().mkpath(configFolder()));
        ASSERT_TRUE(writeAll(prefsPath(), c.bytes));
        app().Preferences(QStringLiteral("R"));
        // The read must accept every encoding, and the keywords, which hold é, ü and ß, must match
        // what was written.
        EXPECT_FALSE(app().prefsFileUnreadable);
        EXPECT_EQ(app().setKeywords, values.setKeywords);
        ASSERT_TRUE(app().Preferences(QStringLiteral("S")));
        // Decoding the saved bytes as UTF-8 and comparing with text shows the save wrote UTF-8,
        // whatever encoding the file was in before.
        EXPECT_EQ(QString::fromUtf8(readAll(prefsPath())), text);
    }
}

// A file the read refuses keeps its bytes through a later save in the same run, and the refusal is
// shown only once.
TEST_F(SettingsTest, FileInNoEncodingItReadsIsNeverWrittenInThatRun)
{
    const QString text = QStringLiteral("[artist]\nMüller") + S1 + QStringLiteral("© Müller\n[--]\n");
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // Dropping the last byte of the UTF-16 form leaves an odd byte count, which cuts a character
    // in half.
    const Case cases[] = {
        {"UTF-16 with a mark, cut in the middle of a character", encoded(text, QStringConverter::Utf16LE, true).chopped(1)},
        {"UTF-16 without a mark, cut in the middle of a character", encoded(text, QStringConverter::Utf16BE, false).chopped(1)},
        {"zero bytes only", QByteArray(512, '\0')},
        // Read otherwise, the artist lines would go nowhere and the save drop the presets.
        {"zero bytes over the artist header while the other headers show",
         withZeros("[art@ist]\nM\xC3\xBCller\x01" "A\n\n[keyword]\nCaf\xC3\xA9\n[--]\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetApplication();
        ASSERT_TRUE(QDir().mkpath(configFolder()));
        ASSERT_TRUE(writeAll(prefsPath(), c.bytes));
        // Answers for two message boxes are scripted, yet only one message may appear, so the save
        // must not show another.
        seams::scriptMessageAnswers({1, 1});
        app().Preferences(QStringLiteral("R"));
        EXPECT_TRUE(app().prefsFileUnreadable);
        ASSERT_EQ(seams::messagesShown().size(), 1);
        // Only the fixed wording before the '(' of the read-failure message is compared, because
        // the reason after it varies.
        EXPECT_TRUE(seams::messagesShown()[0].startsWith(App::ltMsgPrefsRead().arg(prefsPath(), QString()).section(QLatin1Char('('), 0, 0)));
        // A value that differs from the file's contents, so any save that did write would change
        // its bytes.
        app().setArtist = {QStringLiteral("Defaults")};
        EXPECT_TRUE(app().Preferences(QStringLiteral("S")));
        EXPECT_EQ(readAll(prefsPath()), c.bytes);
        EXPECT_EQ(seams::messagesShown().size(), 1);
    }
}

// A zero character in a value is saved as a blank, so the file holds no zero byte and stays
// readable.
TEST_F(SettingsTest, ZeroCharacterInAValueIsWrittenAsABlankSoTheFileStaysReadable)
{
    const QString zero(QChar(0));
    app().setArtist = {QStringLiteral("Ann") + zero + QStringLiteral("Lee") + S1 + QStringLiteral("© Ann")};
    app().last10artists = {QStringLiteral("Bo") + zero + QStringLiteral("b")};
    ASSERT_TRUE(app().Preferences(QStringLiteral("S")));
    // A zero byte in the file would make the next read refuse it, as the unreadable cases of the
    // encoding test show.
    EXPECT_FALSE(readAll(prefsPath()).contains('\0'));

    // The application is reset, so the values below come only from the file just saved.
    testsupport::resetApplication();
    app().Preferences(QStringLiteral("R"));
    EXPECT_FALSE(app().prefsFileUnreadable);
    // Each zero becomes one blank: "Ann", zero, "Lee" reads back as "Ann Lee", and the rest of the
    // record keeps its S1 separator.
    EXPECT_EQ(app().setArtist, QStringList{QStringLiteral("Ann Lee") + S1 + QStringLiteral("© Ann")});
    EXPECT_EQ(app().last10artists, QStringList{QStringLiteral("Bo b")});
}
