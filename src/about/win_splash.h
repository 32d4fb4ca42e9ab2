#pragma once
// The about window: version, system and tool information.

#include <QDialog>

class winSplash : public QDialog {
    Q_OBJECT
public:
    explicit winSplash(QWidget *parent = nullptr);

protected:
    // A click on the window's background closes it, as its Close button does.
    void mousePressEvent(QMouseEvent *event) override;
};
