// The toolbar's commands, the page change, the document-name auto-fill and the closing.
#include "app/app.h"
#include "app/toolbar.h"
#include "mainwindow/window1.h"
#include "platform/instance_temp.h"
#include "platform/test_seams.h"
#include "preview/win_drawer.h"
#include "settings/preference_file.h"
#include "test_support.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// Each test starts from a freshly reset application and the window's single instance, and ends
// with another reset, so flags such as isProcessing or theFiles set by one test do not reach the
// next.
class WindowCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::resetApplication();
        // The preference file is removed before each test, so a later check that it exists shows
        // the step under test wrote it.
        QFile::remove(preferenceFilePath());
        w = Window1::instance();
    }
    void TearDown() override { testsupport::resetApplication(); }

    // Builds a throwaway action named after the toolbar item and hands it to the press handler
    // with the toolbar, as if that item were pressed; the handler goes by the object name, which
    // the tests show is matched ignoring case.
    void press(const char *itemName)
    {
        QAction item;
        item.setObjectName(QString::fromLatin1(itemName));
        w->Toolbar11_Pressed(w->Toolbar11(), &item);
    }
    // Counts only visible preview windows, so a preview that a command closed no longer counts.
    static int previews()
    {
        int n = 0;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<winDrawer *>(top) && top->isVisible())
                ++n;
        return n;
    }
    // Opens n previews of made-up paths; only their being open matters to the commands under test.
    static void openPreviews(int n)
    {
        for (int i = 0; i < n; ++i)
            (new winDrawer(QStringLiteral("/p/%1.jpg").arg(i)))->show();
    }

    Window1 *w = nullptr;
};

TEST_F(WindowCommands, ProcessSavesTheSettingsThenRunsTheBatchOverTheList)
{
    testsupport::TempDir tmp;
    // The name mixes non-ASCII letters, shell substitution syntax, backquotes and quotes; the
    // caption reaching this file shows the name is passed to the tool unchanged.
    const QString photo = tmp.file("Ærø $(id) `x` \"q\".jpg");
    ASSERT_TRUE(testsupport::makeJpeg(photo));
    app().pathToExiftool = QStandardPaths::findExecutable("exiftool");
    app().pathToTemp = tmp.path() + "/";
    app().theFiles = {photo};
    w->showFileList();
    w->EditCaption()->setText("Sunset over the bay");
    openPreviews(3);

    // Triggering the action, rather than calling press(), also goes through the toolbar's own
    // connection to the handler.
    w->Toolbar11()->tbProcess->trigger(); // as the user presses it
    EXPECT_EQ(previews(), 0);
    EXPECT_TRUE(QFileInfo::exists(preferenceFilePath()));
    EXPECT_EQ(testsupport::readTag(photo, "ImageDescription"), "Sunset over the bay");
    // The flag is clear by the time the trigger returns, so the batch ran to its end within the
    // call.
    EXPECT_FALSE(app().isProcessing);
}

TEST_F(WindowCommands, SettingsThatCannotBeWrittenStopProcessBeforeTheBatch)
{
    testsupport::TempDir tmp;
    const QString photo = tmp.file("photo one.jpg");
    ASSERT_TRUE(testsupport::makeJpeg(photo));
    app().pathToExiftool = QStandardPaths::findExecutable("exiftool");
    app().theFiles = {photo};
    w->showFileList();
    w->EditCaption()->setText("never written");
    // A configuration "folder" that is a file cannot take the preference file.
    QFile(tmp.file("not a folder")).open(QIODevice::WriteOnly);
    const testsupport::EnvironmentScope config("XDG_CONFIG_HOME", tmp.file("not a folder").toUtf8());
    // Scripted answers for the message boxes the failure raises, so the test does not wait on a
    // dialog.
    seams::scriptMessageAnswers({1, 1, 1});
    press("tbProcess");
    EXPECT_TRUE(testsupport::readTag(photo, "ImageDescription").isEmpty());
    // The list stays as it was, so the failure stopped the command before it touched the files.
    EXPECT_EQ(app().theFiles, QStringList{photo});
}

TEST_F(WindowCommands, ItemsAreMatchedIgnoringCaseAndOthersOnlyClosePreviews)
{
    openPreviews(2);
    // An item with no command of its own still closes the previews, and it writes no settings.
    press("ToolItem2");
    EXPECT_EQ(previews(), 0);
    EXPECT_FALSE(QFileInfo::exists(preferenceFilePath()));

    app().theFiles = {"/p/a.jpg", "/p/b.jpg"};
    w->showFileList();
    w->EditKeyword()->setPlainText("sea");
    openPreviews(1);
    press("TBSTARTOVER");
    EXPECT_EQ(previews(), 0);
    EXPECT_TRUE(app().theFiles.isEmpty());
    ASSERT_EQ(w->FileList()->count(), 1);
    EXPECT_EQ(w->FileList()->item(0)->text(), App::ltDragFiles());
    EXPECT_TRUE(w->EditKeyword()->toPlainText().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(preferenceFilePath())) << "Start over writes no settings";
    // Lower case still names the process command, and it saves the settings even though the list
    // is now empty.
    press("tbprocess");
    EXPECT_TRUE(QFileInfo::exists(preferenceFilePath()));
}

// While isProcessing is set, start over and process leave the list, the fields and the settings
// alone, yet the previews still close.
TEST_F(WindowCommands, NothingStartsOrResetsWhileABatchRuns)
{
    app().theFiles = {"/p/a.jpg"};
    w->showFileList();
    w->EditCaption()->setText("kept");
    app().isProcessing = true;
    openPreviews(1);
    press("tbStartOver");
    press("tbProcess");
    EXPECT_EQ(app().theFiles, QStringList{"/p/a.jpg"});
    EXPECT_EQ(w->EditCaption()->text(), "kept");
    EXPECT_FALSE(QFileInfo::exists(preferenceFilePath()));
    EXPECT_EQ(previews(), 0);
}

TEST_F(WindowCommands, PageChangesWriteTheSettingsAndARemovalModeKeepsTheFirstPage)
{
    QTabWidget *tabs = w->TabPanel1();
    tabs->setCurrentIndex(3);
    EXPECT_EQ(tabs->currentIndex(), 3);
    EXPECT_TRUE(QFileInfo::exists(preferenceFilePath()));

    tabs->setCurrentIndex(0);
    w->PopupMenuRemove()->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice, so
    // it is emitted here as the window would receive it.
    emit w->PopupMenuRemove()->activated(1);
    EXPECT_EQ(app().removeData, 1);
    // Removed so that the check below shows the refused page change still wrote the settings.
    QFile::remove(preferenceFilePath());
    tabs->setCurrentIndex(3);
    // With removeData at 1 the move to page 3 is undone and the first page stays current.
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_TRUE(QFileInfo::exists(preferenceFilePath()));
}

TEST_F(WindowCommands, AutoFillLocksTheDocumentNameUnlessItIsTheRenamePattern)
{
    w->EditDocname()->setEditText("Holiday");
    w->CheckBoxAutoFill()->setChecked(true);
    // Checking auto-fill clears a typed name and disables the field.
    EXPECT_TRUE(w->EditDocname()->currentText().isEmpty());
    EXPECT_FALSE(w->EditDocname()->isEnabled());
    w->CheckBoxAutoFill()->setChecked(false);
    EXPECT_TRUE(w->EditDocname()->isEnabled());
    EXPECT_TRUE(w->EditDocname()->currentText().isEmpty()) << "a cleared name is not restored";

    w->CheckBoxRename()->setChecked(true); // checks auto-fill and gives the default pattern
    EXPECT_TRUE(w->CheckBoxAutoFill()->isChecked());
    EXPECT_EQ(w->EditDocname()->currentText(), "%d-%t-%x.%n");
    EXPECT_TRUE(w->EditDocname()->isEnabled());
    // With rename on, switching auto-fill off and on keeps the pattern and leaves the field
    // enabled, unlike the plain case above.
    w->CheckBoxAutoFill()->setChecked(false);
    w->CheckBoxAutoFill()->setChecked(true);
    EXPECT_EQ(w->EditDocname()->currentText(), "%d-%t-%x.%n");
    EXPECT_TRUE(w->EditDocname()->isEnabled());
}

TEST_F(WindowCommands, ClosingRemovesLeftoverThumbnailsOnlyAndWaitsForABatch)
{
    testsupport::TempDir tmp;
    app().pathToTemp = tmp.path() + "/";
    // Only files whose names begin with trv- at the top of the temporary folder are meant to go:
    // atrv-2.jpg merely contains the prefix and keep.jpg lacks it.
    for (const char *name : {"trv-1.jpg", "trv-$(x).tiff", "keep.jpg", "atrv-2.jpg"})
        QFile(tmp.file(QString::fromUtf8(name))).open(QIODevice::WriteOnly);
    QDir(tmp.path()).mkdir("sub");
    QFile(tmp.file("sub/trv-3.jpg")).open(QIODevice::WriteOnly);
    // The folder of an instance that ended early, and this instance's own, empty by now.
    QDir(tmp.path()).mkdir("trv-work-left");
    QFile(tmp.file("trv-work-left/trv-trial-1.jpg")).open(QIODevice::WriteOnly);
    // The assertion pins this instance's folder under the trv-work- prefix, so the folder check at
    // the end covers it as well as the leftover one.
    const QString own = instanceTempFolder(&app().pathToTemp);
    ASSERT_TRUE(own.startsWith(tmp.path() + "/trv-work-")) << own.toStdString();
    openPreviews(2);

    app().isProcessing = true;
    // A close refused during a batch removes nothing.
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(QFileInfo::exists(tmp.file("trv-1.jpg")));
    app().isProcessing = false;

    EXPECT_TRUE(w->close());
    EXPECT_EQ(previews(), 0);
    QStringList left = QDir(tmp.path()).entryList(QDir::Files);
    left.sort();
    EXPECT_EQ(left, (QStringList{"atrv-2.jpg", "keep.jpg"}));
    EXPECT_TRUE(QFileInfo::exists(tmp.file("sub/trv-3.jpg")));
    // Only sub is left: both trv-work- folders are gone, the leftover one together with the file
    // inside it, while the file in sub is kept.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"sub"});
}

TEST_F(WindowCommands, ClosingBeforeTheTemporaryFolderIsKnownRemovesNothing)
{
    const QString stray = QDir::currentPath() + "/trv-stray-test.jpg";
    QFile(stray).open(QIODevice::WriteOnly);
    // With the temporary path empty, closing does not treat the current directory as the temporary
    // folder, so the stray trv- file there survives.
    app().pathToTemp.clear();
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(QFileInfo::exists(stray));
    // Removed by hand, since the close left it.
    QFile::remove(stray);
}

} // namespace
