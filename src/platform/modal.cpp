#include "platform/modal.h"

#include "platform/test_seams.h"

#include <QDialog>
#include <QTimer>
#include <QtGlobal>

int execModal(QDialog &dialog)
{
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
    return dialog.exec();
}
