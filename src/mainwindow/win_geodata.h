#pragma once
// The map window: a sheet over the main window with the map page, where the user places a
// pin, and three buttons: take the pin's position (and address) into the main window's
// geotag fields, make it the default position, or cancel. There is at most one; closing it
// ends it, so each opening requests the page afresh from the main window's state.

#include "mainwindow/map_answer.h"

#include <QDialog>
#include <QPushButton>
#include <optional>

class QWebEngineView;

class winGeodata : public QDialog {
    Q_OBJECT
public:
    // The single instance: created (and its page requested) on first use, again after it
    // was closed.
    static winGeodata *instance();
    static bool exists();
    // Shows the window modally and returns once it has closed.
    int ShowModal();

    QPushButton *BtnGet3() const { return m_BtnGet3; }
    QPushButton *BtnCancel3() const { return m_BtnCancel3; }
    QPushButton *BtnSetPref3() const { return m_BtnSetPref3; }
    QWebEngineView *map() const { return m_map; }

    void BtnGet3_Pressed(QPushButton *button);
    void BtnCancel3_Pressed(QPushButton *button);
    void BtnSetPref3_Pressed(QPushButton *button);
    void map_Opening(QWebEngineView *view);
    void map_Error(QWebEngineView *view, const QString &message);

    // The page address of the last request.
    QString requestedAddress() const { return m_requested; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void done(int result) override;

private:
    explicit winGeodata(QWidget *parent);
    ~winGeodata() override;

    void Layout();
    void CreateControls();
    void bindEditItems();
    bool mapHasFocus() const;
    // The page's answer, or nothing after the user was told that there is no position.
    std::optional<MapAnswer> readAnswer();

    QWidget *m_body = nullptr; // the window's area below its menu bar
    QPushButton *m_BtnGet3 = nullptr;
    QPushButton *m_BtnCancel3 = nullptr;
    QPushButton *m_BtnSetPref3 = nullptr;
    QWebEngineView *m_map = nullptr;
    QString m_requested;
    bool m_reading = false;
};
