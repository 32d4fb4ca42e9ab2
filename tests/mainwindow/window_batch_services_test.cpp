// The main window's part of a batch's services: what the batch asks shows in the window, and
// once the window has gone the batch's asks reach nothing.
#include "app/app.h"
#include "mainwindow/window1.h"
#include "mainwindow/window_batch_services.h"
#include "test_support.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

TEST(WindowBatchServices, ShowWhatTheBatchAsksUntilTheWindowGoes)
{
    testsupport::resetApplication();
    QPointer<Window1> w = Window1::instance();
    for (int i = 0; i < 40; ++i)
        app().theFiles.append(QStringLiteral("/photos/img %1.jpg").arg(i, 2, 10, QLatin1Char('0')));
    w->showFileList();
    w->resize(900, 700);
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QListWidget *list = w->FileList();
    list->setCurrentRow(20);
    list->scrollToBottom();
    w->EditCaption()->setFocus();
    BatchServices services;
    addWindowServices(services, w);
    const auto topRow = [list] {
        QApplication::processEvents();  // the list lays its rows out
        return list->indexAt(QPoint(1, 1)).row();
    };

    services.showListTop();
    EXPECT_EQ(topRow(), 0);
    EXPECT_EQ(QApplication::focusWidget(), list);

    services.showRow(3, std::nullopt);
    EXPECT_EQ(list->currentRow(), 3);
    EXPECT_EQ(topRow(), 0);
    services.showRow(25, 15);
    EXPECT_EQ(list->currentRow(), 25);
    EXPECT_EQ(topRow(), 15);
    // A row the list no longer has (it changed during a turn of the event loop) is not shown.
    services.showRow(40, 30);
    EXPECT_EQ(list->currentRow(), 25);
    EXPECT_EQ(topRow(), 15);

    services.showStatus(QStringLiteral("2 of 3: a.jpg"));
    EXPECT_EQ(w->ProcInfo()->text(), QStringLiteral("2 of 3: a.jpg"));
    BatchJob job;
    job.setTo[SetMonth] = QStringLiteral("7");
    job.shift[ShiftSeconds] = QStringLiteral("10");
    services.writeDateFields(job);
    EXPECT_EQ(w->EditMonth()->text(), QStringLiteral("7"));
    EXPECT_EQ(w->EditSecond1()->text(), QStringLiteral("10"));

    delete static_cast<QWidget *>(w.data());  // as closing the application does
    ASSERT_FALSE(Window1::exists());
    services.showListTop();
    services.showRow(1, std::nullopt);
    services.showStatus(QStringLiteral("x"));
    services.writeDateFields(job);
    EXPECT_FALSE(Window1::exists());  // and none was made again
    testsupport::resetApplication();
}
