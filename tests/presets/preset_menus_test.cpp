// The preset menus on the main window: loading, saving under a name through the
// preset-name dialog, removing the last used preset, and the preference file they write.
#include "app/app.h"
#include "mainwindow/window1.h"
#include "platform/test_seams.h"
#include "presets/save_as_set.h"
#include "settings/preference_file.h"
#include "test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QChar sep(1);

} // namespace

// Readable failure messages for texts.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace {

QString rec(const QStringList &fields) { return fields.join(sep); }

QStringList rows(const QComboBox *menu)
{
    QStringList texts;
    for (int i = 0; i < menu->count(); ++i)
        texts << (menu->itemData(i).isValid() || !menu->itemText(i).isEmpty() ? menu->itemText(i) : "--");
    return texts;
}

class PresetMenus : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::resetApplication();
        QFile::remove(preferenceFilePath());
        app().setCoords = {"52.139614", "6.2078"};
        w = Window1::instance();
    }
    void TearDown() override { testsupport::resetApplication(); }

    // A choice by the user.
    static void chooseTag(QComboBox *menu, const QString &tag)
    {
        const int row = menu->findData(tag);
        ASSERT_GE(row, 0) << tag.toStdString();
        testsupport::chooseRow(menu, row);
    }
    // Chooses the save row, answering the preset-name dialog with `name` ("" = Cancel).
    static void saveAs(QComboBox *menu, const QString &name)
    {
        seams::scriptTextAnswer(name);
        chooseTag(menu, "save");
    }
    static QString fileText()
    {
        return QString::fromUtf8(testsupport::contentOf(preferenceFilePath()));
    }

    Window1 *w = nullptr;
};

TEST_F(PresetMenus, ArtistSaveReplacesByNameSpellsOutSignsAndWritesTheFile)
{
    QComboBox *menu = w->PopupMenuArtist();
    EXPECT_EQ(rows(menu), (QStringList{"--", App::ltPresetArtist()}));

    w->EditArtist()->setEditText("Ann");
    w->EditCopyright()->setEditText(QString::fromUtf8("© 2024 Ann ® ™"));
    saveAs(menu, "Holiday");
    EXPECT_EQ(rows(menu), (QStringList{"Holiday", "--", App::ltPresetArtist(), App::ltPresetRemove()}));
    EXPECT_EQ(menu->itemData(3).toString(), "delete");
    EXPECT_EQ(menu->currentIndex(), 0);
    EXPECT_EQ(w->popSelectedArtist, 0);
    const QString copyright = "Copyright (c) 2024 Ann Registered Trademark (r) Trademark (tm)";
    EXPECT_EQ(w->EditCopyright()->currentText(), copyright);
    EXPECT_EQ(app().setArtist, (QStringList{rec({"Holiday", "Ann", copyright})}));
    EXPECT_TRUE(fileText().contains(rec({"Holiday", "Ann", copyright})));

    // A new name that sorts first becomes row 0; the same name in other letters replaces.
    w->EditArtist()->setEditText("Bob");
    w->EditCopyright()->setEditText("");
    saveAs(menu, "Alpha");
    EXPECT_EQ(menu->currentIndex(), 0);
    EXPECT_EQ(w->popSelectedArtist, 0);
    w->EditArtist()->setEditText("");
    w->EditCopyright()->setEditText("Cy");
    saveAs(menu, "holiday");
    EXPECT_EQ(app().setArtist, (QStringList{rec({"Alpha", "Bob", ""}), rec({"holiday", "", "Cy"})}));
    EXPECT_EQ(w->popSelectedArtist, 1);

    // Loading empties what the preset left empty.
    testsupport::chooseRow(menu, 0);
    EXPECT_EQ(w->EditArtist()->currentText(), "Bob");
    EXPECT_EQ(w->EditCopyright()->currentText(), "");

    // Cancel stores nothing, writes nothing and leaves no row selected.
    QFile::remove(preferenceFilePath());
    w->EditArtist()->setEditText("Zed");
    saveAs(menu, "");
    EXPECT_EQ(app().setArtist.size(), 2);
    EXPECT_FALSE(QFile::exists(preferenceFilePath()));
    EXPECT_EQ(menu->currentIndex(), -1);
    EXPECT_EQ(w->popSelectedArtist, -1);
}

TEST_F(PresetMenus, SaveRowWithBlankFieldsShowsNoDialogAndReselectsTheLastName)
{
    app().setArtist = {rec({"Holiday", "Ann", "(c) Ann"})};
    app().setKeywords = {rec({"Sea", "beach, sea"})};
    w->buildPopSetArtist("");
    w->buildPopSetKeywords("");

    // The last dialog, of whatever kind, named an artist preset.
    w->EditKeyword()->setPlainText("sun");
    saveAs(w->PopupMenuKeywords(), "Holiday");
    ASSERT_EQ(w->newSetName, "Holiday");

    w->EditArtist()->setEditText("  ");
    w->EditCopyright()->setEditText("");
    seams::scriptTextAnswer("Unused");
    chooseTag(w->PopupMenuArtist(), "save");
    EXPECT_EQ(seams::takeTextAnswer(), std::optional<QString>("Unused")); // no dialog was shown
    EXPECT_EQ(app().setArtist.size(), 1);
    EXPECT_EQ(w->PopupMenuArtist()->currentIndex(), 0);
    EXPECT_EQ(w->EditArtist()->currentText(), "Ann");
}

TEST_F(PresetMenus, RemoveReloadsTheLastUsedPresetAndRemovesOnlyIt)
{
    app().setArtist = {rec({"C", "c", "3"}), rec({"A & co", "a", "1"}), rec({"B", "b", "2"})};
    w->buildPopSetArtist("");
    QComboBox *menu = w->PopupMenuArtist();
    EXPECT_EQ(menu->itemText(0), "A & co");

    QFile::remove(preferenceFilePath());
    chooseTag(menu, "delete"); // nothing used yet
    EXPECT_EQ(app().setArtist.size(), 3);
    EXPECT_FALSE(QFile::exists(preferenceFilePath()));

    testsupport::chooseRow(menu, 1);
    // Typing in the artist field leaves the preset but not the last used row.
    w->EditArtist()->setFocus();
    QTest::keyClicks(w->EditArtist(), "xyz");
    EXPECT_EQ(menu->currentIndex(), -1);
    EXPECT_EQ(w->popSelectedArtist, 1);

    chooseTag(menu, "delete");
    EXPECT_EQ(w->EditArtist()->currentText(), "b");
    EXPECT_EQ(app().setArtist, (QStringList{rec({"A & co", "a", "1"}), rec({"C", "c", "3"})}));
    EXPECT_EQ(menu->currentIndex(), -1);
    EXPECT_EQ(w->popSelectedArtist, -1);
    EXPECT_FALSE(fileText().contains(rec({"B", "b", "2"})));
    EXPECT_TRUE(fileText().contains(rec({"C", "c", "3"})));

    // A name with an ampersand loads and removes like any other; the last one takes the
    // remove row with it.
    testsupport::chooseRow(menu, 0);
    chooseTag(menu, "delete");
    testsupport::chooseRow(menu, 0);
    chooseTag(menu, "delete");
    EXPECT_TRUE(app().setArtist.isEmpty());
    EXPECT_EQ(rows(menu), (QStringList{"--", App::ltPresetArtist()}));
}

TEST_F(PresetMenus, KeywordPresetsStoreTheKeywordListAndLeaveTheRemovalBoxAlone)
{
    QComboBox *menu = w->PopupMenuKeywords();
    w->EditKeyword()->setPlainText("b; a,\na");
    saveAs(menu, "Trip");
    EXPECT_EQ(app().setKeywords, (QStringList{rec({"Trip", "a, b"})}));
    EXPECT_EQ(w->EditKeyword()->toPlainText(), "a, b");

    // Separators only: stored as an empty list, and loading it empties the field.
    w->EditKeyword()->setPlainText(" ;, ");
    saveAs(menu, "None");
    EXPECT_EQ(app().setKeywords.at(0), rec({"None", ""}));

    w->EditKeyword()->setPlainText("x");
    w->CheckBoxRemove()->setChecked(true);
    testsupport::chooseRow(menu, 1);
    EXPECT_EQ(w->EditKeyword()->toPlainText(), "a, b");
    EXPECT_TRUE(w->CheckBoxRemove()->isChecked());

    // Every key, Return included, leaves the preset; the remove row still knows it.
    w->CheckBoxRemove()->setChecked(false);
    w->EditKeyword()->setFocus();
    QTest::keyClick(w->EditKeyword(), Qt::Key_Return);
    EXPECT_EQ(menu->currentIndex(), -1);
    chooseTag(menu, "delete");
    EXPECT_EQ(app().setKeywords, (QStringList{rec({"None", ""})}));
}

TEST_F(PresetMenus, GeotagPresetsFollowTheDefaultCoordinates)
{
    QComboBox *menu = w->PopupMenuGeotag();
    w->EditComment()->setPlainText("My street 1");
    w->CheckBoxAddress()->setChecked(false);
    w->GeoLatitude()->setText("  ");
    w->GeoLongitude()->setText("5.1");
    seams::scriptTextAnswer("Unused");
    chooseTag(menu, "save");
    EXPECT_EQ(app().setCoords.size(), 2); // a blank latitude opens no dialog
    seams::takeTextAnswer();

    // Named like a default coordinate, it is a new preset all the same.
    w->GeoLatitude()->setText("53.0");
    w->GeoElevation()->setText("");
    saveAs(menu, "52.139614");
    EXPECT_EQ(app().setCoords, (QStringList{"52.139614", "6.2078", rec({"52.139614", "53.0", "5.1", "", ""})}));
    EXPECT_EQ(w->popSelectedGeotag, 2);

    w->CheckBoxAddress()->setChecked(true);
    w->GeoElevation()->setText("12");
    saveAs(menu, "Beach");
    EXPECT_EQ(app().setCoords.mid(0, 2), (QStringList{"52.139614", "6.2078"}));
    EXPECT_EQ(app().setCoords.at(3), rec({"Beach", "53.0", "5.1", "My street 1", "12"}));
    EXPECT_EQ(menu->currentIndex(), 1); // sorted after "52.139614"
    EXPECT_EQ(w->popSelectedGeotag, 3);

    // A preset without an address leaves comment and box; one with an address sets both.
    w->EditComment()->setPlainText("kept");
    w->CheckBoxAddress()->setChecked(false);
    testsupport::chooseRow(menu, 0);
    EXPECT_EQ(w->popSelectedGeotag, 2);
    EXPECT_EQ(w->GeoElevation()->text(), "");
    EXPECT_EQ(w->EditComment()->toPlainText(), "kept");
    EXPECT_FALSE(w->CheckBoxAddress()->isChecked());
    testsupport::chooseRow(menu, 1);
    EXPECT_EQ(w->EditComment()->toPlainText(), "My street 1");
    EXPECT_TRUE(w->CheckBoxAddress()->isChecked());
    EXPECT_EQ(w->GeoElevation()->text(), "12");

    // Typing in any geotag field leaves the preset and the key reaches the field.
    for (QLineEdit *field : {w->GeoLatitude(), w->GeoLongitude(), w->GeoElevation()}) {
        testsupport::chooseRow(menu, 0);
        field->setFocus();
        field->end(false);
        QTest::keyClick(field, Qt::Key_7);
        QTest::keyClick(field, Qt::Key_Left);
        EXPECT_EQ(menu->currentIndex(), -1);
        EXPECT_TRUE(field->text().endsWith("7"));
    }

    chooseTag(menu, "delete");
    EXPECT_EQ(w->GeoLatitude()->text(), "53.0");
    EXPECT_EQ(w->GeoElevation()->text(), "");
    EXPECT_EQ(app().setCoords, (QStringList{"52.139614", "6.2078", rec({"Beach", "53.0", "5.1", "My street 1", "12"})}));
    EXPECT_EQ(w->popSelectedGeotag, -1);
}

TEST_F(PresetMenus, CameraPresetsCarryTheNineFieldsAsTheyStand)
{
    QComboBox *menu = w->PopupMenuCamera();
    const QList<QComboBox *> boxes = {w->CameraMake(), w->CameraModel(), w->EditExtraInfo(),
                                      w->LensMake(), w->LensModel(), w->LensFocalMin(),
                                      w->LensFocalMax(), w->LensApertureFMin(), w->LensApertureFMax()};
    const QStringList values = {" Make ", "Model", "", "LensCo", "Zoom", "18", "55", "3.5", "5.6"};
    for (int i = 0; i < boxes.size(); ++i)
        boxes.at(i)->setEditText(values.at(i));
    saveAs(menu, "Kit");
    EXPECT_EQ(app().setCamera, (QStringList{rec(QStringList{"Kit"} + values)}));
    EXPECT_TRUE(app().last10CameraMakes.isEmpty());

    // A short record from an edited file leaves the lens numbers empty.
    app().setCamera.append(rec({"Old", "M", "N", "", "L", "P"}));
    w->buildPopSetCamera("old");
    EXPECT_EQ(menu->currentIndex(), 1);
    EXPECT_EQ(w->CameraMake()->currentText(), "M");
    EXPECT_EQ(w->LensFocalMin()->currentText(), "");
    EXPECT_EQ(w->LensApertureFMax()->currentText(), "");

    // A blank make opens no dialog.
    w->CameraMake()->setEditText(" ");
    seams::scriptTextAnswer("Unused");
    chooseTag(menu, "save");
    EXPECT_EQ(app().setCamera.size(), 2);
}

TEST_F(PresetMenus, NamesAndFieldsTheFileCannotHoldDoNotCorruptIt)
{
    app().setArtist = {rec({"Zulu", "z", "zz"})};
    w->buildPopSetArtist("");
    w->EditArtist()->setEditText(QString("Ann") + sep + "Other");
    w->EditCopyright()->setEditText("line one\nline two");
    saveAs(w->PopupMenuArtist(), QString("Trip") + sep + "North\nSouth");
    EXPECT_EQ(w->newSetName, "Trip North South");
    EXPECT_EQ(w->PopupMenuArtist()->currentText(), "Trip North South");

    // A name the file would take for a section heading is refused with a message.
    seams::scriptMessageAnswers({1});
    saveAs(w->PopupMenuArtist(), " [keyword]");
    EXPECT_EQ(seams::messagesShown(), QStringList{App::ltPresetNameBracket()});
    EXPECT_EQ(app().setArtist.size(), 2);

    // What the file gives back at the next start is what was saved.
    testsupport::resetApplication();
    ASSERT_TRUE(app().Preferences("R"));
    // (The file holds the order of the moment it was written: the new preset last.)
    EXPECT_EQ(app().setArtist, (QStringList{rec({"Zulu", "z", "zz"}),
                                             rec({"Trip North South", "Ann Other", "line one line two"})}));
}

TEST_F(PresetMenus, TheNameDialogKeepsTheNameAsTypedAndStaysOpenWithoutOne)
{
    w->newSetName = "earlier";
    SaveAsSet dialog(w);
    EXPECT_TRUE(w->newSetName.isEmpty()); // its opening forgets the last name
    dialog.ComboBox1()->addItems({"Holiday", "Work"});
    dialog.ComboBox1()->setCurrentIndex(-1);
    dialog.ComboBox1()->setEditText("");

    // Save with an empty box does nothing; then a name with blanks is taken as typed, by
    // the real dialog and its default button.
    QTimer::singleShot(0, &dialog, [&] {
        dialog.PushButton1()->click();
        EXPECT_TRUE(dialog.isVisible());
        dialog.ComboBox1()->setEditText("  Work  ");
        QTest::keyClick(dialog.ComboBox1()->lineEdit(), Qt::Key_Return); // Save is the default
    });
    dialog.ShowModal();
    EXPECT_EQ(w->newSetName, "  Work  ");

    SaveAsSet again(w);
    EXPECT_EQ(again.ComboBox1()->currentText(), "");
    QTimer::singleShot(0, &again, [&] { QTest::keyClick(&again, Qt::Key_Escape); }); // Cancel
    again.ShowModal();
    EXPECT_TRUE(w->newSetName.isEmpty());
}

TEST_F(PresetMenus, TheNameDialogTakesTypedKeysAtOnceAndKeepsItsSize)
{
    w->show();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->CameraMake()->setEditText("Fuji");
    w->CameraModel()->setEditText("X-T5");

    // The user picks the save row, types a name straight away and presses Enter.
    QString focusedAtStart;
    QSize smallest, largest;
    QTimer::singleShot(0, w, [&] {
        auto *dialog = qobject_cast<SaveAsSet *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QApplication::setActiveWindow(dialog); // the desktop gives it the keyboard
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        focusedAtStart = focused->objectName();
        smallest = dialog->minimumSize();
        largest = dialog->maximumSize();
        QTest::keyClicks(focused, "Travel kit");
        QTest::keyClick(focused, Qt::Key_Return);
        if (dialog->isVisible())
            dialog->reject(); // the keys went astray: fail below rather than hang here
    });
    chooseTag(w->PopupMenuCamera(), "save");

    EXPECT_EQ(focusedAtStart, "ComboBox1");
    EXPECT_EQ(smallest, largest) << "the dialog can be resized";
    EXPECT_EQ(w->newSetName, "Travel kit");
    ASSERT_EQ(app().setCamera.size(), 1);
    EXPECT_TRUE(app().setCamera.front().startsWith(QStringLiteral("Travel kit") + sep + "Fuji" + sep + "X-T5"));
    EXPECT_EQ(w->PopupMenuCamera()->currentText(), "Travel kit");
}

TEST_F(PresetMenus, CaseButtonsNormaliseTheKeywordsFirst)
{
    struct Case { const char *text; bool title; const char *expected; };
    const Case cases[] = {
        {"", true, ""},
        {"sea\nbeach", true, "Beach, Sea"},
        {"SEA;BEACH", false, "beach, sea"},
        {"Sea, sea, new york", true, "New York, Sea"},
        {"Sea, sea", false, "sea"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        w->CheckBoxRemove()->setChecked(true);
        w->EditKeyword()->setPlainText(QString::fromUtf8(c.text));
        (c.title ? w->BtnTitleCase() : w->BtnTitleCase1())->click();
        EXPECT_EQ(w->EditKeyword()->toPlainText(), QString::fromUtf8(c.expected));
        // The removal box goes off only when keywords are left.
        EXPECT_EQ(w->CheckBoxRemove()->isChecked(), QString::fromUtf8(c.expected).isEmpty());
    }
}

} // namespace
