// Settings and windows while a batch runs: the batch works with the settings it started
// with, and no window opened in one of its turns holds it up.
#include "batch_fixture.h"

#include "about/win_splash.h"
#include "app/menu_bar.h"
#include "mainwindow/window1.h"
#include "platform/test_seams.h"
#include "settings/win_prefs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

winSplash *openAboutWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *about = qobject_cast<winSplash *>(w); about && about->isVisible())
            return about;
    return nullptr;
}

} // namespace

TEST_F(ProcessBatchTest, PreferencesSavedInATurnOfTheBatchLeaveItsSettingsAndNoWindowHoldsItUp)
{
    const QString exiftool = app().pathToExiftool;
    const QString otherExiftool = dir.file(QStringLiteral("other tools/exiftool"));
    Window1 *w = Window1::instance(); // its opening empties the list
    const QStringList files = jpegs({"a $(x).jpg", "b 'q'.jpg"});
    // Two dates: the search order at the start takes DateTimeOriginal first.
    testsupport::exiftool({"-q", "-overwrite_original", "-DateTimeOriginal=2001:02:03 04:05:06",
                           "-CreateDate=2009:08:07 06:05:04", "--", files.at(0), files.at(1)});
    w->showFileList();
    w->EditCaption()->setText(QStringLiteral("snapshot"));
    w->CheckBoxOverwrite()->setChecked(true);
    w->CheckBoxRename()->setChecked(true);
    w->EditDocname()->setEditText(QStringLiteral("%d %n"));
    app().useDate = 0;

    App::bindMenuHandlers();
    // Every path found is taken as it is, so the saved ExifTool path is the other one.
    winPrefs::setToolDiscoveryForTesting([](int, const QString &path) { return path; });
    bool ranInTheBatch = false;
    bool preferencesRefused = false;
    QPointer<winSplash> about;
    QTimer::singleShot(0, [&] {
        ranInTheBatch = app().isProcessing;
        MenuBar1::item(QStringLiteral("Preferences"))->trigger();
        preferencesRefused = !winPrefs::exists();

        // A Save in a preferences window made here (the command cannot open one now).
        winPrefs *prefs = winPrefs::instance();
        prefs->show();
        testsupport::chooseRow(prefs->prefDate1(), 1); // CreateDate
        testsupport::chooseRow(prefs->prefDate2(), 0); // DateTimeOriginal
        seams::scriptOpenFiles({otherExiftool});
        QTest::mouseClick(prefs->selectExif(), Qt::LeftButton);
        QTest::mouseClick(prefs->PushButton1(), Qt::LeftButton);

        // About opens, and the command returns while it is open.
        MenuBar1::item(QStringLiteral("About"))->trigger();
        about = openAboutWindow();
    });

    app().processBatch();
    winPrefs::setToolDiscoveryForTesting({});

    ASSERT_TRUE(ranInTheBatch);
    EXPECT_TRUE(preferencesRefused);
    ASSERT_TRUE(about) << "the about window did not open, or held the batch until it closed";
    EXPECT_TRUE(about->isVisible());
    about->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(about);

    // The Save took effect for the application...
    EXPECT_FALSE(winPrefs::exists());
    EXPECT_EQ(app().setDates.value(0), QStringLiteral("1-CreateDate"));
    EXPECT_EQ(app().pathToExiftool, otherExiftool);
    // ...but the batch renamed by the order it started with, and its log names the ExifTool
    // that ran.
    ASSERT_TRUE(recorder.problems.isEmpty()) << recorder.problems.join("|").toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList({"*.jpg"}, QDir::Files, QDir::Name),
              (QStringList{"20010203 a $(x).jpg", "20010203 b 'q'.jpg"}));
    QFile log(batchLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_EQ(text.count("\nshellCmd : " + exiftool + " "), 2);
    EXPECT_FALSE(text.contains(otherExiftool));
}
