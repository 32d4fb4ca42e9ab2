#pragma once
// The application's menus. One set of actions is shared by every window; each window
// that shows menus builds its own QMenuBar from it, so a command works the same
// whichever window is in front.

#include <QSize>
#include <QString>
#include <functional>

class QAction;
class QMenuBar;
class QWidget;

namespace MenuBar1 {

// A new menu bar for `parent` with File, Edit, Window and Help menus over the shared
// actions (created on first use; their captions keep the language of that moment).
QMenuBar *build(QWidget *parent);

// The shared action of a menu item by its name ("FileOpenFile", "About", "FileQuit", ...),
// or nullptr for an unknown name. Menus themselves have names too ("FileMenu").
QAction *item(const QString &name);

// The item of that name in one window's menu bar (a menu's own action for a menu's name),
// or nullptr: what each window's named menu-item accessors return.
QAction *itemIn(const QMenuBar *bar, const QString &name);

// Lays out `window` as a new menu bar above a content area of the fixed `size`, in which the
// window places its controls by their points; returns that area. The window keeps the size
// of the two: it cannot be resized.
QWidget *buildAboveFixedArea(QWidget *window, QSize size);

// Binds a command to an item by its name; choosing the item runs it.
void addMenuHandler(const QString &name, std::function<bool()> handler);

} // namespace MenuBar1

// The menu-item accessors every window offers, one per item of its menu bar (menus included),
// each named as its item, from the last menu to the first and each menu's items from the
// last. The window supplies `QAction *menuItem(const QString &name) const`.
#define MENUBAR1_ITEM_ACCESSORS                                                                     \
    QAction *HelpMenu() const { return menuItem(QStringLiteral("HelpMenu")); }                    \
    QAction *HelpHelp() const { return menuItem(QStringLiteral("HelpHelp")); }                    \
    QAction *WindowMenu() const { return menuItem(QStringLiteral("WindowMenu")); }                \
    QAction *EditMenu() const { return menuItem(QStringLiteral("EditMenu")); }                    \
    QAction *About() const { return menuItem(QStringLiteral("About")); }                          \
    QAction *EditSelectAll() const { return menuItem(QStringLiteral("EditSelectAll")); }          \
    QAction *EditSeparator2() const { return menuItem(QStringLiteral("EditSeparator2")); }        \
    QAction *EditClear() const { return menuItem(QStringLiteral("EditClear")); }                  \
    QAction *EditPaste() const { return menuItem(QStringLiteral("EditPaste")); }                  \
    QAction *EditCopy() const { return menuItem(QStringLiteral("EditCopy")); }                    \
    QAction *EditCut() const { return menuItem(QStringLiteral("EditCut")); }                      \
    QAction *EditSeparator1() const { return menuItem(QStringLiteral("EditSeparator1")); }        \
    QAction *EditUndo() const { return menuItem(QStringLiteral("EditUndo")); }                    \
    QAction *FileMenu() const { return menuItem(QStringLiteral("FileMenu")); }                    \
    QAction *FileQuit() const { return menuItem(QStringLiteral("FileQuit")); }                    \
    QAction *UntitledSeparator0() const { return menuItem(QStringLiteral("UntitledSeparator0")); } \
    QAction *Preferences() const { return menuItem(QStringLiteral("Preferences")); }              \
    QAction *UntitledSeparator() const { return menuItem(QStringLiteral("UntitledSeparator")); }  \
    QAction *FileOpenFolder() const { return menuItem(QStringLiteral("FileOpenFolder")); }        \
    QAction *FileOpenFile() const { return menuItem(QStringLiteral("FileOpenFile")); }
