// The recent-entry lists of the form's combo boxes.
#include "app/app.h"
#include "mainwindow/recent_entries.h"
#include "mainwindow/window1.h"
#include "test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds stem1 up to stem<count>; for example, numbered("a", 3) gives a1, a2, a3, and a count
// below 1 gives an empty list.
QStringList numbered(const QString &stem, int count)
{
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list << stem + QString::number(i);
    return list;
}

// Each case feeds one stored list and one text to updateRecentList and checks both the list it
// returns and the row the combo box should select, where -1 means no row.
TEST(RecentList, NewTextsGoToTheTopKnownOnesKeepTheirPlace)
{
    struct Case {
        const char *what;
        QStringList list;
        QString text;
        bool caseSensitive;
        QStringList expected;
        int row;
    };
    const QStringList ten = numbered("a", 10);
    const QStringList fourteen = numbered("a", 14);
    // Worked cases: ten entries a1..a10 plus "new" give new, a1..a9, so a10 falls off. "A5"
    // matches a5 when case is ignored, so the list stays as it is and the row is 4. A stored list
    // of fourteen loses only one entry per call, not all of them down to ten at once, so a14 is
    // dropped and gets row -1. Where "b" and "B" both match, row 3 shows that the later one wins.
    const Case cases[] = {
        {"new text on top", {"x", "y"}, "new", false, {"new", "x", "y"}, 0},
        {"full list drops its last entry", ten, "new", false, QStringList{"new"} + ten.mid(0, 9), 0},
        {"equal but for case keeps its place", ten, "A5", false, ten, 4},
        {"case-sensitive list takes it anew", {"%Y%m%d"}, "%y%M%D", true, {"%y%M%D", "%Y%m%d"}, 0},
        {"the last of equal entries is selected", {"a", "b", "c", "B"}, "b", false, {"a", "b", "c", "B"}, 3},
        {"empty text adds nothing", {"x"}, "", false, {"x"}, -1},
        {"blanks are an entry of their own", {"x"}, "  ", false, {"  ", "x"}, 0},
        {"a long stored list loses one entry per update", fourteen, "a2", false, fourteen.mid(0, 13), 1},
        {"and keeps its length when one is added", fourteen, "new", false, QStringList{"new"} + fourteen.mid(0, 13), 0},
        {"an entry dropped by the cap is no row", fourteen, "a14", false, fourteen.mid(0, 13), -1},
        {"empty text on a long list still shortens it", fourteen, "", false, fourteen.mid(0, 13), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const RecentUpdate update = updateRecentList(c.list, c.text, c.caseSensitive);
        EXPECT_EQ(update.list, c.expected);
        EXPECT_EQ(update.row, c.row);
    }
}

// Calls testsupport::resetApplication before and after each test, so the app() lists and the
// window a test changes do not carry over into the next test.
class RecentBoxes : public ::testing::Test {
protected:
    void SetUp() override { testsupport::resetApplication(); }
    void TearDown() override { testsupport::resetApplication(); }

    // Sends a FocusOut straight to the box, so the code that records on leaving runs without
    // showing the window or moving real focus.
    static void leave(QComboBox *box)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &out);
    }
};

TEST_F(RecentBoxes, ReturnOrLeavingRecordsTheTextAndRebuildsTheRows)
{
    // The list is already full at ten, so recording a new name must push a10 out, which leaves a9
    // at the back.
    app().last10artists = numbered("a", 10);
    Window1 *w = Window1::instance();
    QComboBox *artist = w->EditArtist();
    artist->setEditText("Newcomer");
    QTest::keyClick(artist, Qt::Key_Return);
    ASSERT_EQ(app().last10artists.size(), 10);
    EXPECT_EQ(app().last10artists.front(), "Newcomer");
    EXPECT_EQ(app().last10artists.back(), "a9");
    EXPECT_EQ(artist->count(), 10);
    EXPECT_EQ(artist->currentIndex(), 0);
    EXPECT_EQ(artist->currentText(), "Newcomer");
    // Return has already recorded "Newcomer", so leaving the box must not add it a second time.
    leave(artist);
    EXPECT_EQ(app().last10artists.size(), 10) << "recorded once";

    // "A5" matches the stored a5, which sits at index 5 now that Newcomer is on top. The stored
    // spelling is kept and row 5 is selected, yet the edit field still shows what was typed.
    artist->setEditText("A5");
    leave(artist);
    EXPECT_EQ(app().last10artists.at(5), "a5");
    EXPECT_EQ(artist->currentIndex(), 5);
    EXPECT_EQ(artist->currentText(), "A5") << "the field keeps what was typed";

    // A key other than Enter or Return records nothing.
    artist->setEditText("Other");
    QTest::keyClick(artist, Qt::Key_Escape);
    EXPECT_FALSE(app().last10artists.contains("Other"));
}

TEST_F(RecentBoxes, MovingTheFocusOnRecordsTheText)
{
    Window1 *w = Window1::instance();
    w->show();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->EditCopyright()->setFocus();
    QTest::keyClicks(w->EditCopyright(), "(c) Ann");
    w->EditArtist()->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(app().last10copyrights, QStringList{"(c) Ann"});
}

TEST_F(RecentBoxes, TheDocumentNameIsRecordedOnlyAsARenamePattern)
{
    // With renaming off, neither leaving the box nor pressing Return records the document name.
    // Once the rename box is on, leaving records it.
    Window1 *w = Window1::instance();
    QComboBox *docname = w->EditDocname();
    docname->setEditText("Name");
    leave(docname);
    QTest::keyClick(docname, Qt::Key_Return);
    EXPECT_TRUE(app().last10docnames.isEmpty());
    w->CheckBoxRename()->setChecked(true);
    docname->setEditText("%d-%n");
    leave(docname);
    EXPECT_EQ(app().last10docnames, QStringList{"%d-%n"});
}

TEST_F(RecentBoxes, TypingIntoAPresetFieldLeavesThePresetButReturnDoesNot)
{
    // Each preset is a single string whose fields are joined by QChar(1). The camera preset has an
    // empty fourth field.
    const QChar sep(1);
    app().setArtist = {QString("Ann") + sep + "Ann A" + sep + "(c) A"};
    app().setCamera = {QString("Kit") + sep + "Make" + sep + "Model" + sep + "" + sep + "LensCo" + sep
                       + "50mm" + sep + "50" + sep + "50" + sep + "1.8" + sep + "1.8"};
    Window1 *w = Window1::instance();
    const QList<QPair<QComboBox *, QComboBox *>> fields = {
        {w->EditArtist(), w->PopupMenuArtist()}, {w->EditCopyright(), w->PopupMenuArtist()},
        {w->CameraMake(), w->PopupMenuCamera()}, {w->CameraModel(), w->PopupMenuCamera()},
        {w->EditExtraInfo(), w->PopupMenuCamera()}, {w->LensMake(), w->PopupMenuCamera()},
        {w->LensModel(), w->PopupMenuCamera()}};
    // Builds the camera preset menu for "Kit" and activates its first row, which fills the camera
    // fields without recording them.
    w->buildPopSetCamera("Kit");
    emit w->PopupMenuCamera()->activated(0);
    EXPECT_EQ(w->CameraMake()->currentText(), "Make");
    EXPECT_TRUE(app().last10CameraMakes.isEmpty()) << "a loaded preset is no entry yet";
    // Each pass rebuilds both preset menus so that each menu starts at row 0. Return leaves that
    // selection alone, but a typed character clears the menu to -1 and still reaches the field.
    for (const auto &[field, menu] : fields) {
        SCOPED_TRACE(field->objectName().toStdString());
        w->buildPopSetArtist("Ann");
        w->buildPopSetCamera("Kit");
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(menu->currentIndex(), 0);
        QTest::keyClick(field, Qt::Key_X);
        EXPECT_EQ(menu->currentIndex(), -1);
        EXPECT_TRUE(field->currentText().endsWith("x"));
    }
    // Both values still hold 0 after their menus were cleared, so they remember the last loaded
    // preset separately from the menu's current row.
    EXPECT_EQ(w->popSelectedArtist, 0);
    EXPECT_EQ(w->popSelectedCamera, 0);
}

} // namespace
