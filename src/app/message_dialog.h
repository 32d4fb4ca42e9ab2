#pragma once
// The message dialog behind App::showMessage: a text, an OK button and, for questions, a
// second button. The same window with no button is the batch's progress notice.

#include "app/message_text.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;

class Message : public QDialog {
    Q_OBJECT
public:
    // The open dialog, or a freshly built one when none is open.
    static Message *instance();
    // The open dialog, or nullptr (never builds one).
    static Message *current();
    // Closes the open dialog and any progress notice; does nothing when none is open.
    static void closeIfOpen();
    // The dialog for a progress notice: the open notice, or a fresh dialog when a message is
    // open (it keeps its own window).
    static Message *noticeInstance();
    // Hides the first button of the dialog (building it when none is open): the batch
    // does this before it shows its progress notice.
    static void hideFirstButton();
    // While set, every message and notice shown stays in front of `window` (see keepAbove in
    // platform/modal.h); nullptr: none.
    static void setOwner(QWidget *window);
    // What messages stay in front of now (nullptr: none).
    static QWidget *owner();
    // Shows `position` (which file of how many) under the text of the open progress notice,
    // which stands over the main window's status line; does nothing when no notice is open.
    static void showNoticeProgress(const QString &position);

    QLabel *Canvas1() const { return m_canvas; }
    MessageText *StaticText1() const { return m_text; }
    QPushButton *PushButton1() const { return m_button1; }
    QPushButton *PushButton2() const { return m_button2; }

    // Copies the whole text as plain text (Edit > Copy, Ctrl+C).
    Q_INVOKABLE void copy() const;

    // Puts the text in and sets up the buttons for the mode ("", "C" or "P").
    void prepare(const QString &text, const QString &mode);
    // True while this window is shown as a non-blocking notice.
    bool isNotice() const { return m_notice; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Message();
    void PushButton1_Pressed();
    void PushButton2_Pressed();
    void finish();
    void fitToText();
    // Moves a long text for the keys that scroll it (Page Up/Down, Home, End, arrows).
    bool scrollByKey(QKeyEvent &event);
    // Copies the whole text for Ctrl+C (the platform's copy key).
    bool copyByKey(QKeyEvent &event);
    // Opens the text's context menu for the keys that ask for one (the Menu key, Shift+F10).
    bool menuByKey(QKeyEvent &event);
    // The text's context menu, opened from the keyboard: at the top of the text it copies.
    void showTextMenu();

    QLabel *m_canvas = nullptr;
    MessageText *m_text = nullptr;
    QPushButton *m_button1 = nullptr;
    QPushButton *m_button2 = nullptr;
    QString m_noticeText; // a notice's own text, which its progress follows
    bool m_question = false;
    bool m_notice = false;
    bool m_finished = false;

    friend class App;
};
