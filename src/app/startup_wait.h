#pragma once
// How the main window looks while start-up is not done. Start-up waits for ExifTool's tag
// lists, which take a moment at best and much longer on a busy machine, and may end in a
// message that the program must quit. Meanwhile the window stays alive (it repaints, and it
// can be closed or quit), but it takes no work: a job started before the tag names are known
// would be checked against none, and one started under a failure would be cut off by the
// quit that follows.

#include <QList>
#include <QPointer>

class QAction;
class QWidget;

// Until start-up has ended, well or not, only Quit works: the main window and every other
// menu command are off. The window is greyed, so every message start-up shows (the wait's
// notice, a failure) stays above it: a click on the window must not hide the only words
// there are.
class StartupHold {
public:
    explicit StartupHold(QWidget *mainWindow);
    ~StartupHold();  // the window and the commands as they were
    StartupHold(const StartupHold &) = delete;
    StartupHold &operator=(const StartupHold &) = delete;

    // Whether start-up holds the window now: files handed in meanwhile (by a second start)
    // are refused, as during a batch, rather than put into a list the user cannot reach.
    static bool active();

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_focus; // the control of the window that had the keyboard
    QList<QPointer<QAction>> m_switchedOff;
};

// While start-up waits for ExifTool: a notice says what it waits for (its menu bar offers
// Quit), and the cursor is the wait cursor.
class StartupWait {
public:
    StartupWait();
    ~StartupWait();  // the notice gone, the cursor as it was
    StartupWait(const StartupWait &) = delete;
    StartupWait &operator=(const StartupWait &) = delete;
};
