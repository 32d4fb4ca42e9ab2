#pragma once
// The application's menus. One set of actions is shared by every window; each window
// that shows menus builds its own QMenuBar from it, so a command works the same
// whichever window is in front.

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

// Binds a command to an item by its name; choosing the item runs it.
void addMenuHandler(const QString &name, std::function<bool()> handler);

} // namespace MenuBar1
