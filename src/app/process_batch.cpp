// The process button's entry point: reads the job from the form and runs the batch, which
// the window follows through the window's services.
#include "app/app.h"
#include "batch/batch_run.h"
#include "mainwindow/batch_hold.h"
#include "mainwindow/job_from_window.h"
#include "mainwindow/window1.h"
#include "mainwindow/window_batch_services.h"

#include <QApplication>
#include <exception>

void App::processBatch()
{
    // Every way out clears the batch flag, the cursor and the progress notice.
    struct BatchGuard {
        BatchServices services = currentBatchServices();
        BatchGuard()
        {
            app().isProcessing = true;
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
        ~BatchGuard()
        {
            services.closeMessage();
            app().isProcessing = false;
            if (QApplication::overrideCursor())
                QApplication::restoreOverrideCursor();
            if (Window1::exists())
                Window1::instance()->update();
        }
    } guard;

    Window1 *window = Window1::exists() ? Window1::instance() : nullptr;
    const BatchHold hold(window);
    addWindowServices(guard.services, window);
    try {
        BatchJob job = readJobFromForm(window);
        job.useDate = useDate;
        job.removeData = removeData;
        runBatch(job, guard.services);
    } catch (const std::exception &e) {
        guard.services.showProblems(App::ltError() + QStringLiteral(": ") + QString::fromLocal8Bit(e.what()));
    }
}
