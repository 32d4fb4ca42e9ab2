#pragma once
// How the application looks while a batch runs. The commands that would start work under the
// batch (Process, Start over, Add files, Add a folder, Preferences) refuse it, so they are shown
// off and their shortcuts do nothing; and the batch's progress notice stays in front of the main
// window, as start-up's notice does: a click on the window must not hide the only sign that a
// batch runs. Everything is as it was when the hold ends, whichever way the batch ends.

#include <QList>
#include <QPointer>

class QAction;
class QWidget;
class Window1;

class BatchHold {
public:
    explicit BatchHold(Window1 *window);  // may be null
    ~BatchHold();
    BatchHold(const BatchHold &) = delete;
    BatchHold &operator=(const BatchHold &) = delete;

private:
    QList<QPointer<QAction>> m_switchedOff;
    QPointer<QWidget> m_noticeOwner;  // what the messages stayed in front of before
};
