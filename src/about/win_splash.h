#pragma once
// The about window: version, system and tool information.

#include <QDialog>

class winSplash : public QDialog {
    Q_OBJECT
public:
    explicit winSplash(QWidget *parent = nullptr);
};
