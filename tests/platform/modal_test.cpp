// Work that waits for no modal window (a question from the background) and the loop of a
// dialog that was just answered; every modal window closed unanswered once the program ends.
#include "platform/modal.h"

#include "test_support.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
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

// Once the program ends with nobody to answer, the modal windows waiting for an answer (a file
// dialog, and a message box opened over it) close unanswered, and one opened afterwards does not
// wait. Run in a child: from then on no window of that program waits for an answer.
TEST(ModalEnding, EveryWindowWaitingForAnAnswerClosesUnanswered)
{
    constexpr char kChild[] = "TRV_MODAL_ENDING_CHILD";
    if (!qEnvironmentVariableIsSet(kChild)) {
        const testsupport::TestAgainRun child = testsupport::runTestAgain({kChild});
        EXPECT_TRUE(child.passed()) << child.output.toStdString();
        return;
    }
    QFileDialog files;
    files.setOption(QFileDialog::DontUseNativeDialog);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tarvelin"), QStringLiteral("Refused"), QMessageBox::Ok);
    std::optional<int> boxAnswer;
    QTimer::singleShot(0, &files, [&] {
        QTimer::singleShot(0, &box, [] { answerModalWindowsForEnding(); });
        boxAnswer = execModal(box);
    });
    EXPECT_EQ(execModal(files), QDialog::Rejected);
    EXPECT_FALSE(box.isVisible());
    ASSERT_TRUE(boxAnswer);
    QDialog later;
    EXPECT_EQ(execModal(later), QDialog::Rejected);
    EXPECT_FALSE(later.isVisible());
}
