// The process button's batch: the job is read from the main window's form.
#include "batch_fixture.h"

#include "app/message_dialog.h"
#include "batch/batch_services.h"
#include "platform/test_seams.h"
#include "mainwindow/window1.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

TEST_F(ProcessBatchTest, ReadsTheFormWritesNormalisedFieldsAndReports)
{
    Window1 *w = Window1::instance();
    QStringList names;
    for (int i = 0; i < 3; ++i)
        names << QStringLiteral("f %1 $(x).jpg").arg(i, 2, 10, QLatin1Char('0'));
    const QStringList files = jpegs(names);
    w->showFileList();

    w->EditCaption()->setText(QStringLiteral("  Caption \"q\"  "));
    w->EditArtist()->setEditText(QStringLiteral("Artist"));
    w->EditKeyword()->setPlainText(QString());
    w->CheckBoxOverwrite()->setChecked(true);
    w->CheckBoxCreateDate()->setChecked(true);
    w->EditYear()->setText(QStringLiteral("2021"));
    w->EditMonth()->setText(QStringLiteral("07"));
    w->EditDay()->setText(QStringLiteral(" 4 "));
    w->EditHour()->setText(QStringLiteral("5.9"));
    w->EditSecond1()->setText(QStringLiteral("+10"));
    w->GeoLatitude()->setText(QStringLiteral("-10.5"));
    w->LensFocalMin()->setEditText(QStringLiteral("35"));
    w->LensApertureFMin()->setEditText(QStringLiteral("2"));
    QTableWidget *grid = w->EditOwnTags();
    grid->setRowCount(qMax(grid->rowCount(), 1));
    grid->setColumnCount(qMax(grid->columnCount(), 3));
    grid->setItem(0, 0, new QTableWidgetItem(QStringLiteral("Rating")));
    grid->setItem(0, 1, new QTableWidgetItem(QStringLiteral("=")));
    grid->setItem(0, 2, new QTableWidgetItem(QStringLiteral("4")));
    app().useDate = 0;
    ASSERT_EQ(app().isStatic, 0);  // the form's own rule: a date is set

    app().processBatch();

    ASSERT_TRUE(recorder.problems.isEmpty()) << recorder.problems.join("|").toStdString();
    EXPECT_FALSE(app().isProcessing);
    EXPECT_EQ(w->EditMonth()->text(), QStringLiteral("7"));
    EXPECT_EQ(w->EditDay()->text(), QStringLiteral("4"));
    EXPECT_EQ(w->EditHour()->text(), QStringLiteral("5"));
    EXPECT_EQ(w->EditMinute()->text(), QStringLiteral("0"));
    EXPECT_EQ(w->EditSecond1()->text(), QStringLiteral("10"));
    EXPECT_EQ(w->EditSubSecond1()->text(), QStringLiteral("0"));
    EXPECT_EQ(w->ProcInfo()->text(), QStringLiteral("Processing finished. 3 file(s) processed."));
    EXPECT_EQ(recorder.progressShown, 1);

    const auto first = tags(files.first(), {"ImageDescription", "Artist", "DateTimeOriginal", "GPSLatitudeRef",
                                            "LensInfo", "Rating"});
    EXPECT_EQ(first["ImageDescription"], QStringLiteral("Caption \"q\""));
    EXPECT_EQ(first["Artist"], QStringLiteral("Artist"));
    EXPECT_EQ(first["DateTimeOriginal"], QStringLiteral("2021:07:04 05:00:00"));
    EXPECT_EQ(first["GPSLatitudeRef"], QStringLiteral("South"));
    EXPECT_EQ(first["LensInfo"], QStringLiteral("35mm f/2"));
    EXPECT_EQ(first["Rating"], QStringLiteral("4"));
    EXPECT_EQ(tag(files.last(), "DateTimeOriginal"), QStringLiteral("2021:07:04 05:00:20"));
    EXPECT_EQ(recorder.notes.at(2), (QStringList{"EXIF Data processed", "3 of 3: " + names.last()}));
}

TEST_F(ProcessBatchTest, ProblemsStopTheBatchAndClearTheFlag)
{
    Window1 *w = Window1::instance();
    const QStringList files = jpegs({"p.jpg"});
    w->EditYear()->setText(QStringLiteral("99"));
    w->EditCaption()->setText(QStringLiteral("never"));
    app().useDate = 0;
    app().processBatch();
    ASSERT_EQ(recorder.problems.size(), 1);
    EXPECT_TRUE(recorder.problems.first().startsWith(QStringLiteral("Incorrect year : 99\r")));
    EXPECT_FALSE(app().isProcessing);
    EXPECT_EQ(app().theFiles, files);
    EXPECT_EQ(tag(files.first(), "ImageDescription"), QString());
}

TEST_F(ProcessBatchTest, TheApplicationsOwnNoticeNotificationsAndListReset)
{
    setBatchServicesForTesting({});  // the real message dialog, notifications and list reset
    Window1 *w = Window1::instance();
    const QStringList files = jpegs({"one.jpg", "two.jpg"});
    app().theFiles << dir.file("missing.jpg") << dir.path();  // skipped: gone, and a folder
    w->showFileList();
    w->EditCaption()->setText(QStringLiteral("c"));
    app().useDate = 1;  // no date checks; the creation date where the file system has one
    seams::notificationsPosted().clear();
    bool noticeWithoutButton = false;
    QObject::connect(w->FileList(), &QListWidget::currentRowChanged, w, [&] {
        if (Message *m = Message::current())
            noticeWithoutButton = m->isNotice() && !m->PushButton1()->isVisible();
    });

    app().processBatch();

    EXPECT_TRUE(noticeWithoutButton);
    EXPECT_EQ(Message::current(), nullptr);
    EXPECT_FALSE(app().isProcessing);
    EXPECT_TRUE(app().theFiles.isEmpty());
    EXPECT_EQ(w->FileList()->count(), 1);  // the placeholder row
    const QList<QStringList> &posted = seams::notificationsPosted();
    ASSERT_EQ(posted.size(), 3);
    // (the list shows its entries sorted, and the batch follows the list)
    EXPECT_EQ(posted.at(0).at(0), QStringLiteral("EXIF Data processed"));
    EXPECT_TRUE(posted.at(0).at(1).endsWith(QStringLiteral(" of 4: one.jpg"))) << posted.at(0).at(1);
    EXPECT_EQ(posted.at(2), (QStringList{"Processing finished", "4 file(s) processed."}));
    EXPECT_EQ(tag(files.at(1), "ImageDescription"), QStringLiteral("c"));
}

TEST_F(ProcessBatchTest, TheProblemMessageShowsOneProblemPerLine)
{
    setBatchServicesForTesting({});
    Window1 *w = Window1::instance();
    jpegs({"p.jpg"});
    w->EditYear()->setText(QStringLiteral("99"));
    w->EditMonth()->setText(QStringLiteral("13"));
    app().useDate = 0;
    seams::scriptMessageAnswers({1});
    app().processBatch();
    ASSERT_EQ(seams::messagesShown().size(), 1);
    EXPECT_EQ(seams::messagesShown().first().split('\n').size(), 3) << seams::messagesShown().first();
    EXPECT_TRUE(seams::messagesShown().first().startsWith("Incorrect year : 99\nIncorrect month : 13 (01...12)\n"));
}
