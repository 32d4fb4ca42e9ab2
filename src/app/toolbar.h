#pragma once
// The main window's toolbar: Process, Start over and a spacer item. A press of an item
// is reported with the item, which the main window tells apart by its object name
// ("tbProcess", "tbStartOver"). The keyboard reaches the two buttons as it reaches any other
// button: Tab stops on them (the main window puts them in its round) and Space, Return or Enter
// presses the one with the focus; a click leaves the focus where it was.

#include <QToolBar>

class QAction;

class Toolbar1 : public QToolBar {
    Q_OBJECT
public:
    explicit Toolbar1(QWidget *parent = nullptr);

    QAction *tbProcess = nullptr;
    QAction *tbStartOver = nullptr;
    QAction *ToolItem2 = nullptr;

    // The button that shows the item, which takes the keyboard focus.
    QWidget *button(QAction *item) const { return widgetForAction(item); }

signals:
    void Pressed(QAction *item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
