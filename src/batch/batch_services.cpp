/*
 * Builds the services a batch uses from the application's own functions, or from a maker that
 * tests set, so a batch started from the window reaches the application only through
 * currentBatchServices. Each real service is a lambda that calls app() again every time it runs,
 * and the settings are copied from the application at the moment they are asked for.
 */
#include "batch/batch_services.h"

#include "app/app.h"
#include "app/message_after_batch.h"
#include "app/message_dialog.h"
#include "app/notification.h"

namespace {
// Empty until a test sets a maker; while it is empty, currentBatchServices returns the
// application's services.
std::function<BatchServices()> s_testServices;
}

BatchServices applicationBatchServices()
{
    BatchServices s;
    s.notify = [](const QStringList &n) { notification(n); };
    s.readExif = [](ExifToolSession &session, qint64 row, const QString &tag, const ListingSearchOrder &order) {
        // The row is narrowed to int for the application's reader.
        return app().readEXIF(int(row), tag, &session, order);
    };
    s.showProblems = [](const QString &text) {
        // Problem lines end with a carriage return, which a label does not break at.
        QString shown = QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        // Trailing line breaks are dropped so the message ends without a blank line; a text made
        // only of returns shows empty.
        while (shown.endsWith(QLatin1Char('\n')))
            shown.chop(1);
        app().showMessage(shown, QString());
    };
    s.showProgress = [] {
        Message::hideFirstButton();
        app().showMessage(App::ltProcessing(), QStringLiteral("P"));
    };
    s.closeMessage = [] { Message::closeIfOpen(); };
    s.showAfterBatch = [](const QString &text) { showMessageAfterBatch(text); };
    s.resetFileList = [] { app().initFields(QStringLiteral("N")); };
    return s;
}

BatchSettings applicationBatchSettings()
{
    const App &a = app();
    return {a.pathToExiftool, a.pathToGetfile, a.pathToSetfile, {a.setNumbers, a.setDates, a.setDigits}};
}

void setBatchServicesForTesting(const std::function<BatchServices()> &make) { s_testServices = make; }

BatchServices currentBatchServices()
{
    return s_testServices ? s_testServices() : applicationBatchServices();
}
