// The reset of the file list and of the job form.
#include "mainwindow/window1.h"
#include "preview/win_drawer.h"
#include "settings_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

namespace {

// Each test starts from the preferences read with "R", so the defaults the reset falls back on are
// loaded, and w is the single main window.
class InitFieldsTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        app().Preferences(QStringLiteral("R"));
        w = Window1::instance();
    }

    // Every control the reset sets, filled with something else; and the ones it must leave.
    void fillForm()
    {
        for (QComboBox *box : textBoxes())
            box->setEditText(QStringLiteral("typed"));
        for (QLineEdit *field : textFields())
            field->setText(QStringLiteral("12"));
        w->EditComment()->setPlainText(QStringLiteral("comment"));
        w->EditKeyword()->setPlainText(QStringLiteral("sea, sun"));
        for (QCheckBox *box : falseBoxes())
            box->setChecked(true);
        for (QCheckBox *box : trueBoxes())
            box->setChecked(false);
        w->RadioAppend()->setChecked(true);
        w->ProcInfo()->setText(QStringLiteral("Number of files read : 3."));
        // Each call adds one more "preset" item and selects it, so in the looped tests these menus
        // grow by one item per round; the reset must still leave no item selected.
        for (QComboBox *menu : presetMenus()) {
            menu->addItem(QStringLiteral("preset"));
            menu->setCurrentIndex(menu->count() - 1);
        }
        w->EditCaption()->setText(QStringLiteral("caption"));
        w->EditArtist()->setEditText(QStringLiteral("Ann"));
        w->EditCopyright()->setEditText(QStringLiteral("(c) Ann"));
        // Relies on the grid already having a cell at row 0, column 0.
        w->EditOwnTags()->item(0, 0)->setText(QStringLiteral("Artist"));
        w->TabPanel1()->setCurrentIndex(3);
        // A value the reset must leave as it is, checked after each mode.
        w->popSelectedArtist = 2;
    }

    // Two paths, one with a blank and one with a non-ASCII letter. Each gets a shown preview
    // window with no parent, which the reset is expected to close.
    void addFiles()
    {
        app().theFiles = {QStringLiteral("/p/with blank.jpg"), QStringLiteral("/p/Bücher.jpg")};
        w->showFileList();
        for (const QString &path : app().theFiles)
            (new winDrawer(path))->show();
    }

    void expectFileListEmpty()
    {
        EXPECT_TRUE(app().theFiles.isEmpty());
        // The empty list is one placeholder row with the drag-files text, and its single column
        // takes the full width.
        ASSERT_EQ(w->FileList()->count(), 1);
        EXPECT_EQ(w->FileList()->item(0)->text(), App::ltDragFiles());
        EXPECT_EQ(w->FileList()->property("ColumnWidths").toString(), "100%");
        // Flushes deferred deletions, so that a window queued for deletion is gone before the
        // top-level windows are scanned. No preview window may be left visible.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QWidget *top : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<winDrawer *>(top) && top->isVisible());
    }

    QList<QComboBox *> textBoxes() const
    {
        return {w->EditDocname(), w->EditFilenamePattern(), w->EditEXIFdate(), w->CameraMake(),
                w->CameraModel(), w->EditExtraInfo(), w->LensMake(), w->LensModel(),
                w->LensFocalMin(), w->LensFocalMax(), w->LensApertureFMin(), w->LensApertureFMax()};
    }
    QList<QLineEdit *> textFields() const
    {
        return {w->EditYear(), w->EditMonth(), w->EditDay(), w->EditHour(), w->EditMinute(),
                w->EditSecond(), w->EditSubSecond(), w->EditDay1(), w->EditHour1(),
                w->EditMinute1(), w->EditSecond1(), w->EditSubSecond1(), w->GeoLatitude(),
                w->GeoLongitude(), w->GeoElevation()};
    }
    QList<QCheckBox *> falseBoxes() const
    {
        return {w->CheckBoxAutoFill1(), w->CheckBoxRename(), w->CheckBoxAutoFill(),
                w->CheckBoxCreateDateFile(), w->CheckBoxModifyDateFile(), w->CheckBoxRemove(),
                w->CheckBoxAddress()};
    }
    QList<QCheckBox *> trueBoxes() const
    {
        return {w->CheckBoxOverwrite(), w->CheckBoxCreateDate(), w->CheckBoxPreserve()};
    }
    QList<QComboBox *> presetMenus() const
    {
        return {w->PopupMenuArtist(), w->PopupMenuKeywords(), w->PopupMenuGeotag(), w->PopupMenuCamera()};
    }

    Window1 *w = nullptr;
};

} // namespace

TEST_F(InitFieldsTest, StartOverResetsTheJobAndKeepsCaptionArtistModesAndGrid)
{
    for (const char *mode : {"A", "a"}) {
        SCOPED_TRACE(mode);
        fillForm();
        w->PopupMenuDates()->setCurrentIndex(2);
        // Read after the date menu's change, so the comparison covers whatever that change set.
        const qint64 useDate = app().useDate;
        const int datesRow = w->PopupMenuDates()->currentIndex();
        addFiles();

        app().initFields(QString::fromLatin1(mode));
        expectFileListEmpty();
        for (QComboBox *box : textBoxes())
            EXPECT_EQ(box->currentText(), "") << box->objectName().toStdString();
        for (QLineEdit *field : textFields())
            EXPECT_EQ(field->text(), "") << field->objectName().toStdString();
        EXPECT_EQ(w->EditComment()->toPlainText(), "");
        EXPECT_EQ(w->EditKeyword()->toPlainText(), "");
        for (QCheckBox *box : falseBoxes())
            EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
        for (QCheckBox *box : trueBoxes())
            EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
        // The reset moves the choice from append back to replace.
        EXPECT_TRUE(w->RadioReplace()->isChecked());
        EXPECT_FALSE(w->RadioAppend()->isChecked());
        EXPECT_EQ(w->ProcInfo()->text(), "");
        for (QComboBox *menu : presetMenus())
            EXPECT_EQ(menu->currentIndex(), -1) << menu->objectName().toStdString();

        EXPECT_EQ(w->EditCaption()->text(), "caption");
        EXPECT_EQ(w->EditArtist()->currentText(), "Ann");
        EXPECT_EQ(w->EditCopyright()->currentText(), "(c) Ann");
        EXPECT_EQ(w->EditOwnTags()->item(0, 0)->text(), "Artist");
        EXPECT_EQ(w->TabPanel1()->currentIndex(), 3);
        EXPECT_EQ(w->PopupMenuDates()->currentIndex(), datesRow);
        EXPECT_EQ(app().useDate, useDate);
        EXPECT_EQ(w->popSelectedArtist, 2);
    }
}

TEST_F(InitFieldsTest, OtherModesResetOnlyTheFileList)
{
    // "N", "n", an empty mode and an unknown letter each clear only the file list and its preview
    // windows. Every form control, and the status text that "A" would clear, keeps what was typed.
    for (const char *mode : {"N", "n", "", "x"}) {
        SCOPED_TRACE(mode);
        fillForm();
        addFiles();
        // Set after fillForm to a different count, so the text that survives is clearly the one
        // written last.
        w->ProcInfo()->setText(QStringLiteral("Number of files read : 2."));

        app().initFields(QString::fromLatin1(mode));
        expectFileListEmpty();
        EXPECT_EQ(w->ProcInfo()->text(), "Number of files read : 2.");
        EXPECT_EQ(w->EditDocname()->currentText(), "typed");
        EXPECT_EQ(w->EditYear()->text(), "12");
        EXPECT_TRUE(w->CheckBoxRename()->isChecked());
        EXPECT_TRUE(w->RadioAppend()->isChecked());
        EXPECT_EQ(w->PopupMenuCamera()->currentText(), "preset");
    }
    // An empty list ends with one placeholder row, never two.
    app().initFields(QStringLiteral("A"));
    app().initFields(QStringLiteral("N"));
    // The second reset runs on a list that is already empty and must still leave exactly one
    // placeholder row.
    expectFileListEmpty();
}
