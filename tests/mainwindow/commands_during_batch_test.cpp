// The main window's commands fired in a turn of a running batch: none opens a window that
// waits in a loop of its own (which would hold the batch until it closed), none opens a
// preview, and none changes the form or the file list under the batch.
#include "../batch/batch_fixture.h"

#include "app/handed_paths.h"
#include "app/message_after_batch.h"
#include "app/popup_rows.h"
#include "mainwindow/file_list_rules.h"
#include "mainwindow/window1.h"
#include "platform/test_seams.h"
#include "presets/preset_records.h"
#include "settings/preference_format.h"
#include "preview/win_drawer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QDropEvent>
#include <QUrl>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Everything the commands below could change.
QStringList formAndList(const Window1 *w)
{
    // The first row's operator cell may not exist yet, so it is null-checked; its text is part of
    // the snapshot so that clicking that cell during the batch is seen to change nothing.
    const QTableWidgetItem *op = w->EditOwnTags()->item(0, 1);
    // The snapshot joins the file list and the two preset lists with '|', adds the fields a
    // command could touch, and appends the current rows of three popups; the test compares one
    // taken just before a command with one taken just after.
    return QStringList{app().theFiles.join(u'|'),
                       w->EditArtist()->currentText(),
                       w->EditCopyright()->currentText(),
                       w->EditKeyword()->toPlainText(),
                       w->GeoLatitude()->text(),
                       w->GeoLongitude()->text(),
                       w->GeoElevation()->text(),
                       w->CheckBoxAddress()->isChecked() ? "address" : "no address",
                       op ? op->text() : QString(),
                       app().setArtist.join(u'|'),
                       app().setCoords.join(u'|')}
        << QString::number(w->PopupMenuArtist()->currentIndex())
        << QString::number(w->PopupMenuGeotag()->currentIndex())
        << QString::number(w->PopupMenuAdrBook()->currentIndex());
}

// Only visible winDrawer top-level windows count, so a preview that a command opened and hid again
// is not counted; the test expects none after each batch.
int openPreviews()
{
    int n = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (qobject_cast<winDrawer *>(top) && top->isVisible())
            ++n;
    return n;
}

// Closes any window that waits in a loop of its own, naming it, so that a command that
// opens one fails the test rather than holding it.
class HeldWindows {
public:
    HeldWindows()
    {
        // Each tick closes at most one window; a popup is looked at before a modal widget.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *held = QApplication::activePopupWidget();
            if (!held)
                held = QApplication::activeModalWidget();
            if (!held)
                return;
            // The class name is recorded before closing, so a failing test says which window a
            // command opened.
            names << QString::fromLatin1(held->metaObject()->className());
            // A dialog is rejected, which ends its exec() loop; any other widget is closed.
            if (auto *dialog = qobject_cast<QDialog *>(held))
                dialog->reject();
            else
                held->close();
        });
        // The timer fires in whatever event loop is turning, including one that an opened window
        // runs, so a held window is closed from inside its own loop and the batch goes on.
        m_timer.start(20);
    }
    QStringList names;

private:
    QTimer m_timer;
};

class CommandsDuringBatch : public ProcessBatchTest {
protected:
    // A fresh application, window and list for each batch (the batch empties the list).
    void prepare()
    {
        // Notes and problems from the previous command's batch are cleared so that each command is
        // judged by its own.
        recorder = {}; // each command answers for its own batch
        ProcessBatchTest::SetUp();
        w = Window1::instance();
        w->show(); // laid out, so that clicks land on what they aim at
        QStringList names;
        // The loop is inclusive, so previewsWithoutAsking + 1 files are listed; with 5 that is
        // p0.jpg to p5.jpg, one more than opens without asking when all are selected.
        for (int i = 0; i <= previewsWithoutAsking; ++i)
            names << QStringLiteral("p%1.jpg").arg(i);
        jpegs(names);
        w->showFileList();
        w->EditCaption()->setText(QStringLiteral("snapshot"));

        // One artist preset and a coordinates list that starts with the defaults and ends with a
        // "Home" record; both popups are rebuilt so the preset commands have rows to land on.
        app().setArtist = {makePresetRecord({QStringLiteral("Ann"), QStringLiteral("Ann A"), QStringLiteral("(c) Ann")})};
        w->buildPopSetArtist(QString());
        app().setCoords = {defaultLatitude(), defaultLongitude()};
        app().setCoords << makePresetRecord({QStringLiteral("Home"), QStringLiteral("1.5"), QStringLiteral("2.5"),
                                             QString(), QStringLiteral("3")});
        w->buildPopSetGeotags(QString());
        // Typed, not loaded: a save row would offer these to a new preset.
        w->EditArtist()->setEditText(QStringLiteral("typed"));
        w->GeoLatitude()->setText(QStringLiteral("10"));
        w->GeoLongitude()->setText(QStringLiteral("20"));

        // The contacts popup is given a prompt row, a separator and one address, then set to row 0
        // and enabled, so a Down key has a row to move to.
        QComboBox *contacts = w->PopupMenuAdrBook();
        popup::clearRows(contacts);
        popup::addRow(contacts, App::ltSelContact());
        popup::addSeparator(contacts);
        popup::addRow(contacts, QStringLiteral("1 High Street, Town"));
        contacts->setEnabled(true);
        popup::select(contacts, 0);
    }
    void SetUp() override { prepare(); }
    void TearDown() override
    {
        ProcessBatchTest::TearDown();
        testsupport::resetApplication();
    }

    Window1 *w = nullptr;
};

struct Command {
    const char *name;
    std::function<void(Window1 *)> fire;
    // Runs after prepare() and before the batch starts; "preset save row" uses it to put the
    // artist popup on row 0 first.
    std::function<void(Window1 *)> arrange = {}; // before the batch
};

const Command kCommands[] = {
    {"preview key", [](Window1 *w) {
         w->FileList()->setCurrentRow(0);
         QTest::keyClick(w->FileList(), Qt::Key_Space);
     }},
    {"preview key over more files than open without asking", [](Window1 *w) {
         w->FileList()->selectAll();
         QTest::keyClick(w->FileList(), Qt::Key_Space);
     }},
    {"double-click in the list", [](Window1 *w) {
         QListWidget *list = w->FileList();
         const QPoint at = list->visualItemRect(list->item(0)).center();
         // A single click comes before the double click at the centre of the first row, as a real
         // double click would deliver it.
         QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
         QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
     }},
    {"geotag button", [](Window1 *w) { QTest::mouseClick(w->btnGeotag(), Qt::LeftButton); }},
    {"preset row chosen by key", [](Window1 *w) { QTest::keyClick(w->PopupMenuGeotag(), Qt::Key_Down); }},
    {"preset save row", [](Window1 *w) { QTest::keyClick(w->PopupMenuArtist(), Qt::Key_Down); },
     [](Window1 *w) { popup::select(w->PopupMenuArtist(), 0); }},
    {"preset menu clicked open", [](Window1 *w) { QTest::mouseClick(w->PopupMenuCamera(), Qt::LeftButton); }},
    {"contact chosen", [](Window1 *w) { QTest::keyClick(w->PopupMenuAdrBook(), Qt::Key_Down); }},
    {"free-tag operator cell", [](Window1 *w) {
         QTableWidget *grid = w->EditOwnTags();
         QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                           grid->visualRect(grid->model()->index(0, 1)).center());
     }},
};

} // namespace

TEST_F(CommandsDuringBatch, NoCommandHoldsTheBatchOrChangesTheFormUnderIt)
{
    // The free-tag operator command needs row 0 of the grid to exist.
    ASSERT_GT(w->EditOwnTags()->rowCount(), 0);
    for (const Command &command : kCommands) {
        SCOPED_TRACE(command.name);
        prepare();
        if (command.arrange)
            command.arrange(w);

        HeldWindows held;
        bool ranInTheBatch = false;
        QStringList before, after;
        // A zero-delay single shot runs in the first turn of the batch's event loop; ranInTheBatch
        // proves the command fired while the batch was processing, not before or after it.
        QTimer::singleShot(0, [&] {
            ranInTheBatch = app().isProcessing;
            before = formAndList(w);
            command.fire(w);
            after = formAndList(w);
        });
        app().processBatch();

        ASSERT_TRUE(ranInTheBatch);
        EXPECT_EQ(before, after);
        EXPECT_EQ(held.names, QStringList());
        EXPECT_EQ(openPreviews(), 0);
        EXPECT_EQ(recorder.problems, QStringList());
        // The batch empties the list when it ends, so a list that is not empty means a command
        // stopped it early.
        EXPECT_TRUE(app().theFiles.isEmpty()) << "the batch did not reach its end";
        // The caption set in prepare() reaching p0.jpg shows that the batch wrote the file,
        // despite the command fired in it.
        EXPECT_EQ(tag(dir.file(QStringLiteral("p0.jpg")), QStringLiteral("ImageDescription")), QStringLiteral("snapshot"));
    }
}

TEST_F(CommandsDuringBatch, AnErrorRaisedInATurnIsToldAfterTheBatch)
{
    // One answer is scripted for the single message expected after the batch.
    seams::scriptMessageAnswers({1});
    QStringList shownInTheBatch;
    QTimer::singleShot(0, [&] {
        // The same text is posted twice within the turn; the test expects nothing shown during the
        // batch and a single message after it.
        showMessageAfterBatch(QStringLiteral("it failed"));
        showMessageAfterBatch(QStringLiteral("it failed"));
        shownInTheBatch = seams::messagesShown();
    });
    app().processBatch();
    EXPECT_EQ(shownInTheBatch, QStringList());
    EXPECT_TRUE(QTest::qWaitFor([] { return !seams::messagesShown().isEmpty(); }, 60000));
    EXPECT_EQ(seams::messagesShown(), QStringList{QStringLiteral("it failed")});
}

namespace {

// What a drag over the window hears: whether the window takes it, and whether a drop was taken.
struct DragAnswer {
    bool entered = false;
    bool dropped = false;
};

DragAnswer dragOnto(Window1 *w, const QString &path)
{
    // The drag data carries one local file URL, as a file manager's drag would.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at = w->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
    // The drop is sent even when the enter was refused, so the test also checks that the window
    // refuses the drop itself.
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &drop);
    return {enter.isAccepted(), drop.isAccepted()};
}

} // namespace

TEST_F(CommandsDuringBatch, FilesHandedInDuringTheBatchAreRefusedAndNamedAfterIt)
{
    const QString later = dir.file(QStringLiteral("later.jpg"));
    ASSERT_TRUE(testsupport::makeJpeg(later));
    // Two answers are scripted, enough for the message after the batch and any other message the
    // refusal brings.
    seams::scriptMessageAnswers({1, 1});
    DragAnswer duringBatch;
    QList<LeftOutPath> refused;
    QStringList shownInTheBatch;
    QTimer::singleShot(0, [&] {
        duringBatch = dragOnto(w, later);
        // Paths handed in by another route while the batch runs come back refused, each with the
        // reason BatchRuns.
        refused = takeHandedPaths({later});
        shownInTheBatch = seams::messagesShown();
    });
    app().processBatch();
    // The drag is told no, so its source keeps what it would have moved.
    EXPECT_FALSE(duringBatch.entered);
    EXPECT_FALSE(duringBatch.dropped);
    EXPECT_EQ(refused, (QList<LeftOutPath>{{later, LeftOutReason::BatchRuns}}));
    EXPECT_EQ(shownInTheBatch, QStringList());
    // The expected message is the "not added later" text with a count of 1 and one "path: reason"
    // line.
    const QString named = App::ltMsgNotAddedLater().arg(1).arg(later + QStringLiteral(": ") + App::ltMsgNotAddedBatch());
    EXPECT_TRUE(QTest::qWaitFor([] { return !seams::messagesShown().isEmpty(); }, 60000));
    EXPECT_EQ(seams::messagesShown(), QStringList{named});
    // The refused file was not slipped into the list that the batch emptied.
    EXPECT_TRUE(app().theFiles.isEmpty());

    // After the batch the same drag is taken.
    const DragAnswer afterBatch = dragOnto(w, later);
    // Once the batch has ended the same drag is taken, and the list then holds only that file.
    EXPECT_TRUE(afterBatch.entered);
    EXPECT_TRUE(afterBatch.dropped);
    EXPECT_EQ(app().theFiles, QStringList{later});
}
