/*
 * Checks the shared menu bar, toolbar, bundled pictures and desktop notifications. MenuBar1::item
 * looks items up by object name and returns the one action every window's bar shares, so
 * triggering it runs whichever handler is bound to that name. A handler that throws ends in a
 * message recorded by the test seams. Toolbar presses arrive through one Pressed signal carrying
 * the action, pictures are cached after their first load, and notifications are recorded raw while
 * their body is escaped.
 */
#include "app/app.h"
#include "app/app_pictures.h"
#include "app/menu_bar.h"
#include "app/notification.h"
#include "app/toolbar.h"
#include "platform/desktop_notifier.h"
#include "platform/test_seams.h"
#include "test_support.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Searches the bar's descendants by object name and returns nullptr if none matches.
QMenu *menuNamed(QMenuBar *bar, const char *name) { return bar->findChild<QMenu *>(QString::fromLatin1(name)); }

// Separators count too: they are actions with object names of their own, so the lists below fix
// their places.
QStringList itemNames(QMenu *menu)
{
    QStringList names;
    for (QAction *a : menu->actions())
        names << a->objectName();
    return names;
}

TEST(MenuBar, EveryWindowShowsTheSameItems)
{
    QWidget first, second;
    QMenuBar *a = MenuBar1::build(&first);
    QMenuBar *b = MenuBar1::build(&second);

    QStringList titles;
    for (QAction *m : a->actions())
        titles << m->text();
    // The titles keep their ampersand mnemonics; Window has none.
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "Window", "&Help"}));

    EXPECT_EQ(itemNames(menuNamed(a, "FileMenu")),
              (QStringList{"FileOpenFile", "FileOpenFolder", "UntitledSeparator", "Preferences",
                           "UntitledSeparator0", "FileQuit"}));
    EXPECT_EQ(itemNames(menuNamed(a, "EditMenu")),
              (QStringList{"EditUndo", "EditSeparator1", "EditCut", "EditCopy", "EditPaste", "EditClear",
                           "EditSeparator2", "EditSelectAll"}));
    EXPECT_TRUE(menuNamed(a, "WindowMenu")->actions().isEmpty());
    EXPECT_EQ(itemNames(menuNamed(a, "HelpMenu")), (QStringList{"HelpHelp", "About"}));

    // One shared action per item, whichever window's menu it is in.
    EXPECT_EQ(menuNamed(a, "FileMenu")->actions(), menuNamed(b, "FileMenu")->actions());

    const QAction *open = MenuBar1::item(QStringLiteral("FileOpenFile"));
    EXPECT_EQ(open->text(), QStringLiteral("Add files..."));
    EXPECT_EQ(open->shortcut(), QKeySequence(QKeySequence::Open));
    EXPECT_EQ(MenuBar1::item(QStringLiteral("FileOpenFolder"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
    EXPECT_EQ(MenuBar1::item(QStringLiteral("FileQuit"))->shortcut(), QKeySequence(QKeySequence::Quit));
    EXPECT_EQ(MenuBar1::item(QStringLiteral("About"))->text(), QStringLiteral("About Tarvelin..."));
    // An unknown name gives nullptr rather than a new action.
    EXPECT_EQ(MenuBar1::item(QStringLiteral("nothing")), nullptr);
}

TEST(MenuBar, HandlersBoundByNameRunWhenChosen)
{
    // Bindings last for the process: the handler's state must outlive this test.
    static int runs = 0;
    static bool fail = false;
    // Set after the first registration, so repeated runs of this test in one process add the
    // handler only once.
    static bool bound = false;
    if (!bound) {
        bound = true;
        MenuBar1::addMenuHandler(QStringLiteral("EditCut"), [] {
            ++runs;
            if (fail)
                throw std::runtime_error("broken");
            return true;
        });
    }
    runs = 0;
    MenuBar1::item(QStringLiteral("EditCut"))->trigger();
    EXPECT_EQ(runs, 1);

    // A failing command is reported, never carried into the event loop.
    testsupport::resetApplication();
    // Answers the failure report with button 1, so it is recorded without a dialog waiting for a
    // click.
    seams::scriptMessageAnswers({1});
    fail = true;
    MenuBar1::item(QStringLiteral("EditCut"))->trigger();
    fail = false;
    // The report is the thrown exception's what() text, unchanged.
    EXPECT_EQ(seams::messagesShown(), QStringList{QStringLiteral("broken")});
}

TEST(MenuBar, EditingItemsActOnTheFocusedField)
{
    testsupport::resetApplication();
    QWidget window;
    auto *edit = new QLineEdit(QStringLiteral("some text"), &window);
    auto *combo = new QComboBox(&window);
    combo->setEditable(true);
    combo->setEditText(QStringLiteral("combo text"));
    window.show();
    // Makes the window active so the editing items can reach the widget that has the focus in it.
    QApplication::setActiveWindow(&window);

    edit->setFocus();
    MenuBar1::item(QStringLiteral("EditSelectAll"))->trigger();
    EXPECT_EQ(edit->selectedText(), QStringLiteral("some text"));
    MenuBar1::item(QStringLiteral("EditClear"))->trigger();
    EXPECT_EQ(edit->text(), QString());

    combo->setFocus();
    MenuBar1::item(QStringLiteral("EditSelectAll"))->trigger();
    // On an editable combo box, the item acts on the combo's line edit.
    EXPECT_EQ(combo->lineEdit()->selectedText(), QStringLiteral("combo text"));
}

TEST(Toolbar, ItemsAndPresses)
{
    testsupport::resetApplication();
    Toolbar1 bar;
    EXPECT_EQ(bar.tbProcess->objectName(), QStringLiteral("tbProcess"));
    EXPECT_EQ(bar.tbProcess->text(), QStringLiteral("Process"));
    EXPECT_FALSE(bar.tbProcess->icon().isNull());
    EXPECT_EQ(bar.tbStartOver->objectName(), QStringLiteral("tbStartOver"));
    EXPECT_EQ(bar.tbStartOver->text(), QStringLiteral("Start over"));
    EXPECT_FALSE(bar.tbStartOver->icon().isNull());
    EXPECT_EQ(bar.ToolItem2->objectName(), QStringLiteral("ToolItem2"));
    EXPECT_EQ(bar.actions(), (QList<QAction *>{bar.tbProcess, bar.tbStartOver, bar.ToolItem2}));

    // Each toolbar action reports through this one signal with itself as the argument, in the
    // order triggered.
    QSignalSpy pressed(&bar, &Toolbar1::Pressed);
    bar.tbStartOver->trigger();
    bar.tbProcess->trigger();
    ASSERT_EQ(pressed.count(), 2);
    EXPECT_EQ(pressed.at(0).at(0).value<QAction *>(), bar.tbStartOver);
    EXPECT_EQ(pressed.at(1).at(0).value<QAction *>(), bar.tbProcess);
}

TEST(Pictures, LoadOnceAndShare)
{
    // Each picture function is called twice; an equal cacheKey shows the second call returned the
    // cached pixmap instead of loading it again.
    for (QPixmap (*picture)() : {iconrond, build1, reload, iconrondklein}) {
        const QPixmap first = picture();
        ASSERT_FALSE(first.isNull());
        EXPECT_EQ(picture().cacheKey(), first.cacheKey());
    }
}

TEST(Notification, RecordsHeadlineAndDetailAndEscapesTheBody)
{
    seams::resetAll();
    // Headline and detail go in as a list and are recorded unescaped; only the body text is
    // escaped for display.
    notification({QStringLiteral("EXIF Data processed"), QStringLiteral("1 of 2: <b>a & b</b>.jpg")});
    ASSERT_EQ(seams::notificationsPosted().size(), 1);
    EXPECT_EQ(seams::notificationsPosted().at(0),
              (QStringList{"EXIF Data processed", "1 of 2: <b>a & b</b>.jpg"}));
    // <, > and & become HTML entities, so markup in a file name shows as plain text.
    EXPECT_EQ(notificationBody(QStringLiteral("<b>a & b</b>")), QStringLiteral("&lt;b&gt;a &amp; b&lt;/b&gt;"));
}

} // namespace
