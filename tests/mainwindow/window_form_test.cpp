// The main window's form: every control under its name and class, in creation order, with
// the state the opening leaves it in, and the arrangement that nothing clips.
#include "app/app.h"
#include "mainwindow/window1.h"
#include "mainwindow/window_colours.h"
#include "platform/appearance.h"
#include "test_support.h"

#include <QAction>
#include <QApplication>
#include <QSet>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

using testsupport::textColour;

// Fixture that resets the shared application state before each test and again after it, so
// settings a test writes into app() do not reach the next test.
class WindowForm : public ::testing::Test {
protected:
    void SetUp() override { testsupport::resetApplication(); }
    void TearDown() override
    {
        // Passing std::nullopt removes the appearance override that
        // AccentColoursFollowTheAppearanceAtOpening sets. It runs before the reset, so the
        // override never outlives the test that set it.
        setDarkAppearanceForTesting(std::nullopt);
        testsupport::resetApplication();
    }
};

// One row of the expected form. The page number is checked against w->page(page - 1), so page 1 is
// tab index 0 and page 5 is index 4. Page 0 marks a control of the window body, and the test skips
// the parent check for it.
struct Expected {
    const char *name;
    const char *qtClass;
    int page; // 0 = window body, 1..5 = tab page
};

// All 101 controls in their creation order.
const Expected kControls[] = {
    {"ProcInfo", "QLabel", 0}, {"Toolbar11", "Toolbar1", 0}, {"TabPanel1", "QTabWidget", 0},
    {"CheckBoxAutoFill", "QCheckBox", 1}, {"StaticText24", "QLabel", 1},
    {"EditCaption", "QLineEdit", 1}, {"StaticText18", "QLabel", 1},
    {"PopupMenuArtist", "QComboBox", 1}, {"StaticText2", "QLabel", 1},
    {"StaticText1", "QLabel", 1}, {"CheckBoxOverwrite", "QCheckBox", 1},
    {"CheckBoxRemove", "QCheckBox", 3}, {"btnGeotag", "QPushButton", 3},
    {"StaticText20", "QLabel", 3}, {"GeoLongitude", "QLineEdit", 3},
    {"GeoLatitude", "QLineEdit", 3}, {"StaticText19", "QLabel", 3},
    {"RadioAppend", "QRadioButton", 3}, {"RadioReplace", "QRadioButton", 3},
    {"PopupMenuKeywords", "QComboBox", 3}, {"EditKeyword", "QPlainTextEdit", 3},
    {"StaticText4", "QLabel", 3}, {"CheckBoxRename", "QCheckBox", 1},
    {"StaticText17", "QLabel", 2}, {"StaticText16", "QLabel", 2},
    {"StaticText15", "QLabel", 2}, {"StaticText14", "QLabel", 2},
    {"StaticText10", "QLabel", 2}, {"StaticText9", "QLabel", 2},
    {"StaticText8", "QLabel", 2}, {"StaticText7", "QLabel", 2},
    {"StaticText6", "QLabel", 2}, {"StaticText5", "QLabel", 2},
    {"EditSecond1", "QLineEdit", 2}, {"EditMinute1", "QLineEdit", 2},
    {"EditHour1", "QLineEdit", 2}, {"EditDay1", "QLineEdit", 2},
    {"EditSecond", "QLineEdit", 2}, {"EditMinute", "QLineEdit", 2},
    {"EditHour", "QLineEdit", 2}, {"EditDay", "QLineEdit", 2},
    {"EditMonth", "QLineEdit", 2}, {"EditYear", "QLineEdit", 2},
    {"StaticText3", "QLabel", 2}, {"CheckBoxPreserve", "QCheckBox", 2},
    {"CheckBoxCreateDate", "QCheckBox", 2}, {"StaticText32", "QLabel", 2},
    {"PopupMenuGeotag", "QComboBox", 3}, {"EditSubSecond", "QLineEdit", 2},
    {"StaticText91", "QLabel", 2}, {"EditSubSecond1", "QLineEdit", 2},
    {"StaticText911", "QLabel", 2}, {"BtnTitleCase", "QPushButton", 3},
    {"BtnTitleCase1", "QPushButton", 3}, {"CheckBoxModifyDateFile", "QCheckBox", 2},
    {"CheckBoxCreateDateFile", "QCheckBox", 2}, {"PopupMenuDates", "QComboBox", 2},
    {"Label1", "QLabel", 2}, {"CheckBoxAutoFill1", "QCheckBox", 1},
    {"PopupMenuAdrBook", "QComboBox", 3}, {"Label2", "QLabel", 3},
    {"GeoElevation", "QLineEdit", 3}, {"CheckBoxAddress", "QCheckBox", 3},
    {"StaticText21", "QLabel", 4}, {"StaticText22", "QLabel", 4},
    {"StaticText23", "QLabel", 4}, {"StaticText25", "QLabel", 1},
    {"EditComment", "QPlainTextEdit", 1}, {"Label3", "QLabel", 4},
    {"Label4", "QLabel", 4}, {"Label5", "QLabel", 4}, {"Label6", "QLabel", 4},
    {"Label7", "QLabel", 4}, {"Label8", "QLabel", 4},
    {"PopupMenuCamera", "QComboBox", 4}, {"EditOwnTags", "QTableWidget", 5},
    {"Label01", "QLabel", 2}, {"Label02", "QLabel", 2}, {"lblSetfile", "QLabel", 2},
    {"Label9", "QLabel", 3}, {"Label10", "QLabel", 3}, {"Label11", "QLabel", 4},
    {"Label12", "QLabel", 1}, {"PopupMenuRemove", "QComboBox", 1},
    {"Label13", "QLabel", 1}, {"EditDocname", "QComboBox", 1},
    {"EditArtist", "QComboBox", 1}, {"EditCopyright", "QComboBox", 1},
    {"EditFilenamePattern", "QComboBox", 2}, {"CameraMake", "QComboBox", 4},
    {"CameraModel", "QComboBox", 4}, {"EditExtraInfo", "QComboBox", 4},
    {"LensMake", "QComboBox", 4}, {"LensModel", "QComboBox", 4},
    {"LensFocalMin", "QComboBox", 4}, {"LensFocalMax", "QComboBox", 4},
    {"LensApertureFMin", "QComboBox", 4}, {"LensApertureFMax", "QComboBox", 4},
    {"EditEXIFdate", "QComboBox", 2}, {"lblVersion", "QLabel", 0},
    {"FileList", "QListWidget", 0},
};

// Checks each table row in three ways: exactly one child has that name, its exact class matches,
// and its direct parent is the right page. It then checks that the positions of the rows in
// controls() rise strictly down the table.
TEST_F(WindowForm, EveryControlExistsOnceUnderItsNameClassAndPage)
{
    Window1 *w = Window1::instance();
    // Both counts are pinned at 101. A control added to the window but not to the table, or the
    // reverse, then fails here and cannot slip past the per-name loop.
    EXPECT_EQ(std::size(kControls), 101u);
    EXPECT_EQ(w->controls().size(), 101);
    QStringList creationOrder;
    for (QWidget *control : w->controls())
        creationOrder.append(control->objectName());
    int lastIndex = -1;
    for (const Expected &c : kControls) {
        SCOPED_TRACE(c.name);
        // findChildren searches every level below the window. A second control of the same name on
        // any page makes the size 2 and fails the assertion.
        const QList<QWidget *> found = w->findChildren<QWidget *>(QString::fromLatin1(c.name));
        ASSERT_EQ(found.size(), 1);
        // className() gives the most-derived class, so a subclass such as Toolbar1 must be listed
        // under its own name, not under its Qt base.
        EXPECT_STREQ(found.front()->metaObject()->className(), c.qtClass);
        if (c.page > 0) {
            // Only the direct parent is compared, so a control placed inside an intermediate
            // container on the page would fail this check.
            EXPECT_EQ(found.front()->parentWidget(), w->page(c.page - 1));
        }
        // indexOf returns -1 for a name missing from controls(). That can never exceed lastIndex,
        // which starts at -1, so a missing control is reported as created out of order.
        const int index = static_cast<int>(creationOrder.indexOf(QString::fromLatin1(c.name)));
        // Strictly greater, so table order must equal creation order. For example, ProcInfo at
        // index 0 requires Toolbar11 at index 1 or later; the same index twice would fail.
        EXPECT_GT(index, lastIndex) << "created out of order";
        lastIndex = index;
    }
    // The accessors hand out the named control itself.
    EXPECT_EQ(w->EditArtist(), w->findChild<QComboBox *>("EditArtist"));
    EXPECT_EQ(w->EditOwnTags(), w->findChild<QTableWidget *>("EditOwnTags"));
    // Both pointers are cast to QObject* because the accessors return unrelated widget types that
    // cannot be compared directly.
    EXPECT_NE(static_cast<QObject *>(w->EditOwnTags()), static_cast<QObject *>(w->FileList()));
}

TEST_F(WindowForm, MenuItemAccessorsReachTheItemsOfTheWindowsMenuBar)
{
    Window1 *w = Window1::instance();
    const QList<QPair<QAction *, const char *>> items = {
        {w->HelpMenu(), "HelpMenu"}, {w->HelpHelp(), "HelpHelp"}, {w->WindowMenu(), "WindowMenu"},
        {w->EditMenu(), "EditMenu"}, {w->About(), "About"}, {w->EditSelectAll(), "EditSelectAll"},
        {w->EditSeparator2(), "EditSeparator2"}, {w->EditClear(), "EditClear"},
        {w->EditPaste(), "EditPaste"}, {w->EditCopy(), "EditCopy"}, {w->EditCut(), "EditCut"},
        {w->EditSeparator1(), "EditSeparator1"}, {w->EditUndo(), "EditUndo"},
        {w->FileMenu(), "FileMenu"}, {w->FileQuit(), "FileQuit"},
        {w->UntitledSeparator0(), "UntitledSeparator0"}, {w->Preferences(), "Preferences"},
        {w->UntitledSeparator(), "UntitledSeparator"}, {w->FileOpenFolder(), "FileOpenFolder"},
        {w->FileOpenFile(), "FileOpenFile"}};
    // Collecting the actions into a set catches two accessors that hand out the same action. The
    // set's size would then fall below the 20 entries of items.
    QSet<QAction *> distinct;
    for (const auto &[item, name] : items) {
        SCOPED_TRACE(name);
        ASSERT_NE(item, nullptr);
        distinct.insert(item);
        // Entries whose name ends in "Menu" skip the object-name check. For those, only the
        // non-null pointer and the distinctness are tested.
        if (!QByteArray(name).endsWith("Menu")) {
            EXPECT_EQ(item->objectName(), QLatin1String(name));
        }
    }
    EXPECT_EQ(distinct.size(), items.size());
    EXPECT_TRUE(w->EditSeparator1()->isSeparator());
    // An unknown name yields nullptr rather than a new or placeholder action.
    EXPECT_EQ(w->menuItem("NoSuchItem"), nullptr);
}

TEST_F(WindowForm, OneInstanceUntilClosedThenAFreshForm)
{
    Window1 *first = Window1::instance();
    EXPECT_EQ(Window1::instance(), first);
    first->EditCaption()->setText("typed");
    // After close() no instance is left, so the next instance() builds a new form. The "typed"
    // caption must not survive into it.
    first->close();
    EXPECT_FALSE(Window1::exists());
    Window1 *second = Window1::instance();
    EXPECT_TRUE(second->EditCaption()->text().isEmpty());
}

TEST_F(WindowForm, FrameAndPagesAsTheUserFirstSeesThem)
{
    Window1 *w = Window1::instance();
    EXPECT_EQ(w->windowTitle(), "Tarvelin");
    // At-least checks: the form may demand more than 765 by 640 but not less. The resize test
    // below starts from exactly that size.
    EXPECT_GE(w->minimumWidth(), 765);
    EXPECT_GE(w->minimumHeight(), 640);
    QTabWidget *tabs = w->TabPanel1();
    ASSERT_EQ(tabs->count(), 5);
    const QStringList titles = {"General Info", "Dates and Times", "Keywords and Geotags", "Camera",
                                "Other tags"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tabs->tabText(i), titles.at(i));
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(w->lblVersion()->text(), "v11.2");
    EXPECT_TRUE(w->ProcInfo()->font().italic());
}

// The settings are written into app() before instance() so that the opening reads them.
TEST_F(WindowForm, OpeningSetsDefaultsMenusAndRecentRows)
{
    app().last10artists = {"Ann", "Bob"};
    app().setOwnTags = {"XMP:Label", "Rating", "IPTC:City"};
    // useDate 4 and removeData 2 are deliberately non-zero. The checks further down then prove the
    // opening selects row 0 and writes 0 back into both.
    app().useDate = 4;
    app().removeData = 2;
    Window1 *w = Window1::instance();

    EXPECT_TRUE(w->CheckBoxCreateDate()->isChecked());
    EXPECT_TRUE(w->CheckBoxOverwrite()->isChecked());
    EXPECT_TRUE(w->CheckBoxPreserve()->isChecked());
    EXPECT_FALSE(w->CheckBoxRename()->isChecked());
    EXPECT_FALSE(w->CheckBoxRemove()->isChecked());
    EXPECT_TRUE(w->RadioReplace()->isChecked());
    EXPECT_FALSE(w->RadioAppend()->isChecked());
    EXPECT_FALSE(w->EditFilenamePattern()->isEnabled());
    EXPECT_FALSE(w->EditEXIFdate()->isEnabled());

    // Recent entries become rows without changing the box's text.
    ASSERT_EQ(w->EditArtist()->count(), 2);
    EXPECT_EQ(w->EditArtist()->itemText(1), "Bob");
    EXPECT_TRUE(w->EditArtist()->currentText().isEmpty());
    // No recent camera makes were set, so this box is expected to have no rows at all.
    EXPECT_EQ(w->CameraMake()->count(), 0);

    ASSERT_EQ(w->PopupMenuRemove()->count(), 3);
    // The remove menu opens on its first row, whose text is empty.
    EXPECT_TRUE(w->PopupMenuRemove()->itemText(0).isEmpty());
    EXPECT_EQ(w->PopupMenuRemove()->currentIndex(), 0);
    ASSERT_EQ(w->PopupMenuDates()->count(), 7);
    EXPECT_EQ(w->PopupMenuDates()->itemText(6), "Retrieve from Google JSON export");
    EXPECT_EQ(w->PopupMenuDates()->currentIndex(), 0);
    // The modes follow the rows the opening selected.
    EXPECT_EQ(app().useDate, 0);
    EXPECT_EQ(app().removeData, 0);

    // Preset menus: only the save row, none selected.
    for (QComboBox *menu : {w->PopupMenuArtist(), w->PopupMenuKeywords(), w->PopupMenuGeotag(),
                            w->PopupMenuCamera()})
        EXPECT_EQ(menu->currentIndex(), -1) << menu->objectName().toStdString();
    // No artist preset counts as selected, in line with the -1 indices of the preset menus above.
    EXPECT_EQ(w->popSelectedArtist, -1);

    // Free tags: the favourites first, then eleven empty rows, each with its operator.
    QTableWidget *grid = w->EditOwnTags();
    // Three favourites plus eleven empty rows make 14. The third favourite, "IPTC:City", lands in
    // row 2, and row 13 is the last empty row.
    ASSERT_EQ(grid->rowCount(), 14);
    EXPECT_EQ(grid->item(2, 0)->text(), "IPTC:City");
    EXPECT_TRUE(grid->item(13, 0)->text().isEmpty());
    for (int row = 0; row < grid->rowCount(); ++row) {
        // The operator column shows "=" and also stores "=" under Qt::UserRole. Every row's
        // operator cell must be read-only.
        EXPECT_EQ(grid->item(row, 1)->text(), "=");
        EXPECT_EQ(grid->item(row, 1)->data(Qt::UserRole).toString(), "=");
        EXPECT_FALSE(grid->item(row, 1)->flags() & Qt::ItemIsEditable);
    }
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "EXIF / IPTC / XMP Tag Name");
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), "Value");

    // With every set-to field empty the shift row is a fixed shift.
    EXPECT_EQ(w->StaticText16()->text(), App::ltTab1TimeFix());
    // isStatic 1 goes with the fixed-shift caption. The max lengths pin the year field to 4
    // characters, the day shift to 5 and the subsecond shift to 3.
    EXPECT_EQ(app().isStatic, 1);
    EXPECT_EQ(w->EditYear()->maxLength(), 4);
    EXPECT_EQ(w->EditDay1()->maxLength(), 5);
    EXPECT_EQ(w->EditSubSecond1()->maxLength(), 3);

    // No file yet: the placeholder row and an empty status line.
    ASSERT_EQ(w->FileList()->count(), 1);
    EXPECT_EQ(w->FileList()->item(0)->text(), App::ltDragFiles());
    EXPECT_TRUE(w->ProcInfo()->text().isEmpty());
}

TEST_F(WindowForm, AccentColoursFollowTheAppearanceAtOpening)
{
    // Each case names the appearance and the expected status-line and format-hint colours.
    struct Case {
        bool dark;
        QColor status, hint;
    };
    // Light uses the status and format-hint colours, while dark uses darkAccent for both. The
    // version label and the set-file warning keep one colour in both appearances.
    for (const Case &c : {Case{false, colours::statusLine, colours::formatHint},
                          Case{true, colours::darkAccent, colours::darkAccent}}) {
        SCOPED_TRACE(c.dark ? "dark" : "light");
        // The reset comes before the appearance is set, so each window is built under that case's
        // appearance. The colours are read only at opening.
        testsupport::resetApplication();
        setDarkAppearanceForTesting(c.dark);
        Window1 *w = Window1::instance();
        EXPECT_EQ(textColour(w->ProcInfo()), c.status);
        EXPECT_EQ(textColour(w->StaticText10()), c.hint);
        EXPECT_EQ(textColour(w->Label02()), c.hint);
        EXPECT_EQ(textColour(w->lblVersion()), colours::versionLabel);
        EXPECT_EQ(textColour(w->lblSetfile()), colours::warning);
    }
}

TEST_F(WindowForm, ResizingGrowsTheListAndMovesThePanelWithoutClipping)
{
    Window1 *w = Window1::instance();
    // The Other tags page is shown so that the free-tag grid measured below is on the visible
    // page.
    w->TabPanel1()->setCurrentIndex(4);
    w->resize(765, 640);
    // Processing events lets the resize's layout run before any geometry is read; the same holds
    // after the second resize.
    QApplication::processEvents();
    const QRect list = w->FileList()->geometry();
    const QRect panel = w->TabPanel1()->geometry();
    const QRect version = w->lblVersion()->geometry();
    const QRect status = w->ProcInfo()->geometry();
    const QRect tagGrid = w->EditOwnTags()->geometry();
    // Both window dimensions grow by 100, and the checks that follow show how each control is
    // anchored.
    w->resize(865, 740);
    QApplication::processEvents();
    EXPECT_EQ(w->TabPanel1()->width(), panel.width() + 100);
    EXPECT_EQ(w->ProcInfo()->width(), status.width() + 100);
    // The version label keeps its size and moves by the full growth. For example, a label at (700,
    // 610) ends at (800, 710).
    EXPECT_EQ(w->lblVersion()->geometry(), version.translated(100, 100));
    EXPECT_EQ(w->FileList()->height(), list.height() + 100);
    EXPECT_EQ(w->FileList()->width(), list.width() + 100);
    // The panel keeps its height and moves down by 100, so it stays anchored to the bottom while
    // the file list takes the extra height.
    EXPECT_EQ(w->TabPanel1()->height(), panel.height());
    EXPECT_EQ(w->TabPanel1()->y(), panel.y() + 100);

    // Page controls keep their size; only the free-tag grid follows the panel's width.
    EXPECT_EQ(w->EditOwnTags()->width(), tagGrid.width() + 100);
    EXPECT_EQ(w->EditOwnTags()->height(), tagGrid.height());

    // Every label and button gets at least the room its text needs, on every page.
    for (int pageIndex = 0; pageIndex < 5; ++pageIndex) {
    // Each page is made current before measuring, so its controls are laid out at the size the
    // user sees.
    w->TabPanel1()->setCurrentIndex(pageIndex);
    QApplication::processEvents();
    for (QWidget *control : w->page(pageIndex)->findChildren<QWidget *>()) {
        QSize needed;
        // Labels that wrap their words are skipped, as are all widgets that are neither labels nor
        // buttons.
        if (auto *label = qobject_cast<QLabel *>(control); label && !label->wordWrap())
            needed = label->minimumSizeHint();
        else if (auto *button = qobject_cast<QAbstractButton *>(control))
            needed = button->minimumSizeHint();
        else
            continue;
        // Children without an object name are left out, which includes internal parts of other
        // controls.
        if (control->objectName().isEmpty())
            continue;
        SCOPED_TRACE(control->objectName().toStdString());
        // Both width and height must reach the minimum size hint, so no text on any page is
        // clipped.
        EXPECT_GE(control->width(), needed.width());
        EXPECT_GE(control->height(), needed.height());
    }
    }
}

} // namespace
