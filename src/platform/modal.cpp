#include "platform/modal.h"

#include "platform/test_seams.h"

#include <QDialog>

int execModal(QDialog &dialog)
{
    if (seams::autoCloseModals()) {
        dialog.reject();
        return QDialog::Rejected;
    }
    return dialog.exec();
}
