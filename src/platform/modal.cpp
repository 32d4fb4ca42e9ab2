#include "platform/modal.h"

#include "platform/test_seams.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtGlobal>

namespace {
constexpr int kModalPollMs = 100;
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
    if (seams::autoCloseModals()) {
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
    if (QWidget *outer = QApplication::activeModalWidget(); outer && outer->window() != &dialog) {
        dialog.winId(); // makes the native window, whose owner is set here
        if (QWindow *own = dialog.windowHandle(); own && outer->window()->windowHandle())
            own->setTransientParent(outer->window()->windowHandle());
    }
    return dialog.exec();
}

void whenNoModalWindow(QObject *context, std::function<void()> action)
{
    QPointer<QObject> alive(context);
    QTimer::singleShot(0, context, [alive, action = std::move(action)]() mutable {
        if (!alive)
            return;
        if (QApplication::activeModalWidget()) {
            // Try again a little later; the modal window's own loop keeps the events flowing.
            QTimer::singleShot(kModalPollMs, alive.data(), [alive, action = std::move(action)]() mutable {
                whenNoModalWindow(alive.data(), std::move(action));
            });
            return;
        }
        action();
    });
}
