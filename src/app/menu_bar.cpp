/*
 * Builds menu bars from one shared set of actions made on first use, so every bar shows the same
 * items and a handler attached once by name answers in each. The editing items act on no control
 * of their own: each calls the slot of its name on the focused editor or, failing that, the active
 * window, and Delete is sent as a key press. A menu takes the items whose menu field equals its
 * object name, in table order.
 */
#include "app/menu_bar.h"

#include "app/app_texts.h"
#include "app/message_after_batch.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QObject>
#include <QVBoxLayout>
#include <QWidget>
#include <exception>

namespace MenuBar1 {
namespace {

// `menu` is the object name of the menu the item goes in (see kMenus); `name` becomes the action's
// object name and its key in byName, so each name must be unique.
struct MenuItemDef {
    const char *menu;
    const char *name;
    QString text;
    QKeySequence shortcut;
    bool separator = false;
};

// The standard editing items act on the focused text field; text fields handle their
// own keyboard shortcuts before a menu shortcut fires.
QWidget *focusedEditor()
{
    QWidget *w = QApplication::focusWidget();
    if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->lineEdit())
        return combo->lineEdit(); // an editable combo box edits through its line edit
    return w;
}

void forwardToFocus(const char *slot)
{
    // Where the focused control cannot do it (a message's OK button), the window itself may: a
    // message copies its whole text.
    const QByteArray signature = QByteArray(slot) + "()";
    for (QWidget *w : {focusedEditor(), QApplication::activeWindow()}) {
        if (w && w->metaObject()->indexOfMethod(signature) >= 0) {
            QMetaObject::invokeMethod(w, slot);
            return;
        }
    }
}

void deleteInFocus()
{
    if (QWidget *w = focusedEditor()) {
        // Delete has no slot to call, so the editor gets a Delete key press as if it were typed.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    }
}

void quitApplication()
{
    // Closing the windows first lets each refuse (the main window waits for a batch).
    QApplication::closeAllWindows();
    // A window still shown refused to close, and then the program keeps running.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            return;
    QCoreApplication::quit();
}

struct Actions {
    // Parent of every action and context of every connection made here.
    QObject owner;
    QHash<QString, QAction *> byName;
    QList<MenuItemDef> itemDefs;

    Actions()
    {
        // The order here is the order of the items in each menu.
        itemDefs = {
            {"FileMenu", "FileOpenFile", AppTexts::ltOpenFile(), QKeySequence(QKeySequence::Open)},
            {"FileMenu", "FileOpenFolder", AppTexts::ltOpenFolder(), QKeySequence(Qt::CTRL | Qt::Key_F)},
            {"FileMenu", "UntitledSeparator", QStringLiteral("-"), {}, true},
            {"FileMenu", "Preferences", AppTexts::ltMenuPrefs(), {}},
            {"FileMenu", "UntitledSeparator0", QStringLiteral("-"), {}, true},
            {"FileMenu", "FileQuit", QStringLiteral("&Quit"), QKeySequence(QKeySequence::Quit)},
            {"EditMenu", "EditUndo", QStringLiteral("&Undo"), QKeySequence(QKeySequence::Undo)},
            {"EditMenu", "EditSeparator1", QStringLiteral("-"), {}, true},
            {"EditMenu", "EditCut", QStringLiteral("Cu&t"), QKeySequence(QKeySequence::Cut)},
            {"EditMenu", "EditCopy", QStringLiteral("&Copy"), QKeySequence(QKeySequence::Copy)},
            {"EditMenu", "EditPaste", QStringLiteral("&Paste"), QKeySequence(QKeySequence::Paste)},
            {"EditMenu", "EditClear", QStringLiteral("&Delete"), {}},
            {"EditMenu", "EditSeparator2", QStringLiteral("-"), {}, true},
            {"EditMenu", "EditSelectAll", QStringLiteral("Select &All"), QKeySequence(QKeySequence::SelectAll)},
            {"HelpMenu", "HelpHelp", AppTexts::ltHelp(), {}},
            {"HelpMenu", "About", AppTexts::ltAbout(), {}},
        };
        for (const MenuItemDef &def : itemDefs) {
            // A separator shows no text: some styles would draw it beside the line.
            auto *action = new QAction(def.separator ? QString() : def.text, &owner);
            action->setObjectName(QString::fromLatin1(def.name));
            action->setSeparator(def.separator);
            if (!def.separator)
                action->setShortcut(def.shortcut);
            byName.insert(action->objectName(), action);
        }
        // value() gives null for a name not in itemDefs, so these three names must stay there; the
        // roles let the platform move the items, as macOS does into its application menu.
        byName.value(QStringLiteral("Preferences"))->setMenuRole(QAction::PreferencesRole);
        byName.value(QStringLiteral("FileQuit"))->setMenuRole(QAction::QuitRole);
        byName.value(QStringLiteral("About"))->setMenuRole(QAction::AboutRole);

        const auto on = [this](const char *name, auto fn) {
            QObject::connect(byName.value(QString::fromLatin1(name)), &QAction::triggered, &owner, fn);
        };
        on("FileQuit", [] { quitApplication(); });
        on("EditUndo", [] { forwardToFocus("undo"); });
        on("EditCut", [] { forwardToFocus("cut"); });
        on("EditCopy", [] { forwardToFocus("copy"); });
        on("EditPaste", [] { forwardToFocus("paste"); });
        on("EditClear", [] { deleteInFocus(); });
        on("EditSelectAll", [] { forwardToFocus("selectAll"); });
    }
};

Actions &actions()
{
    // Made on the heap and never deleted, so the actions outlive every bar that shows them; a bar
    // does not own the actions added to it.
    static Actions *shared = new Actions(); // lives until the process ends
    return *shared;
}

// Each pair is the menu's object name and its title; no item names WindowMenu, so build makes it
// empty.
const char *const kMenus[][2] = {
    {"FileMenu", "&File"}, {"EditMenu", "&Edit"}, {"WindowMenu", "Window"}, {"HelpMenu", "&Help"}};

} // namespace

QMenuBar *build(QWidget *parent)
{
    Actions &shared = actions();
    auto *bar = new QMenuBar(parent);
    bar->setObjectName(QStringLiteral("MenuBar1"));
    for (const auto &menuDef : kMenus) {
        // Every bar built shows the same QAction objects, so a change made to an action shows in
        // all of them.
        QMenu *menu = bar->addMenu(QString::fromLatin1(menuDef[1]));
        menu->setObjectName(QString::fromLatin1(menuDef[0]));
        for (const MenuItemDef &def : shared.itemDefs)
            if (qstrcmp(def.menu, menuDef[0]) == 0)
                menu->addAction(shared.byName.value(QString::fromLatin1(def.name)));
    }
    return bar;
}

QWidget *buildAboveFixedArea(QWidget *window, QSize size)
{
    auto *outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    // SetFixedSize fixes the window at the size its layout asks for: the menu bar above the area
    // of fixed size.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->setMenuBar(build(window));
    auto *area = new QWidget(window);
    area->setFixedSize(size);
    outer->addWidget(area);
    return area;
}

QAction *item(const QString &name) { return actions().byName.value(name); }

void addMenuHandler(const QString &name, std::function<bool()> handler)
{
    // A name with no action connects nothing; several handlers on one name all run, and a
    // handler's result is not used.
    if (QAction *action = item(name))
        QObject::connect(action, &QAction::triggered, &actions().owner,
                         [handler = std::move(handler)] {
                             // A command's failure ends the command, never the event loop
                             // (nor a batch in whose turn the command ran).
                             try {
                                 handler();
                             } catch (const std::exception &e) {
                                 // A standard exception's text is shown as a message; any other
                                 // exception is dropped without a word.
                                 showMessageAfterBatch(QString::fromLocal8Bit(e.what()));
                             } catch (...) {
                             }
                         });
}

} // namespace MenuBar1

QAction *MenuBar1::itemIn(const QMenuBar *bar, const QString &name)
{
    if (!bar)
        return nullptr;
    // A menu of that object name is found first, as its menu action; otherwise the first item with
    // that name in any menu below the bar.
    if (QMenu *menu = bar->findChild<QMenu *>(name))
        return menu->menuAction();
    for (QMenu *menu : bar->findChildren<QMenu *>())
        for (QAction *item : menu->actions())
            if (item->objectName() == name)
                return item;
    return nullptr;
}
