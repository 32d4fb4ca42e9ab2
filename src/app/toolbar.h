#pragma once
// The main window's toolbar: Process, Start over and a spacer item. A press of an item
// is reported with the item, which the main window tells apart by its object name
// ("tbProcess", "tbStartOver").

#include <QToolBar>

class QAction;

class Toolbar1 : public QToolBar {
    Q_OBJECT
public:
    explicit Toolbar1(QWidget *parent = nullptr);

    QAction *tbProcess = nullptr;
    QAction *tbStartOver = nullptr;
    QAction *ToolItem2 = nullptr;

signals:
    void Pressed(QAction *item);
};
