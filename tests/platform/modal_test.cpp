// Work that waits for no modal window (a question from the background) and the loop of a
// dialog that was just answered.
#include "platform/modal.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

TEST(WhenNoModalWindow, RunsOnlyOnceTheLoopOfAnAnsweredDialogHasReturned)
{
    QDialog dialog;
    bool execReturned = false;
    std::optional<bool> ranAfterReturn;
    QTimer::singleShot(0, &dialog, [&] {
        // It looks at once (a modal window is open), and again 100 ms later.
        whenNoModalWindow(qApp, [&] { ranAfterReturn = execReturned; });
        // The dialog is answered just before that second look, and a busy moment makes both
        // fall due in the same turn of the dialog's loop, as on a loaded machine.
        QTimer::singleShot(90, &dialog, [&] { dialog.accept(); });
        QTimer::singleShot(20, &dialog, [] { QThread::msleep(250); });
    });
    execModal(dialog);
    execReturned = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ranAfterReturn.has_value(); }, 60000));
    EXPECT_TRUE(*ranAfterReturn);  // not inside the loop, where the caller still waits for its answer
}
