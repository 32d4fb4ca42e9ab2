// The contacts menu of the main window: built from the vCard files, or a single disabled
// row when contacts are switched off or none can be listed; choosing a contact clears the
// geotag fields for the map.
#include "app/app.h"
#include "mainwindow/window1.h"
#include "settings/contacts_access.h"
#include "test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The contacts folder is removed before and after each test, so cards written by one test are not
// read by the next.
class ContactsMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::resetApplication();
        QDir(contactsFolder()).removeRecursively();
    }
    void TearDown() override
    {
        testsupport::resetApplication();
        QDir(contactsFolder()).removeRecursively();
    }
    // Writes the text as a single people.vcf, creating the folder first; a failed open ends only
    // this helper, not the test.
    static void writeCards(const QByteArray &text)
    {
        QDir().mkpath(contactsFolder());
        QFile card(contactsFolder() + "/people.vcf");
        ASSERT_TRUE(card.open(QIODevice::WriteOnly));
        card.write(text);
    }
    // Checks the no-access state: one disabled row with the no-access text, an empty address book,
    // and contacts switched off.
    static void expectNoAccess(QComboBox *menu)
    {
        ASSERT_EQ(menu->count(), 1);
        EXPECT_EQ(menu->itemText(0), App::ltErrNoAccess1());
        EXPECT_FALSE(menu->isEnabled());
        EXPECT_EQ(menu->currentIndex(), 0);
        EXPECT_TRUE(app().adrBook.isEmpty());
        EXPECT_FALSE(app().alwAdrbook);
    }
};

// Zorn comes first in the text, so the menu's order shows that the listing is sorted; the third
// card has no N line, and the address book ends with two entries, so it is not among them.
const QByteArray kCards = "BEGIN:VCARD\nN:Zorn;Zoe\nADR:;;Z St 9;Zell;;;Land\nEND:VCARD\n"
                          "BEGIN:VCARD\nN:Berg;Ann\nADR:;;Main St 1;Town;;;Land\nEND:VCARD\n"
                          "BEGIN:VCARD\nORG:Acme\nADR:;;Works 1;Town;;;Land\nEND:VCARD\n";

TEST_F(ContactsMenu, ListsTheContactsSortedWithThePromptSelected)
{
    writeCards(kCards);
    app().alwAdrbook = true;
    // A stale entry shows that building replaces the address book rather than adding to it.
    app().adrBook = {"left over"};
    QComboBox *menu = Window1::instance()->PopupMenuAdrBook();
    ASSERT_EQ(menu->count(), 4);
    EXPECT_EQ(menu->itemText(0), App::ltSelContact());
    // Each row reads as last name, first name, then street, town and country from the ADR fields:
    // N:Berg;Ann with ADR ;;Main St 1;Town;;;Land gives this text.
    EXPECT_EQ(menu->itemText(2), "Berg, Ann -- Main St 1, Town Land");
    EXPECT_EQ(menu->itemText(3), "Zorn, Zoe -- Z St 9, Zell Land");
    EXPECT_EQ(app().adrBook, QStringList({menu->itemText(2), menu->itemText(3)}));
    EXPECT_EQ(menu->currentIndex(), 0);
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_TRUE(app().alwAdrbook);

    // Built again after it said "no access", the menu is usable again.
    app().alwAdrbook = false;
    // Building with contacts off yields the no-access row; building again with them on re-enables
    // the menu and lists the cards.
    Window1::instance()->buildPopAdrBook();
    expectNoAccess(menu);
    app().alwAdrbook = true;
    Window1::instance()->buildPopAdrBook();
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_EQ(menu->count(), 4);
}

TEST_F(ContactsMenu, LargeExportIsListedAndFilesPassedOverKeepContactsOn)
{
    // One address book of 9 MiB, nearly all photo, beside files that cannot be read as cards.
    writeCards("BEGIN:VCARD\nN:Berg;Ann\nPHOTO;ENCODING=b;TYPE=JPEG:" + QByteArray(9 * 1024 * 1024, 'A')
               + "\nADR:;;Main St 1;Town;;;Land\nEND:VCARD\n");
    // Opening a FIFO for reading blocks until a writer appears, so the menu being built at all
    // shows this entry is passed over.
    ASSERT_EQ(::mkfifo(QFile::encodeName(contactsFolder() + "/pipe.vcf").constData(), 0600), 0);
    ASSERT_TRUE(testsupport::writeFile(contactsFolder() + "/binary.vcf", QByteArray("\x89PNG\0\0", 6)));
    app().alwAdrbook = true;
    QComboBox *menu = Window1::instance()->PopupMenuAdrBook();
    // Three rows: the large card is listed despite its photo, and the FIFO and the binary file add
    // nothing.
    ASSERT_EQ(menu->count(), 3);
    EXPECT_EQ(menu->itemText(2), "Berg, Ann -- Main St 1, Town Land");
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_TRUE(app().alwAdrbook);
}

TEST_F(ContactsMenu, NoAccessWhenSwitchedOffMissingOrNothingListable)
{
    writeCards(kCards);
    app().alwAdrbook = false; // switched off: the cards are not read
    expectNoAccess(Window1::instance()->PopupMenuAdrBook());
    // Reset between the cases, so each one builds the menu from a fresh state.
    testsupport::resetApplication();

    QDir(contactsFolder()).removeRecursively(); // no folder
    app().alwAdrbook = true;
    expectNoAccess(Window1::instance()->PopupMenuAdrBook());
    testsupport::resetApplication();

    writeCards("BEGIN:VCARD\nN:Berg;Ann\nADR:;;;Town;;;Land\nEND:VCARD\n"); // no street
    app().alwAdrbook = true;
    // A card without a street is not listed, and a listing with nothing in it also gives the
    // no-access row.
    expectNoAccess(Window1::instance()->PopupMenuAdrBook());
}

TEST_F(ContactsMenu, ChoosingAContactClearsTheGeotagFieldsThePromptChangesNothing)
{
    writeCards(kCards);
    app().alwAdrbook = true;
    Window1 *w = Window1::instance();
    QComboBox *menu = w->PopupMenuAdrBook();
    // setCurrentIndex alone does not emit activated, so the lambda emits it to act as a user's
    // choice.
    auto choose = [&](int row) {
        menu->setCurrentIndex(row);
        emit menu->activated(row);
    };
    for (QLineEdit *field : {w->GeoLatitude(), w->GeoLongitude(), w->GeoElevation()})
        field->setText("7");
    // A selected preset makes the clearing of the geotag menu visible as index -1.
    w->PopupMenuGeotag()->addItem("preset");
    w->PopupMenuGeotag()->setCurrentIndex(0);

    // The prompt row leaves the address box unchecked and the geotag fields as they were.
    choose(0);
    EXPECT_FALSE(w->CheckBoxAddress()->isChecked());
    EXPECT_EQ(w->GeoLatitude()->text(), "7");
    EXPECT_EQ(w->PopupMenuGeotag()->currentIndex(), 0);

    // Row 3 is a contact: the address box is checked, and the coordinates and the preset are
    // cleared.
    choose(3);
    EXPECT_TRUE(w->CheckBoxAddress()->isChecked());
    for (QLineEdit *field : {w->GeoLatitude(), w->GeoLongitude(), w->GeoElevation()})
        EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(w->PopupMenuGeotag()->currentIndex(), -1);
}

} // namespace
