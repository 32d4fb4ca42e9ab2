// Reading contacts from vCard files: the parts of a card the contacts menu needs, and the
// limits that keep odd files harmless.
#include "platform/contact_entries.h"
#include "platform/vcard_reader.h"
#include "test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The contacts in vCard text held in memory.
QList<VCardContact> parseVCards(const QByteArray &data)
{
    // QBuffer reads only once it is open, so it is opened read-only before readVCards gets it; the
    // second argument is the text's whole length in bytes, so none of the text is left out.
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return readVCards(buffer, data.size());
}

// Checks that the text holds exactly one contact; value(0) gives a default VCardContact when there
// is none, so the caller's checks fail instead of reading past the list's end.
VCardContact only(const QByteArray &text)
{
    const QList<VCardContact> contacts = parseVCards(text);
    EXPECT_EQ(contacts.size(), 1) << text.constData();
    return contacts.value(0);
}

TEST(VCardReader, NamesAndAddressesFromTheCardsVariants)
{
    // The expected values show which fields count: N gives last then first name, and ADR gives its
    // third, fourth and seventh fields as street, city and country. In ";;Main St
    // 1;Town;;1234;Land" the postal code 1234 is skipped.
    struct Case {
        const char *what;
        QByteArray card;
        QString last, first, street, city, country;
    };
    // Folded lines lose their leading space or tab when joined, so "A\n nn" reads "Ann". An
    // escaped \n inside a value becomes a space. A quoted-printable "=" at a line's end joins the
    // next line, so "J=\n=C3=B6rg" decodes to Jörg.
    const Case cases[] = {
        {"plain 3.0 with CRLF",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Berg;Ann;;;\r\nADR;TYPE=home:;;Main St 1;Town;;1234;Land\r\nEND:VCARD\r\n",
         "Berg", "Ann", "Main St 1", "Town", "Land"},
        {"folded lines are joined",
         "BEGIN:VCARD\nN:Berg;A\n nn\nADR:;;Long Str\n eet 5;Ci\n\tty;;;Land\nEND:VCARD\n",
         "Berg", "Ann", "Long Street 5", "City", "Land"},
        {"escaped comma and semicolon stay in the field",
         "BEGIN:VCARD\nN:Berg\\, jr.;Ann\nADR:;;Main St 1\\; back;Town\\,North;;;\nEND:VCARD\n",
         "Berg, jr.", "Ann", "Main St 1; back", "Town,North", ""},
        {"quoted-printable with soft line break and charset",
         "BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=\n=C3=B6rg\n"
         "ADR;HOME;QUOTED-PRINTABLE;CHARSET=ISO-8859-1:;;Stra=DFe 2;K=F6ln;;;\nEND:VCARD\n",
         "M\u00fcller", "J\u00f6rg", "Stra\u00dfe 2", "K\u00f6ln", ""},
        {"grouped property, lower-case names, line break in street",
         "begin:vcard\nn:Berg;Ann\nitem1.adr:;;Main St 1\\nBack house;Town;;;Land\nend:vcard\n",
         "Berg", "Ann", "Main St 1 Back house", "Town", "Land"},
        {"missing fields are empty", "BEGIN:VCARD\nN:Berg\nADR:;;Main St 1\nEND:VCARD\n",
         "Berg", "", "Main St 1", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const VCardContact contact = only(c.card);
        EXPECT_EQ(contact.lastName, c.last);
        EXPECT_EQ(contact.firstName, c.first);
        // ASSERT rather than EXPECT, so at(0) below is never reached on an empty list.
        ASSERT_EQ(contact.addresses.size(), 1);
        EXPECT_EQ(contact.addresses.at(0).street, c.street);
        EXPECT_EQ(contact.addresses.at(0).city, c.city);
        EXPECT_EQ(contact.addresses.at(0).country, c.country);
    }
}

TEST(VCardReader, SeveralCardsAndAddressesKeepTheirOrderBrokenCardsGiveNothing)
{
    // The third card has no END:VCARD before the text ends, so only two contacts come back, and
    // its Lost St address goes nowhere.
    const QList<VCardContact> contacts = parseVCards(
        "BEGIN:VCARD\nN:One;A\nADR:;;First St;A;;;\nADR:;;Second St;B;;;\nEND:VCARD\n"
        "BEGIN:VCARD\nN:Two;B\nEND:VCARD\n"
        "BEGIN:VCARD\nN:Unfinished;C\nADR:;;Lost St;;;;\n");
    ASSERT_EQ(contacts.size(), 2);
    ASSERT_EQ(contacts.at(0).addresses.size(), 2);
    EXPECT_EQ(contacts.at(0).addresses.at(0).street, "First St");
    EXPECT_EQ(contacts.at(0).addresses.at(1).street, "Second St");
    EXPECT_TRUE(contacts.at(1).addresses.isEmpty());

    QByteArray binary("BEGIN:VCARD\nN:Bin;A\nADR:;;St;;;;\nEND:VCARD\n");
    // A NUL byte anywhere makes the whole text count as binary: even the complete card in front of
    // it gives no contact.
    binary.append('\0').append("\x89PNG");
    EXPECT_TRUE(parseVCards(binary).isEmpty());
    EXPECT_TRUE(parseVCards("\x89PNG\r\n\x1a garbage: without cards").isEmpty());
}

// Every card keeps to its own values: a card cut short before the next BEGIN, and the card
// of an agent embedded in a vCard 2.1 card, lend nothing to another contact.
TEST(VCardReader, EachCardKeepsItsOwnValues)
{
    struct Case {
        const char *what;
        QByteArray text;
        // Each contact becomes one string; a contact with no address ends in "|", as in "Next|N|".
        QStringList contacts; // "last|first|street of each address"
    };
    // Nested BEGIN:VCARD blocks, whether opened on the lines after an empty AGENT value or inside
    // it, are skipped up to their own END, and the outer card's later ADR still counts. An
    // unclosed agent followed by a new card keeps only the new card.
    const Case cases[] = {
        {"a card without END before the next BEGIN is dropped",
         "BEGIN:VCARD\nN:Cut;C\nADR:;;Cut St;;;;\n"
         "BEGIN:VCARD\nN:Next;N\nEND:VCARD\n",
         {"Next|N|"}},
        {"agent card on the lines after an empty AGENT value",
         "BEGIN:VCARD\nVERSION:2.1\nN:Boss;B\nAGENT:\nBEGIN:VCARD\nVERSION:2.1\nN:Agent;A\n"
         "ADR:;;Agent St;;;;\nEND:VCARD\nEND:VCARD\n",
         {"Boss|B|"}},
        {"agent card starting in the AGENT value; the outer card goes on after it",
         "BEGIN:VCARD\nN:Boss;B\nAGENT:BEGIN:VCARD\nN:Agent;A\nADR:;;Agent St;;;;\nEND:VCARD\n"
         "ADR:;;Boss St;;;;\nEND:VCARD\n",
         {"Boss|B|Boss St"}},
        {"an agent of an agent",
         "BEGIN:VCARD\nN:Boss;B\nAGENT:\nBEGIN:VCARD\nN:Agent;A\nAGENT:\nBEGIN:VCARD\nN:Deep;D\n"
         "ADR:;;Deep St;;;;\nEND:VCARD\nEND:VCARD\nADR:;;Boss St;;;;\nEND:VCARD\n",
         {"Boss|B|Boss St"}},
        {"an inline 3.0 agent stays one escaped value",
         "BEGIN:VCARD\nN:Boss;B\nAGENT:BEGIN:VCARD\\nN:Agent\\nEND:VCARD\nADR:;;Boss St;;;;\nEND:VCARD\n",
         {"Boss|B|Boss St"}},
        {"an agent card cut short, then a new card",
         "BEGIN:VCARD\nN:Boss;B\nAGENT:\nBEGIN:VCARD\nN:Agent;A\nBEGIN:VCARD\nN:Next;N\n"
         "ADR:;;Next St;;;;\nEND:VCARD\n",
         {"Next|N|Next St"}},
        {"END outside a card and lines outside cards are ignored",
         "N:Stray;S\nEND:VCARD\nADR:;;Stray St;;;;\nBEGIN:VCARD\nN:Real;R\nEND:VCARD\n",
         {"Real|R|"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList got;
        // Streets of one contact are joined by commas, so the order of its addresses is checked as
        // well.
        for (const VCardContact &contact : parseVCards(c.text)) {
            QStringList streets;
            for (const VCardAddress &a : contact.addresses)
                streets << a.street;
            got << contact.lastName + "|" + contact.firstName + "|" + streets.join(",");
        }
        EXPECT_EQ(got, c.contacts);
    }
}

// vCard 2.1 writes 8-bit text as it stands, in the charset its CHARSET parameter names.
TEST(VCardReader, EightBitTextIsReadInItsCharset)
{
    struct Case {
        const char *what;
        QByteArray card;
        QString last, street;
    };
    // The byte escapes are split into adjacent literals, as in "\xdf" "e", because a hex escape
    // would otherwise take the following e as another hex digit.
    const Case cases[] = {
        {"ISO-8859-1", "BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=ISO-8859-1:M\xfcller;J\xf6rg\n"
                       "ADR;HOME;CHARSET=ISO-8859-1:;;Stra\xdf" "e 2;K\xf6ln;;;\nEND:VCARD\n",
         "M\u00fcller", "Stra\u00dfe 2"},
        {"windows-1252, quoted charset name", "BEGIN:VCARD\nN;CHARSET=\"windows-1252\":\x80uro;E\n"
                                             "ADR;CHARSET=windows-1252:;;Caf\xe9 \x93" "Au\x94;;;;\nEND:VCARD\n",
         "\u20acuro", "Caf\u00e9 \u201cAu\u201d"},
        {"windows-1252, quoted-printable with soft line breaks, CRLF",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=windows-1252;ENCODING=QUOTED-PRINTABLE:=80ur=\r\no;E\r\n"
         "ADR;HOME;ENCODING=QUOTED-PRINTABLE;CHARSET=windows-1252:;;Caf=E9 =93=\r\nAu=94 =\r\n12;K=F6ln;;;\r\n"
         "END:VCARD\r\n",
         "\u20acuro", "Caf\u00e9 \u201cAu\u201d 12"},
        {"no charset: UTF-8", "BEGIN:VCARD\nN:M\xc3\xbcller;J\nADR:;;Stra\xc3\x9f" "e 2;;;;\nEND:VCARD\n",
         "M\u00fcller", "Stra\u00dfe 2"},
        {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" "BEGIN:VCARD\nN:\xc3\x85s;J\nADR:;;Gata 1;;;;\nEND:VCARD\n",
         "\u00c5s", "Gata 1"},
        {"unknown charset: UTF-8", "BEGIN:VCARD\nN;CHARSET=NO-SUCH-SET:M\xc3\xbcller;J\nADR:;;S 1;;;;\nEND:VCARD\n",
         "M\u00fcller", "S 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const VCardContact contact = only(c.card);
        EXPECT_EQ(contact.lastName, c.last);
        ASSERT_EQ(contact.addresses.size(), 1);
        EXPECT_EQ(contact.addresses.at(0).street, c.street);
    }
}

// An address book as desktop programs export it: every card with a photo, in the ways the
// vCard versions write one.
QByteArray exportWithPhotos(int cards)
{
    // 60 KiB of one byte encodes to 81920 base64 characters. For 120 cards that is 9,830,400 bytes
    // of photo alone, above the 9 MiB the test asserts.
    const QByteArray photo = QByteArray(60 * 1024, '\x5a').toBase64();
    QByteArray text;
    for (int i = 0; i < cards; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "BEGIN:VCARD\r\n";
        // Cards cycle through the three forms by i % 3, so 120 cards give 40 of each.
        switch (i % 3) {
        case 0: // 3.0: folded at 75 characters
            text += "VERSION:3.0\r\nPHOTO;ENCODING=b;TYPE=JPEG:";
            // The first chunk follows the property name directly; each later one is a space plus
            // 74 characters, so a continuation line is 75 long.
            for (qsizetype at = 0; at < photo.size(); at += 74)
                text += (at ? " " : "") + photo.mid(at, 74) + "\r\n";
            break;
        case 1: // 2.1: indented lines, ended by an empty line
            text += "VERSION:2.1\r\nPHOTO;JPEG;ENCODING=BASE64:\r\n";
            // The two-space indent marks continuation lines, and the empty line written after them
            // ends the value.
            for (qsizetype at = 0; at < photo.size(); at += 76)
                text += "  " + photo.mid(at, 76) + "\r\n";
            text += "\r\n";
            break;
        default: // one line of any length
            text += "VERSION:4.0\r\nPHOTO:data:image/jpeg;base64," + photo + "\r\n";
        }
        // Names and streets carry the card's index, so Person119 with Street 119 shows that the
        // last card of the large file was read in full.
        text += "N:Person" + n + ";P\r\nADR;TYPE=home:;;Street " + n + ";Town;;;Land\r\nEND:VCARD\r\n";
    }
    return text;
}

TEST(VCardReader, FolderReadsEveryRegularCardFileLargeExportsIncluded)
{
    testsupport::TempDir dir, elsewhere;
    ASSERT_TRUE(testsupport::writeFile(dir.file("b 'x' $(y).vcf"), "BEGIN:VCARD\nN:Bee;B\nADR:;;B St;;;;\nEND:VCARD\n"));
    ASSERT_TRUE(testsupport::writeFile(dir.file("a\u00e9.VCF"), "BEGIN:VCARD\nN:Ay;A\nADR:;;A St;;;;\nEND:VCARD\n"));
    ASSERT_TRUE(testsupport::writeFile(dir.file("notes.txt"), "BEGIN:VCARD\nN:Txt;T\nADR:;;T St;;;;\nEND:VCARD\n"));
    // A real export with photos, well over the few MiB a plain address book takes.
    const QByteArray big = exportWithPhotos(120);
    ASSERT_GT(big.size(), 9 * 1024 * 1024);
    ASSERT_TRUE(testsupport::writeFile(dir.file("c export.vcf"), big));
    // A link counts by its target; a named pipe, a folder and a binary file give nothing,
    // and nothing waits on the pipe.
    ASSERT_TRUE(testsupport::writeFile(elsewhere.file("card"), "BEGIN:VCARD\nN:Link;L\nADR:;;L St;;;;\nEND:VCARD\n"));
    // The link's target sits in another folder under a name without .vcf, so the card can only
    // arrive through the link.
    ASSERT_TRUE(QFile::link(elsewhere.file("card"), dir.file("d link.vcf")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("e pipe.vcf")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("f folder.vcf"));
    // UTF-16 text has a NUL after each character, so it is taken as binary and gives nothing.
    ASSERT_TRUE(testsupport::writeFile(dir.file("g utf16.vcf"), QByteArray("B\0E\0G\0I\0N\0:\0", 12)));

    const QList<VCardContact> contacts = readVCardFolder(dir.path());
    QStringList names;
    for (const VCardContact &c : contacts)
        names << c.lastName;
    // 123 is Ay, Bee, the 120 export cards and Link. The files come in name order: "aé.VCF" (the
    // extension is matched regardless of case), "b ...", "c export.vcf", then "d link.vcf".
    // notes.txt, the pipe, the folder and the UTF-16 file add none.
    ASSERT_EQ(contacts.size(), 123) << names.join(",").toStdString();
    EXPECT_EQ(names.at(0), "Ay");
    EXPECT_EQ(names.at(1), "Bee");
    EXPECT_EQ(names.at(2), "Person0");
    // Index 121 is the last export card: 2 cards before the export, plus 119.
    EXPECT_EQ(contacts.at(121).lastName, "Person119");
    EXPECT_EQ(contacts.at(121).addresses.value(0).street, "Street 119");
    EXPECT_EQ(names.at(122), "Link");
    EXPECT_TRUE(readVCardFolder(dir.file("missing")).isEmpty());

    // A file is read up to the bound: the cards whole before it count, the rest is not read.
    const QByteArray two = "BEGIN:VCARD\nN:Early;E\nADR:;;E St;;;;\nEND:VCARD\n"
                           "BEGIN:VCARD\nN:Late;L\nADR:;;L St;;;;\nEND:VCARD\n";
    testsupport::TempDir bounded;
    ASSERT_TRUE(testsupport::writeFile(bounded.file("two.vcf"), two));
    // The first card is 47 bytes, so the second BEGIN is at 47 and the bound is 67. That falls
    // inside the 46-byte second card, which ends at byte 93, so only Early is whole before the
    // bound.
    const QList<VCardContact> early = readVCardFolder(bounded.path(), two.indexOf("BEGIN", 1) + 20);
    ASSERT_EQ(early.size(), 1);
    EXPECT_EQ(early.at(0).lastName, "Early");
}

VCardContact person(const QString &last, const QString &first, QList<VCardAddress> addresses)
{
    // The braces list the first name before the last, the reverse of this helper's parameters.
    return VCardContact{first, last, addresses};
}

TEST(ContactEntries, EntryNeedsANameAndAStreetInTheFirstAddress)
{
    struct Case {
        const char *what;
        VCardContact contact;
        QString entry; // empty: not listed
    };
    // An entry reads "last, first -- street, city country", and empty fields keep their
    // separators, as in "Berg,  -- ". Only the first address is looked at: when it has no street
    // the contact is left out, even if a later address has one.
    const Case cases[] = {
        {"full", person("Berg", "Ann", {{"Main St 1", "Town", "Land"}}), "Berg, Ann -- Main St 1, Town Land"},
        {"last name only", person("Berg", "", {{"Main St 1", "Town", "Land"}}), "Berg,  -- Main St 1, Town Land"},
        {"first name only", person("", "Ann", {{"Main St 1", "Town", "Land"}}), ", Ann -- Main St 1, Town Land"},
        {"street only", person("Berg", "Ann", {{"Main St 1", "", ""}}), "Berg, Ann -- Main St 1,  "},
        {"no name (a company)", person("", "", {{"Main St 1", "Town", "Land"}}), ""},
        {"no address", person("Berg", "Ann", {}), ""},
        {"first address without street", person("Berg", "Ann", {{"", "Town", "Land"}, {"Main St 1", "Town", "Land"}}), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // value_or turns a contact that gives no entry into an empty string, matching the cases
        // whose entry is empty.
        EXPECT_EQ(contactEntry(c.contact).value_or(QString()), c.entry);
    }
}

TEST(ContactEntries, MenuListIsSortedAndHoldsEachEntryOnceIgnoringCase)
{
    const QList<VCardContact> contacts = {
        person("Zorn", "Zoe", {{"Z St", "", ""}}),
        person("Berg", "Ann", {{"Main St 1", "Town", ""}}),
        person("Berg", "Ann", {{"Main St 1", "Town", ""}}),
        person("Cole", "Cy", {{"C St", "", ""}}),
        person("BERG", "ANN", {{"MAIN ST 1", "TOWN", ""}}),
    };
    const QStringList gathered = gatherContactEntries(contacts);
    // Only the two identical Berg rows stand next to each other. The upper-case BERG row is
    // neither adjacent nor identical, so 5 contacts gather to 4.
    EXPECT_EQ(gathered.size(), 4); // the copy right after its twin is gathered once
    // Sorting and dropping duplicates without regard to case merges the two remaining Berg rows: 4
    // become 3.
    const QStringList rows = menuContactEntries(gathered);
    ASSERT_EQ(rows.size(), 3);
    // The comparison ignores case because the test leaves open which spelling of the Berg row is
    // kept.
    EXPECT_EQ(rows.at(0).compare("Berg, Ann -- Main St 1, Town ", Qt::CaseInsensitive), 0);
    EXPECT_TRUE(rows.at(1).startsWith("Cole"));
    EXPECT_TRUE(rows.at(2).startsWith("Zorn"));
    // The address is the text after the first " -- " up to the next one. Its trailing space comes
    // from the empty country after the city.
    EXPECT_EQ(contactAddress("Berg, Ann -- Main St 1, Town  -- x"), "Main St 1, Town ");
}

} // namespace
