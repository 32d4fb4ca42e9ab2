#include "platform/modal.h"

#include "platform/test_seams.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtGlobal>

namespace {
constexpr int kModalPollMs = 100;

// Modal loops still running. An answered dialog is hidden before its loop returns, and
// timers due in that last turn still fire inside the loop: a question asked from one would
// open there, and its answer would be the one the code below the dialog reads.
int &runningModalLoops()
{
    static int loops = 0;
    return loops;
}

// Set once the program ends with nobody to answer its windows.
bool s_ending = false;

// Looks after `delayMs`, and again every kModalPollMs while a modal window is open (its own
// loop keeps the events flowing) or `busy` says so. A timer bound to `context` never fires
// once it has ended.
void runWhenNoModal(int delayMs, QObject *context, std::function<void()> action, std::function<bool()> busy)
{
    QTimer::singleShot(delayMs, context, [context, action = std::move(action), busy = std::move(busy)]() mutable {
        if (QApplication::activeModalWidget() || runningModalLoops() > 0 || (busy && busy()))
            runWhenNoModal(kModalPollMs, context, std::move(action), std::move(busy));
        else
            action();
    });
}
} // namespace

int execModal(QDialog &dialog)
{
    if (dialog.isVisible() && dialog.isModal()) {
        // Already waiting for its answer further down (opened again from a window above it):
        // bring it forward rather than start a second loop, which Qt refuses.
        dialog.raise();
        dialog.activateWindow();
        return QDialog::Rejected;
    }
    if (seams::autoCloseModals() || s_ending) {
        dialog.reject();
        return QDialog::Rejected;
    }
    if (const int limit = seams::modalWatchdogMs(); limit > 0) {
        QTimer::singleShot(limit, &dialog, [&dialog] {
            if (dialog.isVisible())
                qFatal("modal window \"%s\" (%s) was never answered",
                       qPrintable(dialog.windowTitle()), qPrintable(dialog.objectName()));
        });
    }
    if (QWidget *outer = QApplication::activeModalWidget(); outer && outer->window() != &dialog)
        keepAbove(dialog, outer);
    struct Running {
        Running() { ++runningModalLoops(); }
        ~Running() { --runningModalLoops(); }
    } running;
    return dialog.exec();
}

void answerModalWindowsForEnding()
{
    s_ending = true;
    // Each loop that waits ends as the program returns through it, the innermost first.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(window); dialog && dialog->isVisible() && dialog->isModal())
            dialog->reject();
}

void keepAbove(QWidget &window, QWidget *owner)
{
    if (!owner || owner->window() == &window)
        return;
    window.winId(); // makes the native window, whose owner is set here
    QWindow *ownerWindow = owner->window()->windowHandle();
    if (QWindow *own = window.windowHandle(); own && ownerWindow)
        own->setTransientParent(ownerWindow);
    // An owner just shown has not been placed by the window manager yet: Qt would centre the
    // window over the screen's corner, where the owner seems to be. Centred on the screen,
    // as a window of its own would be.
    if (ownerWindow && !ownerWindow->isExposed() && !window.isVisible()) {
        const QRect screen = owner->screen()->availableGeometry();
        window.move(screen.center() - QPoint(window.width() / 2, window.height() / 2));
    }
}

void whenNoModalWindow(QObject *context, std::function<void()> action, std::function<bool()> busy)
{
    if (context)
        runWhenNoModal(0, context, std::move(action), std::move(busy));
}
