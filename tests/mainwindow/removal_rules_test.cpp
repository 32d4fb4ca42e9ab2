// The removal menu and the check boxes that lock or fill other fields.
#include "app/app.h"
#include "mainwindow/window1.h"
#include "test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Resets the application before and after each test, so the removal mode and the check box states
// set here do not reach other tests.
class RemovalRules : public ::testing::Test {
protected:
    void SetUp() override { testsupport::resetApplication(); }
    void TearDown() override { testsupport::resetApplication(); }

};

TEST_F(RemovalRules, RemovalEmptiesAndLocksTheDescriptiveFieldsOnly)
{
    const QChar sep(1);
    // Loads an artist preset first so that popSelectedArtist is 0. The test then fills the fields
    // removal must empty and the fields it must leave alone.
    app().setArtist = {QString("Ann") + sep + "Ann A" + sep + "(c) A"};
    Window1 *w = Window1::instance();
    testsupport::chooseRow(w->PopupMenuArtist(), 0);
    w->EditCaption()->setText("cap");
    w->EditDocname()->setEditText("doc");
    w->EditComment()->setPlainText("comment");
    // These boxes start checked so the test can see removal clear them. Overwrite starts unchecked
    // so the test can see removal turn it on.
    w->CheckBoxAutoFill1()->setChecked(true);
    w->CheckBoxRename()->setChecked(true);
    w->CheckBoxOverwrite()->setChecked(false);
    w->EditKeyword()->setPlainText("sea");
    w->EditYear()->setText("2001");
    w->GeoLatitude()->setText("52.1");
    w->CameraMake()->setEditText("Make");
    w->EditOwnTags()->item(0, 0)->setText("Rating");

    // Modes 1 and 2 are both removal choices, and each must empty and disable the same set of
    // descriptive controls.
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        testsupport::chooseRow(w->PopupMenuRemove(), mode);
        EXPECT_EQ(app().removeData, mode);
        for (QWidget *control : std::initializer_list<QWidget *>{
                 w->EditCaption(), w->EditDocname(), w->EditArtist(), w->EditCopyright(), w->EditComment(),
                 w->PopupMenuArtist(), w->CheckBoxAutoFill1(), w->CheckBoxRename(), w->CheckBoxAutoFill()})
            EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
        EXPECT_TRUE(w->EditCaption()->text().isEmpty());
        EXPECT_TRUE(w->EditDocname()->currentText().isEmpty());
        EXPECT_TRUE(w->EditArtist()->currentText().isEmpty());
        EXPECT_TRUE(w->EditCopyright()->currentText().isEmpty());
        EXPECT_TRUE(w->EditComment()->toPlainText().isEmpty());
        EXPECT_EQ(w->PopupMenuArtist()->currentIndex(), -1);
        // The artist menu loses its row, but popSelectedArtist keeps 0.
        EXPECT_EQ(w->popSelectedArtist, 0) << "the last used preset can still be removed";
        EXPECT_FALSE(w->CheckBoxAutoFill1()->isChecked() || w->CheckBoxRename()->isChecked()
                     || w->CheckBoxAutoFill()->isChecked());
        EXPECT_TRUE(w->CheckBoxOverwrite()->isChecked());
    }
    // Keywords, year, latitude, camera make and own tags lie outside that set, so they survive
    // both modes.
    EXPECT_EQ(w->EditKeyword()->toPlainText(), "sea");
    EXPECT_EQ(w->EditYear()->text(), "2001");
    EXPECT_EQ(w->GeoLatitude()->text(), "52.1");
    EXPECT_EQ(w->CameraMake()->currentText(), "Make");
    EXPECT_EQ(w->EditOwnTags()->item(0, 0)->text(), "Rating");

    // Overwrite is cleared by hand before row 0 is chosen, to show that row 0 enables the controls
    // again without setting Overwrite back.
    w->CheckBoxOverwrite()->setChecked(false);
    testsupport::chooseRow(w->PopupMenuRemove(), 0);
    EXPECT_EQ(app().removeData, 0);
    for (QWidget *control : std::initializer_list<QWidget *>{
             w->EditCaption(), w->EditDocname(), w->EditArtist(), w->EditCopyright(), w->EditComment(),
             w->PopupMenuArtist(), w->CheckBoxAutoFill1(), w->CheckBoxRename(), w->CheckBoxAutoFill()})
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_FALSE(w->CheckBoxOverwrite()->isChecked()) << "the empty row sets no value";
    EXPECT_EQ(w->PopupMenuArtist()->currentIndex(), -1);

    // No row: nothing happens, the mode included.
    testsupport::chooseRow(w->PopupMenuRemove(), 2);
    // Sets no row and calls the slot directly to stand for a change with nothing selected.
    // removeData then keeps the 2 from the choice before.
    w->PopupMenuRemove()->setCurrentIndex(-1);
    w->PopupMenuRemove_SelectionChanged(w->PopupMenuRemove());
    EXPECT_EQ(app().removeData, 2);
}

// Dates row 6 followed by row 1 leaves the creation date box locked, and the caption is disabled
// by hand. Each removal choice enables the date box again. The caption comes back only for mode 0,
// because mode 1 locks it as a descriptive field.
TEST_F(RemovalRules, EveryRemovalChoiceFreesTheCreationDateBoxAndTheCaption)
{
    Window1 *w = Window1::instance();
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        testsupport::chooseRow(w->PopupMenuDates(), 6); // locks the caption
        testsupport::chooseRow(w->PopupMenuDates(), 1); // locks the creation date box, frees the caption
        w->EditCaption()->setEnabled(false);
        testsupport::chooseRow(w->PopupMenuRemove(), mode);
        EXPECT_TRUE(w->CheckBoxCreateDate()->isEnabled());
        EXPECT_EQ(w->EditCaption()->isEnabled(), mode == 0);
    }
}

TEST_F(RemovalRules, RemovingAllKeywordsLocksTheKeywordsAndTheRadioButtons)
{
    // Checking Remove empties the keywords, disables them and clears both radio buttons.
    // Unchecking it enables them again but still leaves neither button chosen.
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
    EXPECT_TRUE(w->EditKeyword()->isEnabled());
    EXPECT_FALSE(w->RadioAppend()->isChecked() || w->RadioReplace()->isChecked());

    QTest::mouseClick(w->RadioAppend(), Qt::LeftButton);
    EXPECT_TRUE(w->RadioAppend()->isChecked());
    EXPECT_FALSE(w->RadioReplace()->isChecked());
    // A press on a radio button takes the removal back and then selects the button.
    w->CheckBoxRemove()->setChecked(true);
    // Checking Remove disabled the radio buttons, and a disabled widget gets no mouse click, so
    // the button is enabled by hand before the press.
    w->RadioReplace()->setEnabled(true);
    QTest::mouseClick(w->RadioReplace(), Qt::LeftButton);
    EXPECT_FALSE(w->CheckBoxRemove()->isChecked());
    EXPECT_TRUE(w->RadioReplace()->isChecked());
    EXPECT_TRUE(w->EditKeyword()->isEnabled());
}

TEST_F(RemovalRules, RenamingTakesTheDocumentNameAsItsPattern)
{
    // Turning renaming on puts "%d-%t-%x.%n" into the empty document name and checks AutoFill.
    // Turning it off empties the name and unchecks AutoFill. The name field stays enabled both
    // ways.
    Window1 *w = Window1::instance();
    w->CheckBoxRename()->setChecked(true);
    EXPECT_EQ(w->EditDocname()->currentText(), "%d-%t-%x.%n");
    EXPECT_TRUE(w->CheckBoxAutoFill()->isChecked());
    EXPECT_TRUE(w->EditDocname()->isEnabled());

    w->CheckBoxRename()->setChecked(false);
    EXPECT_TRUE(w->EditDocname()->currentText().isEmpty());
    EXPECT_FALSE(w->CheckBoxAutoFill()->isChecked());
    EXPECT_TRUE(w->EditDocname()->isEnabled());

    // Anything typed, even blanks, is kept as the pattern.
    w->EditDocname()->setEditText("  ");
    // Two blanks already in the field are not replaced by the default pattern.
    w->CheckBoxRename()->setChecked(true);
    EXPECT_EQ(w->EditDocname()->currentText(), "  ");

    // Filling the caption from the file name locks the caption only while not renaming.
    w->EditCaption()->setText("cap");
    // Renaming is still on here, so AutoFill1 keeps the caption enabled and keeps its text.
    w->CheckBoxAutoFill1()->setChecked(true);
    EXPECT_TRUE(w->EditCaption()->isEnabled());
    EXPECT_EQ(w->EditCaption()->text(), "cap");
    w->CheckBoxAutoFill1()->setChecked(false);
    w->CheckBoxRename()->setChecked(false);
    // With renaming off, AutoFill1 empties and locks the caption, and unchecking AutoFill1 unlocks
    // it.
    w->CheckBoxAutoFill1()->setChecked(true);
    EXPECT_FALSE(w->EditCaption()->isEnabled());
    EXPECT_TRUE(w->EditCaption()->text().isEmpty());
    w->CheckBoxAutoFill1()->setChecked(false);
    EXPECT_TRUE(w->EditCaption()->isEnabled());
}

TEST_F(RemovalRules, TheFileDateWarningShowsWhileAFileDateBoxIsOn)
{
    Window1 *w = Window1::instance();
    // No date-setting tool is configured here, which is the condition under which the warning
    // appears.
    ASSERT_TRUE(app().pathToSetfile.isEmpty());
    EXPECT_TRUE(w->lblSetfile()->text().isEmpty());
    w->CheckBoxCreateDateFile()->setChecked(true);
    EXPECT_EQ(w->lblSetfile()->text(), App::ltMsgSetfile());
    w->CheckBoxModifyDateFile()->setChecked(true);
    // Checking the modify-date box clears Preserve.
    EXPECT_FALSE(w->CheckBoxPreserve()->isChecked()) << "setting and keeping the date exclude each other";
    w->CheckBoxCreateDateFile()->setChecked(false);
    // The modify-date box is still on, so the warning stays.
    EXPECT_EQ(w->lblSetfile()->text(), App::ltMsgSetfile());
    // Checking Preserve clears the modify-date box. With neither file-date box on, the label
    // empties.
    w->CheckBoxPreserve()->setChecked(true);
    EXPECT_FALSE(w->CheckBoxModifyDateFile()->isChecked());
    EXPECT_TRUE(w->lblSetfile()->text().isEmpty());

    // With a tool that sets the dates there is nothing to warn about.
    app().pathToSetfile = "/usr/local/bin/set-file-dates";
    // Both file-date boxes are on here, yet the label must stay empty because a tool path is now
    // set.
    w->CheckBoxCreateDateFile()->setChecked(true);
    w->CheckBoxModifyDateFile()->setChecked(true);
    EXPECT_TRUE(w->lblSetfile()->text().isEmpty());
}

} // namespace
