#pragma once
// How the main window looks while start-up waits for ExifTool's tag lists, which take a
// moment at best and much longer on a busy machine: it stays alive (it repaints, and it can be
// closed or quit), a notice says what it waits for, and the cursor is the wait cursor. It takes
// no work yet: the window and every menu command but Quit stay off until the wait ends, since
// a job started now would be checked against tag names not yet known.

#include <QList>
#include <QPointer>

class QAction;
class QWidget;

class StartupWait {
public:
    explicit StartupWait(QWidget *mainWindow);
    ~StartupWait();  // everything as it was, the notice gone
    StartupWait(const StartupWait &) = delete;
    StartupWait &operator=(const StartupWait &) = delete;

private:
    QPointer<QWidget> m_window;
    QList<QPointer<QAction>> m_switchedOff;
};
