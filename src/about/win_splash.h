#pragma once
// The about window: the icon, the name and version, a link to the product's web page, the
// system and tool information with the release history, and a Close button. Everything
// it shows is taken when it opens; it keeps nothing and changes nothing.

#include <QDialog>

class QAction;
class QLabel;
class QMenuBar;
class QPushButton;
class QTextEdit;

class winSplash : public QDialog {
    Q_OBJECT
public:
    explicit winSplash(QWidget *parent = nullptr);

    // Opens the window and returns at once, for work that runs in the event loop's turns (a
    // batch) and must go on while the window is open. One such window at a time: asked
    // again, the open one comes to the front. It ends itself when closed.
    static void openWithoutWaiting();

    // --- Controls ---
    QLabel *StaticText1() const { return m_StaticText1; }
    QLabel *StaticText2() const { return m_StaticText2; }
    QTextEdit *EditField1() const { return m_EditField1; }
    QPushButton *PushButton1() const { return m_PushButton1; }
    QLabel *Canvas2() const { return m_Canvas2; }

    // The items of this window's menu bar by name, or nullptr.
    QAction *menuItem(const QString &name) const;

    // --- Handlers ---
    bool StaticText2_MouseDown();
    void EditField1_Opening();
    void Event_Opening();

protected:
    // A press on the window's background closes it, as its Close button does.
    void mousePressEvent(QMouseEvent *event) override;
    // Neither Return nor Escape closes the window: it has no default or cancel button.
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMenuBar *m_menuBar = nullptr;
    QLabel *m_StaticText1 = nullptr;
    QLabel *m_StaticText2 = nullptr;
    QTextEdit *m_EditField1 = nullptr;
    QPushButton *m_PushButton1 = nullptr;
    QLabel *m_Canvas2 = nullptr;
};
