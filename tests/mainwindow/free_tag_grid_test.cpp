// The free-tag grid: name marking, the operator menu, single-press editing, Tab and colours.
#include "app/app.h"
#include "mainwindow/free_tag_delegate.h"
#include "mainwindow/free_tag_grid.h"
#include "mainwindow/free_tag_names.h"
#include "mainwindow/window1.h"
#include "test_support.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(FreeTagNames, NamesExifToolCannotWriteAreMarkedOnce)
{
    // Known names are lower case. The cases below show that matching ignores case, as "Artist"
    // matches "artist".
    const QStringList writable = {"artist", "label", "rating", "xpcomment", "filename", "directory", "symlink",
                                  "geotag", "filepermissions", "filemodifydate"};
    const QStringList groups = {"xmp", "xmp-xmp", "file", "system"};
    const QStringList shortcuts = {"alldates", "common"};
    struct Case {
        QString in, out;
        bool italic;
    };
    // Marking prefixes "? " and sets italic. An existing leading mark is not doubled, "Rat? ting"
    // loses its inner "? " when marked, and a writable "? Rating" keeps its text but is not
    // italic.
    const Case cases[] = {
        {"Artist", "Artist", false},
        {"XMP:Label", "XMP:Label", false},
        {"XMP-xmp:Rating#", "XMP-xmp:Rating#", false},
        {" Rating ", " Rating ", false},
        {"Ratting", "? Ratting", true},
        {"? Ratting", "? Ratting", true},
        {"Rat? ting", "? Ratting", true},
        {"? Rating", "? Rating", false},
        {"Ra?ting", "? Ra?ting", true},
        {"Rating=5", "? Rating=5", true},
        {"Bad Group:Rating", "? Bad Group:Rating", true},
        {"Other:Rating", "? Other:Rating", true},
        {"progress:Rating", "? progress:Rating", true},
        {"TagsFromFile", "? TagsFromFile", true},
        // ExifTool's own forms: a language, a family number, a shortcut.
        {"XMP:Label-de", "XMP:Label-de", false},
        {"Label-x-default", "Label-x-default", false},
        {"1XMP:Label", "1XMP:Label", false},
        {"AllDates", "AllDates", false},
        {"Label-deutsch", "? Label-deutsch", true},
        {"AllDates-de", "? AllDates-de", true},
        // Writable, but they move, rename or link the file or read another one.
        {"FileName", "? FileName", true},
        {"File:FileName#", "? File:FileName#", true},
        {"system:DIRECTORY", "? system:DIRECTORY", true},
        {" SymLink ", "?  SymLink ", true},
        {"? Geotag", "? Geotag", true},
        {"Common", "? Common", true},
        {"FileName-de", "? FileName-de", true},
        {"FilePermissions", "FilePermissions", false},
        {"File:FileModifyDate", "File:FileModifyDate", false},
        {"", "", false},
        {"? ", "? ", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        // Each case is checked against the same lists of writable names, groups and shortcuts.
        const FreeTagNameCheck check = checkFreeTagName(c.in, writable, groups, shortcuts);
        EXPECT_EQ(check.text, c.out);
        EXPECT_EQ(check.italic, c.italic);
    }
    // With an empty writable list every name is unknown, so even "Artist" gets the mark.
    EXPECT_EQ(checkFreeTagName("Artist", {}, groups, shortcuts).text, "? Artist") << "nothing is known to be writable";
}

TEST(FreeTagCells, TabGoesFromNameToValueToTheNextRowsName)
{
    // Arguments are row, column and row count. Tab skips column 1, the operator; after the value
    // of the last row (2, 2 with three rows) there is no next cell, giving (-1, -1).
    EXPECT_EQ(nextFreeTagCell(0, 0, 3), qMakePair(0, 2));
    EXPECT_EQ(nextFreeTagCell(0, 2, 3), qMakePair(1, 0));
    EXPECT_EQ(nextFreeTagCell(1, 1, 3), qMakePair(1, 0));
    EXPECT_EQ(nextFreeTagCell(2, 2, 3), qMakePair(-1, -1));
}

class FreeTagGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::resetApplication();
        // Known names are set before the window is built, so the grid's names are checked against
        // them.
        app().exifTags = {"artist", "rating"};
        w = Window1::instance();
        w->show();
        // Shows the grid's tab, so its cells have on-screen rectangles for the mouse clicks.
        w->TabPanel1()->setCurrentIndex(4);
        grid = w->EditOwnTags();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        freetags::takeScriptedOperator();
        testsupport::resetApplication();
    }

    // In viewport coordinates, which is where the tests send mouse clicks.
    QPoint centre(int row, int column) const { return grid->visualItemRect(grid->item(row, column)).center(); }
    // The open cell editor (closed ones linger until deleted later).
    QLineEdit *editor() const
    {
        // Editors that have closed can remain as hidden children until they are deleted later, so
        // only a visible one counts.
        for (QLineEdit *edit : grid->viewport()->findChildren<QLineEdit *>())
            if (edit->isVisible())
                return edit;
        return nullptr;
    }

    Window1 *w = nullptr;
    QTableWidget *grid = nullptr;
};

TEST_F(FreeTagGrid, AFinishedNameEditMarksOrUnmarksTheName)
{
    // A programmatic setText does not trigger the check.
    grid->item(0, 0)->setText("Ratng");
    EXPECT_EQ(grid->item(0, 0)->text(), "Ratng") << "only an edit by the user is checked";

    grid->setCurrentCell(0, 0);
    grid->editItem(grid->item(0, 0));
    editor()->setText("Ratng");
    QTest::keyClick(editor(), Qt::Key_Return);
    QApplication::processEvents(); // Return commits once the editor has seen the key
    EXPECT_EQ(grid->item(0, 0)->text(), "? Ratng");
    EXPECT_TRUE(grid->item(0, 0)->font().italic());

    // "Rating" is writable, so the action keeps the existing "? " text but clears the italic.
    grid->item(0, 0)->setText("? Rating");
    w->EditOwnTags_CellAction(0, 0);
    EXPECT_EQ(grid->item(0, 0)->text(), "? Rating");
    EXPECT_FALSE(grid->item(0, 0)->font().italic());

    grid->item(1, 2)->setText("Ratng");
    w->EditOwnTags_CellAction(1, 2);
    // Column 2 holds values, which are never checked.
    EXPECT_EQ(grid->item(1, 2)->text(), "Ratng") << "values are never checked";
}

TEST(FreeTagFavourites, FavouriteTagsAreCheckedAsTheyEnterTheGrid)
{
    testsupport::resetApplication();
    // Names from the preference file, which anybody may have edited.
    app().setOwnTags = {"Rating", "TagsFromFile", "XMP:Rating", "csv", "progress:Rating"};
    app().exifTags = {"artist", "rating"};
    app().exifGroups = {"xmp"};
    QTableWidget *grid = Window1::instance()->EditOwnTags();
    const QStringList expected = {"Rating", "? TagsFromFile", "XMP:Rating", "? csv", "? progress:Rating"};
    for (int row = 0; row < expected.size(); ++row) {
        EXPECT_EQ(grid->item(row, 0)->text(), expected[row]);
        EXPECT_EQ(grid->item(row, 0)->font().italic(), expected[row].startsWith('?')) << row;
    }
    // The row after the last favourite is empty, ready for a new name.
    EXPECT_EQ(grid->item(expected.size(), 0)->text(), "");

    // Before ExifTool's names are known (start-up opens the window first) nothing is marked;
    // the check follows once they are.
    testsupport::resetApplication();
    app().setOwnTags = {"Rating", "TagsFromFile"};
    grid = Window1::instance()->EditOwnTags();
    // Without known names nothing is marked; the later call marks the unknown one and leaves the
    // empty row alone.
    EXPECT_EQ(grid->item(1, 0)->text(), "TagsFromFile");
    markUnwritableFreeTagNames(grid, {"rating"}, {}, {});
    EXPECT_EQ(grid->item(0, 0)->text(), "Rating");
    EXPECT_EQ(grid->item(1, 0)->text(), "? TagsFromFile");
    EXPECT_EQ(grid->item(2, 0)->text(), "");
    testsupport::resetApplication();
}

TEST_F(FreeTagGrid, TheOperatorMenuSetsTheOperatorAndADismissalKeepsIt)
{
    EXPECT_EQ(grid->item(3, 1)->text(), "=");
    freetags::scriptOperatorMenu("+=");
    // A scripted menu answer stands in for the user's choice. A click on the operator cell sets
    // both the text and the UserRole data.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre(3, 1));
    EXPECT_EQ(grid->item(3, 1)->text(), "+=");
    EXPECT_EQ(grid->item(3, 1)->data(Qt::UserRole).toString(), "+=");
    EXPECT_EQ(grid->currentRow(), 3);
    EXPECT_EQ(editor(), nullptr) << "the operator is never edited";

    grid->clearSelection();
    // An empty answer is a dismissal. The operator stays, and the row's name cell ends up
    // selected.
    freetags::scriptOperatorMenu("");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre(3, 1));
    EXPECT_EQ(grid->item(3, 1)->text(), "+=");
    EXPECT_TRUE(grid->item(3, 0)->isSelected());

    freetags::scriptOperatorMenu("=");
    w->EditOwnTags_MouseUp(3, 1);
    EXPECT_EQ(grid->item(3, 1)->text(), "=");
    // Row 99 is out of range, so nothing happens and the grid keeps its 11 rows.
    w->OperatorCell_Choose(99, "-="); // no such row: nothing happens
    EXPECT_EQ(grid->rowCount(), 11);
}

// What the user met in an operator menu opened from the keyboard.
struct MenuVisit {
    // The visit records whether the menu appeared, its items in order, and its position on screen.
    bool shown = false;
    QStringList items;
    QPoint at;
};

// Once the operator menu shows, presses `keys` in it as the user would; a menu that never
// shows is given up after a while, so the test goes on and fails on `shown`.
void answerOperatorMenu(const QList<int> &keys, MenuVisit *visit, int triesLeft = 200)
{
    // Retries every 10 ms, up to 200 times (about 2 s). `visit` is captured as a pointer, so it
    // must outlive the timer, which holds while the test waits on the key press that runs the
    // menu.
    QTimer::singleShot(10, [=] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu) {
            if (triesLeft > 0)
                answerOperatorMenu(keys, visit, triesLeft - 1);
            return;
        }
        visit->shown = true;
        visit->at = menu->pos();
        for (QAction *item : menu->actions())
            visit->items << item->text();
        for (int key : keys)
            QTest::keyClick(menu, Qt::Key(key));
    });
}

TEST_F(FreeTagGrid, TheKeyboardOpensTheOperatorMenuAndChoosesFromIt)
{
    struct Case { const char *name; Qt::Key key; Qt::KeyboardModifiers modifiers; QList<int> answer; QString op; };
    // The items are "=", "+=" and "-=". The menu opens with none active: Down, Down picks "+=",
    // while Up, Up, Up wraps to "-=" and climbs back to "=".
    const int down = Qt::Key_Down, up = Qt::Key_Up, ret = Qt::Key_Return;
    const Case cases[] = {
        {"F2, then the second item", Qt::Key_F2, Qt::NoModifier, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, "+="},
        {"Space, then the third", Qt::Key_Space, Qt::NoModifier, {down, down, down, ret}, "-="},
        {"Return, then back up to the first", Qt::Key_Return, Qt::NoModifier, {up, up, up, ret}, "="},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Enter}, "+="},
        {"Alt+Down", Qt::Key_Down, Qt::AltModifier, {Qt::Key_Up, Qt::Key_Return}, "-="},
        {"the Menu key", Qt::Key_Menu, Qt::NoModifier, {Qt::Key_Down, Qt::Key_Return}, "="},
        {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, "+="},
    };
    // Each case uses its own row, which still holds the default "=", so each result shows what
    // that case chose.
    int row = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        grid->setFocus();
        grid->setCurrentCell(row, 1);
        MenuVisit visit;
        answerOperatorMenu(c.answer, &visit);
        QTest::keyClick(grid, c.key, c.modifiers);
        ASSERT_TRUE(visit.shown);
        EXPECT_EQ(visit.items, QStringList({"=", "+=", "-="}));
        EXPECT_EQ(grid->item(row, 1)->text(), c.op);
        EXPECT_EQ(grid->item(row, 1)->data(Qt::UserRole).toString(), c.op);
        EXPECT_EQ(grid->currentRow(), row);
        EXPECT_EQ(grid->currentColumn(), 1) << "the keyboard goes on from the operator";
        EXPECT_EQ(editor(), nullptr) << "the operator is never edited";
        ++row;
    }
    // The menu opens under the cell, not wherever the pointer happens to be.
    grid->setCurrentCell(0, 1);
    MenuVisit placed;
    answerOperatorMenu({Qt::Key_Escape}, &placed);
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_TRUE(placed.shown);
    const QRect cell = grid->visualItemRect(grid->item(0, 1));
    // The menu opens at the cell's bottom-left corner, mapped to global coordinates.
    EXPECT_EQ(placed.at, grid->viewport()->mapToGlobal(cell.bottomLeft()));
}

TEST_F(FreeTagGrid, EscapeOrAClosedMenuChangesNoOperator)
{
    grid->setFocus();
    grid->setCurrentCell(2, 1);
    MenuVisit chosen;
    // First "+=" is set, so the later cases can show it is kept.
    answerOperatorMenu({Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, &chosen);
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_EQ(grid->item(2, 1)->text(), "+=");

    // Walking the items and then leaving: nothing is chosen.
    MenuVisit escaped;
    answerOperatorMenu({Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Escape}, &escaped);
    QTest::keyClick(grid, Qt::Key_Space);
    ASSERT_TRUE(escaped.shown);
    EXPECT_EQ(grid->item(2, 1)->text(), "+=");
    EXPECT_EQ(grid->item(2, 1)->data(Qt::UserRole).toString(), "+=");

    // The menu closed by other means than a choice (another window taking over, say).
    MenuVisit closed;
    // Closes the popup without a choice, as another window taking over would.
    QTimer::singleShot(10, [&] {
        if (QWidget *menu = QApplication::activePopupWidget()) {
            closed.shown = true;
            menu->close();
        }
    });
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_TRUE(closed.shown);
    EXPECT_EQ(grid->item(2, 1)->text(), "+=");

    // Keys that open the menu on the operator go on editing a name or value as before.
    grid->setCurrentCell(2, 0);
    // F2 on a name cell starts the text editor and opens no menu.
    QTest::keyClick(grid, Qt::Key_F2);
    QApplication::processEvents();
    EXPECT_NE(editor(), nullptr);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(FreeTagGrid, OnePressEditsANameOrValueAndTabMovesOn)
{
    // One click opens the editor at once, without a double-click.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre(2, 2));
    QApplication::processEvents();
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(grid->currentColumn(), 2);
    QTest::keyClick(editor(), Qt::Key_Escape);
    QApplication::processEvents();

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre(0, 0));
    QApplication::processEvents();
    ASSERT_NE(editor(), nullptr);
    QTest::keyClicks(editor(), "Rating");
    // Tab commits the name and goes to the value in column 2, skipping the operator.
    QTest::keyClick(editor(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(grid->item(0, 0)->text(), "Rating");
    EXPECT_EQ(grid->currentRow(), 0);
    EXPECT_EQ(grid->currentColumn(), 2);
    ASSERT_NE(editor(), nullptr);
    QTest::keyClicks(editor(), "5");
    // Tab from the value commits it and moves to the next row's name.
    QTest::keyClick(editor(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(grid->item(0, 2)->text(), "5");
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->currentColumn(), 0);
}

// Exposes the colours the grid draws a cell with.
class ProbeDelegate : public FreeTagDelegate {
public:
    using FreeTagDelegate::FreeTagDelegate;
    // Reaches the protected initStyleOption, so the palette the delegate would draw with can be
    // inspected.
    QStyleOptionViewItem optionFor(const QModelIndex &index) const
    {
        QStyleOptionViewItem option;
        initStyleOption(&option, index);
        return option;
    }
};

TEST_F(FreeTagGrid, MarkedNamesAndValuesAreDrawnRedAlsoWhenSelected)
{
    ProbeDelegate probe(grid);
    const QColor red(0xFF, 0x00, 0x00);
    grid->item(0, 0)->setText("? Ratng");
    // A name marked with "? " and a value starting with "?" are both drawn red, in the Text and
    // HighlightedText colours alike.
    grid->item(0, 2)->setText("?5");
    grid->item(1, 0)->setText("Rating");
    for (int column : {0, 2}) {
        const QStyleOptionViewItem marked = probe.optionFor(grid->model()->index(0, column));
        EXPECT_EQ(marked.palette.color(QPalette::Text), red);
        EXPECT_EQ(marked.palette.color(QPalette::HighlightedText), red);
    }
    // An unmarked name keeps a text colour other than red.
    EXPECT_NE(probe.optionFor(grid->model()->index(1, 0)).palette.color(QPalette::Text), red);
}

} // namespace
