/*
 * Shows the text at once outside a batch; otherwise it records the text and defers it through
 * whenNoModalWindow, passing the batch's running flag as the condition.
 */
#include "app/message_after_batch.h"

#include "app/app.h"
#include "platform/modal.h"

#include <QApplication>
#include <QStringList>

void showMessageAfterBatch(const QString &text)
{
    if (!app().isProcessing) {
        app().showMessage(text, QString());
        return;
    }
    static QStringList waiting;
    if (waiting.contains(text))
        return;
    waiting << text;
    whenNoModalWindow(
        qApp,
        [text] {
            // Removing the text before it is shown lets the same text be queued again during a
            // later batch.
            waiting.removeOne(text);
            app().showMessage(text, QString());
        },
        [] { return app().isProcessing; });
}
