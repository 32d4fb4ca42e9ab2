// The rules that tie the form's fields together as far as the window carries them: the
// mode menus, the preset menus, the keyword options, the recent entries and the free tags.
#include "app/app.h"
#include "mainwindow/free_tag_delegate.h"
#include "mainwindow/free_tag_names.h"
#include "mainwindow/lens_number_rules.h"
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
    void SetUp() override { testsupport::resetApplication(); }
    void TearDown() override { testsupport::resetApplication(); }

    static void choose(QComboBox *menu, int row)
    {
        menu->setCurrentIndex(row);
        emit menu->activated(row);
    }
};

TEST_F(FormRules, DateSourceModesSetTheDateFields)
{
    struct Case {
        int mode;
        bool year, day, hour1, pattern, exifDate, caption, createDateEnabled, preserveEnabled;
    };
    const Case cases[] = {
        {0, true, true, true, false, false, true, true, true},
        {1, false, false, false, false, false, true, false, true},
        {2, false, false, false, false, false, true, false, false},
        {3, false, true, true, true, false, true, false, false},
        {4, false, true, true, true, false, true, false, false},
        {5, false, false, false, false, true, true, false, true},
        {6, false, false, false, false, false, false, true, true},
    };
    Window1 *w = Window1::instance();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        choose(w->PopupMenuDates(), 0);
        w->EditDay()->setText("12");
        w->EditCaption()->setText("cap");
        choose(w->PopupMenuDates(), c.mode);
        EXPECT_EQ(app().useDate, c.mode);
        EXPECT_EQ(w->EditYear()->isEnabled(), c.year);
        EXPECT_EQ(w->EditDay()->isEnabled(), c.day);
        EXPECT_EQ(w->EditHour1()->isEnabled(), c.hour1);
        EXPECT_FALSE(w->EditDay1()->isEnabled() && c.mode != 0);
        EXPECT_EQ(w->EditDay()->text().isEmpty(), c.mode != 0);
        EXPECT_EQ(w->EditFilenamePattern()->isEnabled(), c.pattern);
        EXPECT_EQ(w->EditFilenamePattern()->currentText(), c.pattern ? "%Y%m%d%h%i%s%x" : "");
        EXPECT_EQ(w->EditEXIFdate()->isEnabled(), c.exifDate);
        EXPECT_EQ(w->EditCaption()->isEnabled(), c.caption);
        EXPECT_EQ(w->CheckBoxCreateDate()->isEnabled(), c.createDateEnabled);
        EXPECT_EQ(w->CheckBoxPreserve()->isEnabled(), c.preserveEnabled);
        EXPECT_TRUE(w->CheckBoxCreateDate()->isChecked());
        // Other sources empty the set-to fields, so the shift row is a fixed shift.
        EXPECT_EQ(app().isStatic, c.mode == 0 ? 0 : 1);
    }
}

TEST_F(FormRules, TypingADateSwitchesTheShiftRowBetweenFixedAndInterval)
{
    Window1 *w = Window1::instance();
    for (QLineEdit *field : {w->EditYear(), w->EditSubSecond()}) {
        SCOPED_TRACE(field->objectName().toStdString());
        QTest::keyClicks(field, "2");
        EXPECT_EQ(w->StaticText16()->text(), App::ltTab1TimeInterval());
        EXPECT_EQ(app().isStatic, 0);
        field->setText("  ");
        EXPECT_EQ(w->StaticText16()->text(), App::ltTab1TimeFix());
        EXPECT_EQ(app().isStatic, 1);
    }
    w->EditDay1()->setText("3");
    EXPECT_EQ(app().isStatic, 1);
    w->EditYear()->clear();
    QTest::keyClicks(w->EditYear(), "123456");
    EXPECT_EQ(w->EditYear()->text(), "1234");
}

TEST_F(FormRules, RemovalModeLocksTheDescriptiveFieldsAndRowZeroFreesThem)
{
    Window1 *w = Window1::instance();
    w->EditArtist()->setEditText("Ann");
    w->CheckBoxRename()->setChecked(true);
    choose(w->PopupMenuRemove(), 2);
    EXPECT_EQ(app().removeData, 2);
    EXPECT_TRUE(w->EditArtist()->currentText().isEmpty());
    EXPECT_FALSE(w->EditArtist()->isEnabled());
    EXPECT_FALSE(w->CheckBoxRename()->isChecked());
    EXPECT_FALSE(w->PopupMenuArtist()->isEnabled());
    EXPECT_TRUE(w->CheckBoxOverwrite()->isChecked());
    choose(w->PopupMenuRemove(), 0);
    EXPECT_EQ(app().removeData, 0);
    EXPECT_TRUE(w->EditArtist()->isEnabled());
    EXPECT_TRUE(w->PopupMenuArtist()->isEnabled());
}

TEST_F(FormRules, PresetMenusSelectNothingByThemselvesAndLoadOnEveryChoice)
{
    const QChar sep(1);
    app().setArtist = {QString("Zoe") + sep + "Zoe Z" + sep + "(c) Z",
                       QString("ann & co") + sep + "Ann A" + sep + "(c) A"};
    app().setCamera = {QString("Kit") + sep + "Make" + sep + "Model" + sep + "" + sep + "LensCo"
                       + sep + "50mm" + sep + "50" + sep + "50" + sep + "1.8" + sep + "1.8"};
    Window1 *w = Window1::instance();
    QComboBox *menu = w->PopupMenuArtist();
    ASSERT_EQ(menu->count(), 5); // two presets, separator, save, remove
    EXPECT_EQ(menu->itemText(0), "ann & co");
    EXPECT_EQ(menu->currentIndex(), -1);
    EXPECT_TRUE(w->EditArtist()->currentText().isEmpty());

    choose(menu, 1);
    EXPECT_EQ(w->EditArtist()->currentText(), "Zoe Z");
    EXPECT_EQ(w->EditCopyright()->currentText(), "(c) Z");
    EXPECT_EQ(w->popSelectedArtist, 1);
    w->EditArtist()->setEditText("changed");
    choose(menu, 1); // the same row again still loads
    EXPECT_EQ(w->EditArtist()->currentText(), "Zoe Z");

    // Typing into a preset's field leaves the preset.
    w->EditArtist()->setFocus();
    QTest::keyClick(w->EditArtist(), Qt::Key_A);
    EXPECT_EQ(menu->currentIndex(), -1);

    // Geotag presets follow the two default coordinates, which stay in their places.
    app().setCoords = {"52.1", "4.3", QString("Sea") + sep + "53.0" + sep + "5.1" + sep + "Beach 1" + sep + "2",
                       QString("Alps") + sep + "46.5" + sep + "9.8" + sep + "" + sep + "1800"};
    w->buildPopSetGeotags(QString());
    EXPECT_EQ(app().setCoords.mid(0, 2), (QStringList{"52.1", "4.3"}));
    EXPECT_EQ(w->PopupMenuGeotag()->itemText(0), "Alps");
    choose(w->PopupMenuGeotag(), 1);
    EXPECT_EQ(w->GeoLatitude()->text(), "53.0");
    EXPECT_EQ(w->GeoElevation()->text(), "2");
    EXPECT_EQ(w->EditComment()->toPlainText(), "Beach 1");
    EXPECT_TRUE(w->CheckBoxAddress()->isChecked());

    choose(w->PopupMenuCamera(), 0);
    EXPECT_EQ(w->LensModel()->currentText(), "50mm");
    EXPECT_EQ(w->LensApertureFMax()->currentText(), "1.8");
    w->buildPopSetCamera("Kit");
    EXPECT_EQ(w->PopupMenuCamera()->currentIndex(), 0);
    EXPECT_EQ(w->popSelectedCamera, 0);
}

TEST_F(FormRules, RemoveAllKeywordsAndTheRadioButtons)
{
    Window1 *w = Window1::instance();
    w->EditKeyword()->setPlainText("sea, sun");
    w->RadioAppend()->setChecked(true);
    w->CheckBoxRemove()->setChecked(true);
    EXPECT_TRUE(w->EditKeyword()->toPlainText().isEmpty());
    EXPECT_FALSE(w->EditKeyword()->isEnabled());
    EXPECT_FALSE(w->RadioAppend()->isChecked());
    EXPECT_FALSE(w->RadioReplace()->isChecked());
    EXPECT_FALSE(w->RadioAppend()->isEnabled());
    w->CheckBoxRemove()->setChecked(false);
    EXPECT_TRUE(w->RadioAppend()->isEnabled());
    EXPECT_FALSE(w->RadioAppend()->isChecked() || w->RadioReplace()->isChecked());

    w->CheckBoxRemove()->setChecked(true);
    w->CheckBoxRemove()->setChecked(false);
    QTest::mouseClick(w->RadioAppend(), Qt::LeftButton);
    EXPECT_TRUE(w->RadioAppend()->isChecked());
    EXPECT_FALSE(w->RadioReplace()->isChecked());
    w->CheckBoxRemove()->setChecked(true);
    w->CheckBoxRemove()->setChecked(false);
    w->CheckBoxRemove()->setChecked(true);
    w->RadioReplace()->setEnabled(true);
    QTest::mouseClick(w->RadioReplace(), Qt::LeftButton);
    EXPECT_FALSE(w->CheckBoxRemove()->isChecked());
}

TEST_F(FormRules, RecentEntriesGoToTheTopOnceAndAtMostTen)
{
    app().last10artists = {"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "a10"};
    app().last10FilenamePatterns = {"%Y%m%d"};
    Window1 *w = Window1::instance();
    w->EditArtist()->setEditText("Newcomer");
    w->RecentBox_Commit(w->EditArtist(), false);
    ASSERT_EQ(app().last10artists.size(), 10);
    EXPECT_EQ(app().last10artists.front(), "Newcomer");
    EXPECT_EQ(app().last10artists.back(), "a9");
    EXPECT_EQ(w->EditArtist()->count(), 10);
    EXPECT_EQ(w->EditArtist()->currentText(), "Newcomer");

    w->EditArtist()->setEditText("A5");
    w->RecentBox_Commit(w->EditArtist(), true);
    EXPECT_EQ(app().last10artists.front(), "Newcomer") << "present ignoring case: keeps its place";

    w->EditFilenamePattern()->setEnabled(true);
    w->EditFilenamePattern()->setEditText("%y%M%D");
    w->RecentBox_Commit(w->EditFilenamePattern(), false);
    EXPECT_EQ(app().last10FilenamePatterns, (QStringList{"%y%M%D", "%Y%m%d"}));

    // The document name is a recent entry by Return only while it is the rename pattern.
    w->EditDocname()->setEditText("Name");
    w->RecentBox_Commit(w->EditDocname(), true);
    EXPECT_TRUE(app().last10docnames.isEmpty());
    w->RecentBox_Commit(w->EditDocname(), false);
    EXPECT_EQ(app().last10docnames, QStringList{"Name"});
}

TEST_F(FormRules, TheOperatorCellHoldsTheChosenOperatorAsTextAndTag)
{
    Window1 *w = Window1::instance();
    QTableWidget *grid = w->EditOwnTags();
    w->OperatorCell_Choose(2, "+=");
    EXPECT_EQ(grid->item(2, 1)->text(), "+=");
    EXPECT_EQ(grid->item(2, 1)->data(Qt::UserRole).toString(), "+=");
    EXPECT_EQ(grid->item(1, 1)->text(), "=");
    w->OperatorCell_Choose(99, "-="); // no such row: nothing happens
    EXPECT_TRUE(grid->item(0, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(grid->item(0, 2)->flags() & Qt::ItemIsEditable);
}

} // namespace

namespace {

TEST(LensNumberKeys, DigitsAndOneDecimalPointOnly)
{
    struct Case {
        QString text, key;
        int qtKey;
        bool refuse, leavesPreset;
        QString replacement;
    };
    const Case cases[] = {
        {"5", "0", Qt::Key_0, false, false, ""},
        {"5", ".", Qt::Key_Period, false, false, ""},
        {"5", ",", Qt::Key_Comma, true, false, "5."},
        {"1234", ",", Qt::Key_Comma, true, false, "1234"},
        {"5.6", ".", Qt::Key_Period, true, true, ""},
        {"5", "x", Qt::Key_X, true, true, ""},
        {"5", "", Qt::Key_Backspace, false, true, ""},
        {"5", "", Qt::Key_Left, false, true, ""},
        {"5", "\r", Qt::Key_Return, false, false, ""},
        {"5", "", Qt::Key_F1, true, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.text + " + " + c.key).toStdString());
        const LensKeyDecision d = lensNumberKey(c.text, c.key, c.qtKey);
        EXPECT_EQ(d.refuse, c.refuse);
        EXPECT_EQ(d.leavesPreset, c.leavesPreset);
        EXPECT_EQ(d.replacement, c.replacement);
    }
}

TEST(LensNumberKeys, TypedAndLeftFieldsHoldCleanNumbers)
{
    testsupport::resetApplication();
    Window1 *w = Window1::instance();
    w->show();
    w->TabPanel1()->setCurrentIndex(3);
    QComboBox *focal = w->LensFocalMin();
    focal->setFocus();
    QTest::keyClicks(focal, "5a,6mm");
    EXPECT_EQ(focal->currentText(), "5.6");
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(focal, &leave);
    EXPECT_EQ(w->LensApertureFMin()->currentText(), "0.0");
    EXPECT_EQ(app().last10LensFocalMins, QStringList{"5.6"});
    EXPECT_EQ(w->getStringNumeric("f/2.8.1x"), "28.1");
    testsupport::resetApplication();
}

} // namespace

namespace {

TEST(ContactsMenu, ListsAddressesWhenContactsCanBeReadElseSaysSo)
{
    testsupport::resetApplication();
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
    card.write("BEGIN:VCARD\nVERSION:3.0\nFN:Ann\nN:;Ann\nADR:;;Main St 1;Town;;1234;Land\nEND:VCARD\n");
    card.close();
    app().alwAdrbook = true;
    w = Window1::instance();
    EXPECT_TRUE(w->PopupMenuAdrBook()->isEnabled());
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
    w->PopupMenuAdrBook()->setCurrentIndex(2);
    emit w->PopupMenuAdrBook()->activated(2);
    EXPECT_TRUE(w->CheckBoxAddress()->isChecked());
    EXPECT_TRUE(w->GeoLatitude()->text().isEmpty());
    QDir(contactsFolder()).removeRecursively();
    testsupport::resetApplication();
}

} // namespace

namespace {

TEST(FreeTagNames, UnknownNamesAreMarkedKnownOnesWithGroupsAreNot)
{
    const QStringList writable = {"artist", "label", "rating", "xpcomment"};
    struct Case {
        QString in, out;
    };
    const Case cases[] = {
        {"Rating", "Rating"},       {"XMP:Label", "XMP:Label"}, {"XMP-xmp:Rating#", "XMP-xmp:Rating#"},
        {"Ratting", "? Ratting"},   {" Foo ", "? Foo"},         {"? Foo", "? Foo"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(markedTagName(c.in, writable), c.out) << c.in.toStdString();
    EXPECT_EQ(markedTagName("Anything", {}), "Anything");
}

TEST(FreeTagNames, AnEditedNameCellIsMarkedInItalics)
{
    testsupport::resetApplication();
    app().exifTags = {"artist", "rating"};
    Window1 *w = Window1::instance();
    QTableWidget *grid = w->EditOwnTags();
    grid->item(0, 0)->setText("Ratng");
    EXPECT_EQ(grid->item(0, 0)->text(), "? Ratng");
    EXPECT_TRUE(grid->item(0, 0)->font().italic());
    grid->item(1, 0)->setText("EXIF:Artist");
    EXPECT_EQ(grid->item(1, 0)->text(), "EXIF:Artist");
    testsupport::resetApplication();
}

} // namespace

namespace {

TEST(FreeTagGrid, TabGoesFromNameToValueToTheNextRowsName)
{
    EXPECT_EQ(nextFreeTagCell(0, 0, 3), qMakePair(0, 2));
    EXPECT_EQ(nextFreeTagCell(0, 2, 3), qMakePair(1, 0));
    EXPECT_EQ(nextFreeTagCell(2, 2, 3), qMakePair(-1, -1));

    testsupport::resetApplication();
    Window1 *w = Window1::instance();
    w->TabPanel1()->setCurrentIndex(4);
    QTableWidget *grid = w->EditOwnTags();
    grid->setCurrentCell(0, 0);
    grid->editItem(grid->item(0, 0));
    QApplication::processEvents();
    auto *editor = grid->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "Rating");
    QTest::keyClick(editor, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(grid->item(0, 0)->text(), "Rating");
    EXPECT_EQ(grid->currentColumn(), 2);
    EXPECT_EQ(grid->currentRow(), 0);
    testsupport::resetApplication();
}

} // namespace
