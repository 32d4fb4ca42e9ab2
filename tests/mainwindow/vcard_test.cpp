// Reading contacts from vCard files: the parts of a card the contacts menu needs, and the
// limits that keep odd files harmless.
#include "mainwindow/contact_entries.h"
#include "mainwindow/vcard_reader.h"
#include "test_support.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Parses input that should hold exactly one card; a failing count prints the input. With no card
// at all, value(0) returns an empty VCardContact, so the later checks fail instead of crashing.
VCardContact only(const QByteArray &text)
{
    const QList<VCardContact> contacts = parseVCards(text);
    EXPECT_EQ(contacts.size(), 1) << text.constData();
    return contacts.value(0);
}

// N gives the last and first names from its first two fields. ADR gives street, city and country
// from its third, fourth and seventh fields; the postal code 1234 in the sixth field is not read.
TEST(VCardReader, NamesAndAddressesFromTheCardsVariants)
{
    struct Case {
        const char *what;
        QByteArray card;
        QString last, first, street, city, country;
    };
    // Traced cases: a continuation line that starts with a space or tab loses that one character
    // and is joined, so "A\n nn" gives "Ann". The escapes \, and \; stay in the field as text. In
    // quoted-printable a trailing "=" joins the next line, so "J=" followed by "=C3=B6rg" decodes
    // as UTF-8 to Jörg, while =DF under ISO-8859-1 gives ß. A group prefix such as item1. is
    // ignored, property names match in any case, and \n in a street becomes a space.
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
        ASSERT_EQ(contact.addresses.size(), 1);
        EXPECT_EQ(contact.addresses.at(0).street, c.street);
        EXPECT_EQ(contact.addresses.at(0).city, c.city);
        EXPECT_EQ(contact.addresses.at(0).country, c.country);
    }
}

TEST(VCardReader, SeveralCardsAndAddressesKeepTheirOrderBrokenCardsGiveNothing)
{
    // Cards and addresses come back in file order. The third card has no END:VCARD, so it is
    // dropped.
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
    // A NUL byte anywhere makes the whole input give no cards, including the complete card before
    // it. Text without BEGIN:VCARD gives none either.
    binary.append('\0').append("\x89PNG");
    EXPECT_TRUE(parseVCards(binary).isEmpty());
    EXPECT_TRUE(parseVCards("\x89PNG\r\n\x1a garbage: without cards").isEmpty());
}

// Only files ending in .vcf, in any case, are read; notes.txt is passed over although it holds a
// card. Contacts follow file-name order, so "aé.VCF" comes before "b 'x' $(y).vcf", and quotes or
// $( ) in a name do not stop the file from being read.
TEST(VCardReader, FolderReadsEveryReadableCardFileAndPassesOverHugeOnes)
{
    testsupport::TempDir dir;
    auto write = [&](const QString &name, const QByteArray &text) {
        QFile f(dir.file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write("b 'x' $(y).vcf", "BEGIN:VCARD\nN:Bee;B\nADR:;;B St;;;;\nEND:VCARD\n");
    write("a\u00e9.VCF", "BEGIN:VCARD\nN:Ay;A\nADR:;;A St;;;;\nEND:VCARD\n");
    write("notes.txt", "BEGIN:VCARD\nN:Txt;T\nADR:;;T St;;;;\nEND:VCARD\n");
    write("huge.vcf", "BEGIN:VCARD\nN:Huge;H\nADR:;;H St;;;;\nEND:VCARD\n");
    QFile huge(dir.file("huge.vcf"));
    // Makes the file one byte larger than kMaxVCardFileBytes, which is just over the size limit.
    ASSERT_TRUE(huge.resize(kMaxVCardFileBytes + 1));

    const QList<VCardContact> contacts = readVCardFolder(dir.path());
    ASSERT_EQ(contacts.size(), 2);
    EXPECT_EQ(contacts.at(0).lastName, "Ay");
    EXPECT_EQ(contacts.at(1).lastName, "Bee");
    EXPECT_TRUE(readVCardFolder(dir.file("missing")).isEmpty());
}

// The arguments run last name, then first name, while VCardContact's fields take the first name
// first, hence the swap.
VCardContact person(const QString &last, const QString &first, QList<VCardAddress> addresses)
{
    return VCardContact{first, last, addresses};
}

TEST(ContactEntries, EntryNeedsANameAndAStreetInTheFirstAddress)
{
    struct Case {
        const char *what;
        VCardContact contact;
        QString entry; // empty: not listed
    };
    // An entry reads "last, first -- street, city country", and empty parts keep their separators.
    // A contact is listed only when at least one name is non-empty and its first address has a
    // street. A street found only in a later address does not count. value_or maps "not listed" to
    // an empty string.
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
    // Gathering drops only the copy directly after its twin, so five contacts give four entries;
    // the upper-case twin stays.
    const QStringList gathered = gatherContactEntries(contacts);
    EXPECT_EQ(gathered.size(), 4); // the copy right after its twin is gathered once
    // The menu list sorts the entries and keeps one per case-insensitive match, which gives three
    // rows. The comparison ignores case because either spelling of Berg may be the one that stays.
    const QStringList rows = menuContactEntries(gathered);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0).compare("Berg, Ann -- Main St 1, Town ", Qt::CaseInsensitive), 0);
    EXPECT_TRUE(rows.at(1).startsWith("Cole"));
    EXPECT_TRUE(rows.at(2).startsWith("Zorn"));
    // Takes the text between the first " -- " and the next one. The trailing space comes from an
    // empty country.
    EXPECT_EQ(contactAddress("Berg, Ann -- Main St 1, Town  -- x"), "Main St 1, Town ");
}

} // namespace
