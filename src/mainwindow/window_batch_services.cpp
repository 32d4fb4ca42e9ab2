/*
 * Connects a batch's status, list and date-field callbacks to the main window. Each callback holds
 * a guarded pointer and does nothing once the window is gone.
 */
#include "mainwindow/window_batch_services.h"

#include "mainwindow/job_from_window.h"
#include "mainwindow/window1.h"

#include <QLabel>
#include <QListWidget>
#include <QPointer>

void addWindowServices(BatchServices &services, Window1 *form)
{
    // A QPointer turns null when the window is destroyed, so each lambda checks it before any use.
    const QPointer<Window1> window(form);
    services.showStatus = [window](const QString &text) {
        if (window)
            window->ProcInfo()->setText(text);
    };
    services.showListTop = [window] {
        if (!window)
            return;
        window->FileList()->setFocus();
        window->FileList()->scrollToTop();
        window->FileList()->viewport()->update();
    };
    services.showRow = [window](qint64 row, std::optional<qint64> top) {
        if (!window)
            return;
        QListWidget *list = window->FileList();
        // The list may have changed during a turn of the event loop: a row it lacks is not shown.
        if (row < list->count()) {
            list->setCurrentRow(int(row));
            // The row is made current first. Only when a top row is given is the list also
            // scrolled, so that this row heads the view.
            if (top)
                list->scrollToItem(list->item(int(*top)), QAbstractItemView::PositionAtTop);
        }
        list->viewport()->update();
    };
    services.writeDateFields = [window](const BatchJob &job) {
        if (window)
            writeDateFieldsToForm(window, job);
    };
}
