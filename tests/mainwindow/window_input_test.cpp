// The main window under the user's keyboard, wheel and mouse: the order in which Tab passes
// the controls, the toolbar's buttons, the names a screen reader reads for them, popup menus that change only by a choice in their open list, disabled
// controls that take no click, the free-tag grid, which Tab enters and leaves and whose
// cells the keyboard alone can edit, and a grid and a file list that keep every cell and
// every path within reach when the window changes size.
#include "app/app.h"
#include "mainwindow/window1.h"
#include "app/popup_rows.h"
#include "app/toolbar.h"
#include "platform/test_seams.h"
#include "settings/preference_file.h"
#include "test_support.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class WindowInput : public ::testing::Test {
protected:
    void SetUp() override { openWindow(); }

    // A fresh window, from what the application object holds now, with the keyboard.
    void openWindow()
    {
        testsupport::resetApplication();
        w = Window1::instance();
        w->show();
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    void TearDown() override { testsupport::resetApplication(); }

    void showPage(int index)
    {
        w->TabPanel1()->setCurrentIndex(index);
        QApplication::processEvents();
    }

    // The control that holds the keyboard focus, by name (the tab bar stands for the panel).
    QString focusName() const
    {
        QWidget *focused = QApplication::focusWidget();
        if (!focused)
            return QStringLiteral("(none)");
        if (focused == w->TabPanel1()->tabBar())
            return QStringLiteral("TabPanel1");
        return focused->objectName();
    }

    // Presses Tab (or Shift+Tab) `times` times and names where the focus went each time.
    std::string walk(int times, bool backwards = false)
    {
        QStringList visited;
        for (int i = 0; i < times; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                            backwards ? Qt::ShiftModifier : Qt::NoModifier);
            visited.append(focusName());
        }
        return visited.join(" > ").toStdString();
    }

    static std::string chain(const QStringList &names) { return names.join(" > ").toStdString(); }

    // Chooses a row in the menu's open list with the keyboard, as the user does.
    static void chooseInOpenList(QComboBox *menu, int row)
    {
        menu->showPopup();
        ASSERT_TRUE(menu->view()->isVisible());
        menu->view()->setCurrentIndex(menu->model()->index(row, 0));
        QTest::keyClick(menu->view(), Qt::Key_Return);
        QApplication::processEvents();
    }

    Window1 *w = nullptr;
};

// After the page's last control the round passes the toolbar's two buttons.
const QStringList kToolbarStops = {"tbProcessButton", "tbStartOverButton"};

struct PageOrder {
    int page;
    QStringList stops;
};

// Each page's tab stops in order; the labels hold their own positions but take no focus.
const PageOrder kTabOrder[] = {
    {0, {"EditCaption", "CheckBoxAutoFill1", "EditDocname", "CheckBoxRename", "CheckBoxAutoFill",
         "PopupMenuArtist", "EditArtist", "EditCopyright", "EditComment", "CheckBoxOverwrite",
         "PopupMenuRemove"}},
    {1, {"PopupMenuDates", "EditYear", "EditMonth", "EditDay", "EditHour", "EditMinute",
         "EditSecond", "EditSubSecond", "EditDay1", "EditHour1", "EditMinute1", "EditSecond1",
         "EditSubSecond1", "EditEXIFdate", "CheckBoxCreateDate", "CheckBoxCreateDateFile",
         "CheckBoxPreserve", "CheckBoxModifyDateFile", "EditFilenamePattern"}},
    {2, {"PopupMenuKeywords", "RadioReplace", "EditKeyword", "RadioAppend", "BtnTitleCase",
         "BtnTitleCase1", "CheckBoxRemove", "PopupMenuGeotag", "GeoLatitude", "btnGeotag",
         "GeoLongitude", "PopupMenuAdrBook", "GeoElevation", "CheckBoxAddress"}},
    {3, {"PopupMenuCamera", "CameraMake", "CameraModel", "EditExtraInfo", "LensMake",
         "LensModel", "LensFocalMin", "LensApertureFMin", "LensFocalMax", "LensApertureFMax"}},
};

TEST_F(WindowInput, TabPassesEveryEnabledControlOfThePageInItsOrder)
{
    // The round starts in the file list, where the window opens with the keyboard.
    EXPECT_EQ(focusName(), "FileList");

    for (const PageOrder &order : kTabOrder) {
        SCOPED_TRACE(order.page);
        showPage(order.page);
        // Every stop enabled, whatever the modes of the opening disabled.
        for (const QString &name : order.stops)
            w->findChild<QWidget *>(name)->setEnabled(true);

        w->FileList()->setFocus(Qt::OtherFocusReason);
        const QStringList forwards = QStringList{"TabPanel1"} + order.stops + kToolbarStops + QStringList{"FileList"};
        EXPECT_EQ(walk(static_cast<int>(forwards.size())), chain(forwards));

        QStringList backwards = forwards;
        std::reverse(backwards.begin(), backwards.end());
        backwards.removeFirst();
        backwards.append("FileList");
        EXPECT_EQ(walk(static_cast<int>(backwards.size()), true), chain(backwards));
    }

    // A disabled control is passed over: the EXIF date field outside its date source.
    openWindow();
    showPage(1);
    ASSERT_FALSE(w->EditEXIFdate()->isEnabled());
    w->EditSubSecond1()->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(walk(1), "CheckBoxCreateDate");

    // The free-tag grid is the Other tags page's one stop, reached from both sides.
    showPage(4);
    w->FileList()->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(walk(2), "TabPanel1 > EditOwnTags");
    w->FileList()->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(walk(3, true), "tbStartOverButton > tbProcessButton > EditOwnTags");

    // While a batch runs the toolbar's buttons are switched off, and Tab passes them.
    w->Toolbar11()->tbProcess->setEnabled(false);
    w->Toolbar11()->tbStartOver->setEnabled(false);
    w->EditOwnTags()->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(walk(1), "FileList");
}

// What a screen reader says for each stop of the round: the caption beside the control (or, where
// none stands beside it, its row's caption and its own part), never the value it holds.
const QHash<QString, QString> kSpokenNames = {
    {"FileList", "Files"},
    {"tbProcessButton", "Process"},
    {"tbStartOverButton", "Start over"},
    {"EditCaption", "Caption/Description"},
    {"CheckBoxAutoFill1", "Caption/Description: Auto-fill"},
    {"EditDocname", "Document name"},
    {"CheckBoxRename", "Rename"},
    {"CheckBoxAutoFill", "Document name: Auto-fill"},
    {"PopupMenuArtist", "Artist presets"},
    {"EditArtist", "Artist"},
    {"EditCopyright", "Copyright"},
    {"EditComment", "Comment"},
    {"CheckBoxOverwrite", "Overwrite the original file"},
    {"PopupMenuRemove", "Or... remove meta data"},
    {"PopupMenuDates", "Date/Time to use"},
    {"EditYear", "Set to Date/Time: Year"},
    {"EditMonth", "Set to Date/Time: Month"},
    {"EditDay", "Set to Date/Time: Day"},
    {"EditHour", "Set to Date/Time: Hour"},
    {"EditMinute", "Set to Date/Time: Minute"},
    {"EditSecond", "Set to Date/Time: Second"},
    {"EditSubSecond", "Set to Date/Time: Subsecond"},
    // The set-to fields are filled, so the shift is an interval per file.
    {"EditDay1", "Interval to add or subtract: Days"},
    {"EditHour1", "Interval to add or subtract: Hours"},
    {"EditMinute1", "Interval to add or subtract: Minutes"},
    {"EditSecond1", "Interval to add or subtract: Seconds"},
    {"EditSubSecond1", "Interval to add or subtract: Subseconds"},
    {"EditEXIFdate", "EXIF date field to use"},
    {"CheckBoxCreateDate", "Set the EXIF Create Dates/Times to one of the Dates/Times above"},
    {"CheckBoxCreateDateFile", "Set the File Create Date/Time to one of the Dates/Times above"},
    {"CheckBoxPreserve", "Preserve the Modify Date/Time of the original file"},
    {"CheckBoxModifyDateFile", "Set the File Modify Date/Time to one of the Dates/Times above"},
    {"EditFilenamePattern", "File naming pattern"},
    {"PopupMenuKeywords", "Keyword presets"},
    {"RadioReplace", "Replace"},
    {"EditKeyword", "Keywords"},
    {"RadioAppend", "Append"},
    {"BtnTitleCase", "Title case"},
    {"BtnTitleCase1", "Lower case"},
    {"CheckBoxRemove", "or remove all keywords"},
    {"PopupMenuGeotag", "Geotag presets"},
    {"GeoLatitude", "Latitude"},
    {"btnGeotag", "Geotag..."},
    {"GeoLongitude", "Longitude"},
    {"PopupMenuAdrBook", "Address Book (vCard files)"},
    {"GeoElevation", "Elevation"},
    {"CheckBoxAddress", "Put found address in 'Comment'?"},
    {"PopupMenuCamera", "Camera presets"},
    {"CameraMake", "Camera make"},
    {"CameraModel", "Camera model"},
    {"EditExtraInfo", "Extra camera info"},
    {"LensMake", "Lens make"},
    {"LensModel", "Lens model"},
    {"LensFocalMin", "Minimum focal (f) length"},
    {"LensApertureFMin", "Maximum aperture at min. f"},
    {"LensFocalMax", "Maximum focal (f) length"},
    {"LensApertureFMax", "Maximum aperture at max. f"},
    {"EditOwnTags", "Other tags"},
};

QString spoken(QWidget *widget, QAccessible::Text kind)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(kind) : QString();
}

TEST_F(WindowInput, TabReachesProcessAndStartOverAndEachStopIsNamedByItsCaption)
{
    // Every field holds a value, so a control named by its value is caught; every menu shows a row.
    for (QWidget *control : w->controls()) {
        control->setEnabled(true);
        if (auto *field = qobject_cast<QLineEdit *>(control))
            field->setText(QStringLiteral("12"));
        else if (auto *area = qobject_cast<QPlainTextEdit *>(control))
            area->setPlainText(QStringLiteral("sea, sky"));
        else if (auto *box = qobject_cast<QComboBox *>(control); box && box->isEditable())
            box->setEditText(QStringLiteral("%d-%t-%x.%n"));
        else if (box) {
            popup::addRow(box, QStringLiteral("Holiday"));
            popup::select(box, box->count() - 1);
        }
    }
    w->EditOwnTags()->setRowCount(1);
    w->EditOwnTags()->setItem(0, 0, new QTableWidgetItem(QStringLiteral("Rating")));

    const QStringList titles = {"General Info", "Dates and Times", "Keywords and Geotags", "Camera", "Other tags"};
    for (int page = 0; page < 5; ++page) {
        SCOPED_TRACE(page);
        showPage(page);
        w->FileList()->setFocus(Qt::OtherFocusReason);
        QStringList round;
        do {
            QWidget *focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            const QString stop = focusName();
            round.append(stop);
            ASSERT_LT(round.size(), 40) << "Tab never came back to the file list";
            SCOPED_TRACE(stop.toStdString());
            const QString name = spoken(focused, QAccessible::Name);
            EXPECT_EQ(name, stop == "TabPanel1" ? titles.at(page) : kSpokenNames.value(stop, "(no caption known)"));
            // The line edit of an editable box, which takes the typing, answers to the same name.
            if (auto *box = qobject_cast<QComboBox *>(focused); box && box->isEditable()) {
                EXPECT_EQ(spoken(box->lineEdit(), QAccessible::Name), name);
            }
            QTest::keyClick(focused, Qt::Key_Tab);
        } while (focusName() != "FileList");
        EXPECT_EQ(round.mid(round.size() - 2), kToolbarStops) << round.join(" > ").toStdString();
    }

    // The two Auto-fill boxes read alike on the page but are told apart.
    EXPECT_NE(spoken(w->CheckBoxAutoFill(), QAccessible::Name), spoken(w->CheckBoxAutoFill1(), QAccessible::Name));
    // The shift row's fields follow their caption when it turns to a fixed shift.
    for (QLineEdit *field : {w->EditYear(), w->EditMonth(), w->EditDay(), w->EditHour(), w->EditMinute(),
                             w->EditSecond(), w->EditSubSecond()})
        field->clear();
    EXPECT_EQ(spoken(w->EditDay1(), QAccessible::Name), "Fixed time to add or subtract: Days");
    // A filled box has its text as its value.
    EXPECT_EQ(spoken(w->EditDocname(), QAccessible::Value), "%d-%t-%x.%n");
}

TEST_F(WindowInput, SpaceReturnOrEnterOnAFocusedToolbarButtonRunsItsCommand)
{
    struct Case {
        QAction *item;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {w->Toolbar11()->tbProcess, Qt::Key_Space, Qt::NoModifier},
        {w->Toolbar11()->tbProcess, Qt::Key_Return, Qt::NoModifier},
        {w->Toolbar11()->tbStartOver, Qt::Key_Enter, Qt::KeypadModifier},
        {w->Toolbar11()->tbStartOver, Qt::Key_Space, Qt::NoModifier},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item->objectName().toStdString() + " " + std::to_string(c.key));
        w->FileList()->setFocus(Qt::OtherFocusReason);
        walk(c.item == w->Toolbar11()->tbProcess ? 2 : 1, true); // back round from the file list
        ASSERT_EQ(focusName(), c.item->objectName() + "Button");
        QFile::remove(preferenceFilePath());
        const bool process = c.item == w->Toolbar11()->tbProcess;
        // Start over has a list to empty; Process runs over an empty one (the batch is tested
        // with the commands).
        app().theFiles = process ? QStringList() : QStringList{QStringLiteral("/p/a.jpg")};
        QSignalSpy pressed(w->Toolbar11(), &Toolbar1::Pressed);
        QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
        ASSERT_EQ(pressed.count(), 1);
        EXPECT_EQ(pressed.at(0).at(0).value<QAction *>(), c.item);
        if (process)
            EXPECT_TRUE(QFileInfo::exists(preferenceFilePath())) << "Process saves the settings first";
        else
            EXPECT_TRUE(app().theFiles.isEmpty());
    }
}

// The free-tag grid under the keyboard alone.
class FreeTagKeys : public WindowInput {
protected:
    void SetUp() override
    {
        WindowInput::SetUp();
        app().exifTags = {"artist", "rating"};
        showPage(4);
        grid = w->EditOwnTags();
    }

    // Presses a key where the keyboard is, as the user does.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        QApplication::processEvents(); // Return ends an edit once the editor has seen it
    }
    // Types where the keyboard is, letter by letter: the first may open an editor for the rest.
    static void type(const char *text)
    {
        for (const char *letter = text; *letter; ++letter)
            QTest::keyClick(QApplication::focusWidget(), *letter);
    }

    // Tab from the tab panel: the grid takes the keyboard on its first cell.
    void tabIntoGrid()
    {
        w->TabPanel1()->tabBar()->setFocus(Qt::OtherFocusReason);
        press(Qt::Key_Tab);
        ASSERT_EQ(focusName(), "EditOwnTags");
    }

    // The cell being edited (row, column), or (-1, -1) while none is.
    QPair<int, int> edited() const
    {
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        if (!editor || !grid->viewport()->isAncestorOf(editor))
            return {-1, -1};
        return {grid->currentRow(), grid->currentColumn()};
    }

    QTableWidget *grid = nullptr;
};

TEST_F(FreeTagKeys, TabLeavesTheGridWhileNoCellIsEdited)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *to;
    };
    const Case cases[] = {
        {Qt::Key_Tab, Qt::NoModifier, "tbProcessButton"},
        {Qt::Key_Tab, Qt::ShiftModifier, "TabPanel1"},
        {Qt::Key_Backtab, Qt::ShiftModifier, "TabPanel1"},
        {Qt::Key_Tab, Qt::ControlModifier, "tbProcessButton"},
        {Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, "TabPanel1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.to + std::string(" ") + std::to_string(int(c.modifiers)));
        tabIntoGrid();
        grid->setCurrentCell(4, 2);
        press(c.key, c.modifiers);
        EXPECT_EQ(focusName(), c.to);
        EXPECT_EQ(w->TabPanel1()->currentIndex(), 4);
        EXPECT_EQ(grid->currentRow(), 4) << "Tab walked the cells";
        EXPECT_EQ(grid->currentColumn(), 2);
    }
}

TEST_F(FreeTagKeys, WhileACellIsEditedTabGoesFromNameToValueToTheNextName)
{
    tabIntoGrid();
    press(Qt::Key_F2);
    ASSERT_EQ(edited(), qMakePair(0, 0));
    type("Rating");
    press(Qt::Key_Tab);
    EXPECT_EQ(edited(), qMakePair(0, 2));
    type("5");
    press(Qt::Key_Tab);
    EXPECT_EQ(edited(), qMakePair(1, 0));
    EXPECT_EQ(grid->item(0, 0)->text(), "Rating");
    EXPECT_EQ(grid->item(0, 2)->text(), "5");

    // Shift+Tab goes back the same way, and out before the first name.
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(edited(), qMakePair(0, 2));
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(edited(), qMakePair(0, 0));
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focusName(), "TabPanel1");
    EXPECT_EQ(grid->item(0, 0)->text(), "Rating");

    // From the last row's value Tab leaves the grid, keeping what was typed.
    const int last = grid->rowCount() - 1;
    tabIntoGrid();
    grid->setCurrentCell(last, 2);
    press(Qt::Key_F2);
    ASSERT_EQ(edited(), qMakePair(last, 2));
    type("end");
    press(Qt::Key_Tab);
    EXPECT_EQ(focusName(), "tbProcessButton");
    EXPECT_EQ(grid->item(last, 2)->text(), "end");

    // Ctrl+Tab leaves from any cell, either way, and the name typed is checked.
    for (const auto &[modifiers, to] : {std::pair{Qt::KeyboardModifiers(Qt::ControlModifier), "tbProcessButton"},
                                        std::pair{Qt::ControlModifier | Qt::ShiftModifier, "TabPanel1"}}) {
        tabIntoGrid();
        grid->setCurrentCell(3, 0);
        press(Qt::Key_F2);
        ASSERT_EQ(edited(), qMakePair(3, 0));
        type("Ratng");
        press(Qt::Key_Tab, modifiers);
        EXPECT_EQ(focusName(), to);
        EXPECT_EQ(grid->item(3, 0)->text(), "? Ratng");
        grid->item(3, 0)->setText(QString());
    }
}

TEST_F(FreeTagKeys, TypingOrF2StartsAnEditAndReturnEndsItWithTheNameChecked)
{
    // Typing on the first cell starts its edit with what is typed.
    tabIntoGrid();
    EXPECT_EQ(grid->currentRow(), 0);
    EXPECT_EQ(grid->currentColumn(), 0);
    type("Ratng");
    EXPECT_EQ(edited(), qMakePair(0, 0));
    press(Qt::Key_Return);
    EXPECT_EQ(edited(), qMakePair(-1, -1));
    EXPECT_EQ(focusName(), "EditOwnTags");
    // A name ExifTool cannot write is marked as after an edit with the mouse.
    EXPECT_EQ(grid->item(0, 0)->text(), "? Ratng");
    EXPECT_TRUE(grid->item(0, 0)->font().italic());

    // F2 opens the cell with its text; what is typed replaces it.
    press(Qt::Key_F2);
    ASSERT_EQ(edited(), qMakePair(0, 0));
    EXPECT_EQ(qobject_cast<QLineEdit *>(QApplication::focusWidget())->text(), "? Ratng");
    type("Rating");
    press(Qt::Key_Enter);
    EXPECT_EQ(grid->item(0, 0)->text(), "Rating");
    EXPECT_FALSE(grid->item(0, 0)->font().italic());

    // The arrows pass the operator, which typing leaves alone, to the value.
    press(Qt::Key_Right);
    EXPECT_EQ(grid->currentColumn(), 1);
    type("x");
    EXPECT_EQ(edited(), qMakePair(-1, -1));
    EXPECT_EQ(grid->item(0, 1)->text(), "=");
    press(Qt::Key_Right);
    type("5");
    press(Qt::Key_Return);
    EXPECT_EQ(grid->item(0, 2)->text(), "5");
    EXPECT_EQ(focusName(), "EditOwnTags");
}

TEST_F(WindowInput, ClosedPopupMenusIgnoreTheWheelAndOpenOnKeys)
{
    // Two artist presets, read at the window's opening.
    w->close();
    const QChar sep(1);
    app().setArtist = {QStringList{"Ann", "Ann Artist", "(c) Ann"}.join(sep),
                       QStringList{"Bob", "Bob Artist", "(c) Bob"}.join(sep)};
    w = Window1::instance();
    w->show();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));

    // The artist preset Ann was used last, then the user typed over it.
    chooseInOpenList(w->PopupMenuArtist(), 0);
    ASSERT_EQ(w->EditArtist()->currentText(), "Ann Artist");
    w->EditArtist()->setEditText("typed by hand");
    testsupport::chooseRow(w->PopupMenuArtist(), -1);

    struct Snapshot {
        int artistRow, removeRow, datesRow;
        qint64 removeData, useDate;
        QString artist;
        QStringList presets;
        bool operator==(const Snapshot &) const = default;
    };
    const auto snapshot = [&] {
        return Snapshot{w->PopupMenuArtist()->currentIndex(), w->PopupMenuRemove()->currentIndex(),
                        w->PopupMenuDates()->currentIndex(), app().removeData, app().useDate,
                        w->EditArtist()->currentText(), app().setArtist};
    };
    const Snapshot before = snapshot();
    // Should a save row be picked, its name dialog takes this answer (and cancels).
    seams::scriptTextAnswer(QString());

    const QList<QPair<QComboBox *, int>> menus = {
        {w->PopupMenuArtist(), 0}, {w->PopupMenuRemove(), 0}, {w->PopupMenuDates(), 1},
        {w->PopupMenuKeywords(), 2}, {w->PopupMenuGeotag(), 2}, {w->PopupMenuCamera(), 3}};
    for (const auto &[menu, page] : menus) {
        SCOPED_TRACE(menu->objectName().toStdString());
        showPage(page);
        const int row = menu->currentIndex();
        for (int notches : {-1, -1, -1, -1, -1, 1, 1, 1, 1, 1, -3})
            testsupport::wheel(menu, notches);
        EXPECT_TRUE(snapshot() == before) << "the wheel picked a row";
        EXPECT_EQ(menu->currentIndex(), row);

        menu->setFocus(Qt::OtherFocusReason);
        for (int key : {Qt::Key_End, Qt::Key_Home, Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown,
                        Qt::Key_PageUp, Qt::Key_R}) {
            QTest::keyClick(menu, Qt::Key(key));
            EXPECT_TRUE(menu->view()->isVisible()) << "key " << key << " left the list closed";
            menu->hidePopup();
            QApplication::processEvents();
            EXPECT_TRUE(snapshot() == before) << "key " << key << " picked a row";
            EXPECT_EQ(menu->currentIndex(), row);
        }
        // A letter with a modifier that no shortcut takes carries its text too ("r" for Alt+R):
        // it neither searches the rows nor opens the list.
        for (Qt::KeyboardModifier modifier : {Qt::AltModifier, Qt::MetaModifier}) {
            for (const char *letter : {"r", "d", "o", "a"})
                QTest::sendKeyEvent(QTest::Click, menu, Qt::Key(Qt::Key_A + (letter[0] - 'a')),
                                    QString::fromLatin1(letter), modifier);
            EXPECT_FALSE(menu->view()->isVisible());
            EXPECT_TRUE(snapshot() == before) << "a modified letter picked a row";
            EXPECT_EQ(menu->currentIndex(), row);
        }
    }
    EXPECT_TRUE(seams::takeTextAnswer().has_value()) << "a save row was picked";
    // The wheel passes over the recent-entry boxes as well, keeping what was typed.
    app().last10artists = {"Someone Else"};
    w->updateComboBox(w->EditArtist(), app().last10artists, false);
    w->EditArtist()->setEditText("typed by hand");
    testsupport::wheel(w->EditArtist(), -1);
    EXPECT_EQ(w->EditArtist()->currentText(), "typed by hand");

    // A choice in the open list still acts.
    chooseInOpenList(w->PopupMenuRemove(), 1);
    EXPECT_EQ(app().removeData, 1);
    showPage(1);
    chooseInOpenList(w->PopupMenuDates(), 2);
    EXPECT_EQ(app().useDate, 2);
    showPage(0);
    chooseInOpenList(w->PopupMenuArtist(), 1);
    EXPECT_EQ(w->EditArtist()->currentText(), "Bob Artist");
    EXPECT_EQ(app().setArtist.size(), 2);
}

TEST_F(WindowInput, AClickOnADisabledControlDoesNothing)
{
    showPage(2);
    w->CheckBoxRemove()->setChecked(true);
    ASSERT_FALSE(w->RadioAppend()->isEnabled());
    QTest::mouseClick(w->RadioAppend(), Qt::LeftButton);
    QTest::mouseClick(w->RadioReplace(), Qt::LeftButton);
    EXPECT_TRUE(w->CheckBoxRemove()->isChecked());
    EXPECT_FALSE(w->RadioAppend()->isChecked());
    EXPECT_FALSE(w->EditKeyword()->isEnabled());

    // Enabled again, a click selects the button.
    w->CheckBoxRemove()->setChecked(false);
    QTest::mouseClick(w->RadioAppend(), Qt::LeftButton);
    EXPECT_TRUE(w->RadioAppend()->isChecked());
    EXPECT_FALSE(w->CheckBoxRemove()->isChecked());
}

TEST_F(WindowInput, FreeTagColumnsFillTheGridAtEveryWidth)
{
    showPage(4);
    QTableWidget *grid = w->EditOwnTags();
    for (int width : {1300, 780, 1600, 900, 765}) {
        SCOPED_TRACE(width);
        w->resize(width, w->height());
        QApplication::processEvents();
        const int room = grid->viewport()->width();
        const int name = grid->columnWidth(0), op = grid->columnWidth(1), value = grid->columnWidth(2);
        EXPECT_EQ(name + op + value, room);
        EXPECT_EQ(grid->horizontalHeader()->length(), room);
        EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0) << "part of the grid is out of view";
        EXPECT_LE(std::abs(name - value), 1);
        EXPECT_GE(op * 100, room * 3);
    }
}

TEST_F(WindowInput, EveryPathInTheFileListCanBeScrolledToItsEnd)
{
    // The longest path is the first row, not the last; wide letters make it longer on
    // screen than seven points a character.
    const QString longest = "/a/" + QString(180, 'W') + ".jpg";
    app().theFiles = {"/c/last.jpg", longest, "/b/" + QString(60, 'i') + ".jpg"};
    w->resize(765, w->height());
    w->showFileList();
    QApplication::processEvents();
    QListWidget *list = w->FileList();
    ASSERT_EQ(list->item(0)->text(), longest);

    QScrollBar *bar = list->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    const QRect row = list->visualItemRect(list->item(0));
    const int textEnd = row.left() + list->fontMetrics().horizontalAdvance(longest);
    EXPECT_LE(textEnd, list->viewport()->width()) << "the path's end cannot be reached";

    // Back to the placeholder row, the list has nothing to scroll.
    app().theFiles.clear();
    w->showFileList();
    QApplication::processEvents();
    EXPECT_EQ(bar->maximum(), 0);
}

} // namespace
