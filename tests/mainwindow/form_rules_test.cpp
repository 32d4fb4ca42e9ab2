// The preset menus and the contacts menu as far as the window carries them.
#include "app/app.h"
#include "mainwindow/window1.h"
#include "settings/contacts_access.h"
#include "test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class FormRules : public ::testing::Test {
protected:
    // Each test starts and ends with a reset application, so menus are rebuilt from the preset
    // arrays the test sets.
    void SetUp() override { testsupport::resetApplication(); }
    void TearDown() override { testsupport::resetApplication(); }

};

TEST_F(FormRules, PresetMenusSelectNothingByThemselvesAndLoadOnEveryChoice)
{
    // Preset fields are joined with the character 1; the first field is the name shown in the
    // menu.
    const QChar sep(1);
    app().setArtist = {QString("Zoe") + sep + "Zoe Z" + sep + "(c) Z",
                       QString("ann & co") + sep + "Ann A" + sep + "(c) A"};
    app().setCamera = {QString("Kit") + sep + "Make" + sep + "Model" + sep + "" + sep + "LensCo"
                       + sep + "50mm" + sep + "50" + sep + "50" + sep + "1.8" + sep + "1.8"};
    Window1 *w = Window1::instance();
    QComboBox *menu = w->PopupMenuArtist();
    // Two presets, a separator, then "save" and "remove". Row 1 is therefore "Zoe".
    ASSERT_EQ(menu->count(), 5); // two presets, separator, save, remove
    EXPECT_EQ(menu->itemText(0), "ann & co");
    EXPECT_EQ(menu->currentIndex(), -1);
    EXPECT_TRUE(w->EditArtist()->currentText().isEmpty());

    testsupport::chooseRow(menu, 1);
    EXPECT_EQ(w->EditArtist()->currentText(), "Zoe Z");
    EXPECT_EQ(w->EditCopyright()->currentText(), "(c) Z");
    EXPECT_EQ(w->popSelectedArtist, 1);
    w->EditArtist()->setEditText("changed");
    // Choosing the row that is already current must still reload its fields over the edited text.
    testsupport::chooseRow(menu, 1); // the same row again still loads
    EXPECT_EQ(w->EditArtist()->currentText(), "Zoe Z");

    // Typing into a preset's field leaves the preset.
    w->EditArtist()->setFocus();
    // An edit to a field that a preset filled deselects the preset, returning the index to -1.
    QTest::keyClick(w->EditArtist(), Qt::Key_A);
    EXPECT_EQ(menu->currentIndex(), -1);

    // Geotag presets follow the two default coordinates, which stay in their places.
    app().setCoords = {"52.1", "4.3", QString("Sea") + sep + "53.0" + sep + "5.1" + sep + "Beach 1" + sep + "2",
                       QString("Alps") + sep + "46.5" + sep + "9.8" + sep + "" + sep + "1800"};
    w->buildPopSetGeotags(QString());
    EXPECT_EQ(app().setCoords.mid(0, 2), (QStringList{"52.1", "4.3"}));
    EXPECT_EQ(w->PopupMenuGeotag()->itemText(0), "Alps");
    // Row 1 is "Sea" because "Alps" sorts first. Its latitude, elevation and comment fill the
    // fields.
    testsupport::chooseRow(w->PopupMenuGeotag(), 1);
    EXPECT_EQ(w->GeoLatitude()->text(), "53.0");
    EXPECT_EQ(w->GeoElevation()->text(), "2");
    EXPECT_EQ(w->EditComment()->toPlainText(), "Beach 1");
    EXPECT_TRUE(w->CheckBoxAddress()->isChecked());

    testsupport::chooseRow(w->PopupMenuCamera(), 0);
    EXPECT_EQ(w->LensModel()->currentText(), "50mm");
    EXPECT_EQ(w->LensApertureFMax()->currentText(), "1.8");
    // Rebuilding with a preset's name selects that preset in the menu and in popSelectedCamera.
    w->buildPopSetCamera("Kit");
    EXPECT_EQ(w->PopupMenuCamera()->currentIndex(), 0);
    EXPECT_EQ(w->popSelectedCamera, 0);
}


} // namespace
namespace {

TEST(ContactsMenuOpening, ListsAddressesWhenContactsCanBeReadElseSaysSo)
{
    testsupport::resetApplication();
    // Without a contacts folder, the menu shows one disabled error entry and the access setting is
    // switched off.
    QDir(contactsFolder()).removeRecursively();
    app().alwAdrbook = true;
    Window1 *w = Window1::instance();
    ASSERT_EQ(w->PopupMenuAdrBook()->count(), 1);
    EXPECT_EQ(w->PopupMenuAdrBook()->itemText(0), App::ltErrNoAccess1());
    EXPECT_FALSE(w->PopupMenuAdrBook()->isEnabled());
    EXPECT_FALSE(app().alwAdrbook);
    testsupport::resetApplication();

    QDir().mkpath(contactsFolder());
    QFile card(contactsFolder() + "/ann.vcf");
    ASSERT_TRUE(card.open(QIODevice::WriteOnly));
    // One vCard with a name and an address, to check the text built for a contact.
    card.write("BEGIN:VCARD\nVERSION:3.0\nFN:Ann\nN:;Ann\nADR:;;Main St 1;Town;;1234;Land\nEND:VCARD\n");
    card.close();
    app().alwAdrbook = true;
    w = Window1::instance();
    EXPECT_TRUE(w->PopupMenuAdrBook()->isEnabled());
    // The prompt, one further entry, and the contact at index 2, with the prompt current.
    ASSERT_EQ(w->PopupMenuAdrBook()->count(), 3);
    EXPECT_EQ(w->PopupMenuAdrBook()->itemText(0), App::ltSelContact());
    EXPECT_EQ(w->PopupMenuAdrBook()->itemText(2), ", Ann -- Main St 1, Town Land");
    EXPECT_EQ(w->PopupMenuAdrBook()->currentIndex(), 0);
    // Built again after it said "no access", the menu can be used again.
    w->PopupMenuAdrBook()->setEnabled(false);
    w->buildPopAdrBook();
    EXPECT_TRUE(w->PopupMenuAdrBook()->isEnabled());

    // Choosing a contact clears the position that the map will find anew.
    w->GeoLatitude()->setText("1.5");
    // The signal is emitted by hand because setCurrentIndex alone does not emit activated.
    w->PopupMenuAdrBook()->setCurrentIndex(2);
    emit w->PopupMenuAdrBook()->activated(2);
    EXPECT_TRUE(w->CheckBoxAddress()->isChecked());
    EXPECT_TRUE(w->GeoLatitude()->text().isEmpty());
    QDir(contactsFolder()).removeRecursively();
    testsupport::resetApplication();
}


} // namespace
