// The preferences window, driven headless.
#include "settings/win_prefs.h"

#include "app/product_page.h"
#include "mainwindow/window1.h"
#include "platform/test_seams.h"
#include "platform/url_opener.h"
#include "settings/preference_format.h"
#include "settings_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace {

// Every test here starts from a reset application with its own configuration folder, a known list
// of writable tags and the first-start settings. The tool-discovery hook is cleared afterwards so
// that one test's replacement cannot carry into the next.
class PrefsWindowTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // The window's tag list shows exactly these six names, so the filter and double-click
        // tests rely on them.
        app().exifTags = {"artist", "createdate", "datetimeoriginal", "make", "model", "xpcomment"};
        // Read from the fresh, empty folder, "R" gives the first-start values that later tests
        // compare against, such as latitude 52.139614.
        app().Preferences(QStringLiteral("R")); // the first-start settings
    }
    void TearDown() override
    {
        // An empty function puts the normal tool discovery back.
        winPrefs::setToolDiscoveryForTesting({});
        SettingsTest::TearDown();
    }

    static QStringList rows(const QComboBox *popup)
    {
        QStringList r;
        for (int i = 0; i < popup->count(); ++i)
            r << popup->itemText(i);
        return r;
    }
    // Runs the pending deferred deletions, so a window closed by Save or Cancel is really gone
    // before the next instance() call or the next test.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // The tags the tag list shows now, top to bottom.
    static QStringList shownTags(winPrefs *w)
    {
        // Reads column 0 in the order of the model the view holds, so after filtering only the
        // rows that are shown are listed.
        const QAbstractItemModel *model = w->prefExiftoolTags()->model();
        QStringList tags;
        for (int row = 0; row < model->rowCount(); ++row)
            tags << model->index(row, 0).data().toString();
        return tags;
    }
};

} // namespace

// The first number popup (prefSeq1) has 8 rows and no empty row, while the others have 9, with the
// empty row at 8. None of the three buttons is default or auto-default, so Return in a field of
// this dialog does not press any of them.
TEST_F(PrefsWindowTest, BuildsItsControlsWithTheirRows)
{
    winPrefs *w = winPrefs::instance();
    EXPECT_EQ(w->windowTitle(), "Untitled");
    EXPECT_EQ(w->TabPanel1()->parentWidget()->size(), QSize(700, 444)); // below the menu bar
    EXPECT_EQ(w->TabPanel1()->count(), 3);
    EXPECT_EQ(w->TabPanel1()->currentIndex(), 0);
    EXPECT_EQ(w->TabPanel1()->tabText(0), App::ltTab0Pref());
    EXPECT_EQ(w->prefSeq1()->count(), 8);
    EXPECT_EQ(rows(w->prefDigits()), QStringList({"3", "4", "5", "6"}));
    for (QComboBox *p : w->numberPopups().mid(1)) {
        ASSERT_EQ(p->count(), 9) << p->objectName().toStdString();
        EXPECT_EQ(p->itemText(8), "");
    }
    for (QComboBox *p : w->datePopups()) {
        EXPECT_EQ(p->itemText(0), "DateTimeOriginal");
        EXPECT_EQ(p->itemText(9), "CreationDate");
    }
    for (QPushButton *b : {w->PushButton1(), w->PushButton2(), w->selectExif()})
        EXPECT_FALSE(b->autoDefault() || b->isDefault());
    // One window at a time: a second request gives the same one, not refilled.
    w->prefGeoLatitude()->setText(QStringLiteral("edited"));
    EXPECT_EQ(winPrefs::instance(), w);
    EXPECT_EQ(w->prefGeoLatitude()->text(), "edited");
}

namespace {
// Chooses an item from a window's menu bar with the mouse: its menu, then the item.
void chooseFromMenuBar(QMenuBar *bar, QAction *menu, QAction *item)
{
    // The item's place is measured only after its menu is open. If the assertion fails, it returns
    // from this helper alone and the calling test goes on.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu).center());
    ASSERT_TRUE(menu->menu()->isVisible());
    QTest::mouseClick(menu->menu(), Qt::LeftButton, {}, menu->menu()->actionGeometry(item).center());
}
} // namespace

TEST_F(PrefsWindowTest, HasTheSharedMenuBarAndItsCommandsWorkThere)
{
    // Connects the shared menu commands and empties the record of opened URLs, so the Help check
    // sees only what this test opens.
    App::bindMenuHandlers();
    urlsOpened().clear();
    const Window1 *main = Window1::instance();
    winPrefs *w = winPrefs::instance();
    auto *bar = w->findChild<QMenuBar *>();
    ASSERT_NE(bar, nullptr);
    // The bar holds exactly these four menus, in this order.
    EXPECT_EQ(bar->actions(), (QList<QAction *>{w->FileMenu(), w->EditMenu(), w->WindowMenu(), w->HelpMenu()}));

    // The main window's menus, over the same shared items, reached by the same names.
    const QList<QPair<QAction *, QAction *>> items = {
        {w->HelpMenu(), main->HelpMenu()}, {w->HelpHelp(), main->HelpHelp()},
        {w->WindowMenu(), main->WindowMenu()}, {w->EditMenu(), main->EditMenu()},
        {w->About(), main->About()}, {w->EditSelectAll(), main->EditSelectAll()},
        {w->EditSeparator2(), main->EditSeparator2()}, {w->EditClear(), main->EditClear()},
        {w->EditPaste(), main->EditPaste()}, {w->EditCopy(), main->EditCopy()},
        {w->EditCut(), main->EditCut()}, {w->EditSeparator1(), main->EditSeparator1()},
        {w->EditUndo(), main->EditUndo()}, {w->FileMenu(), main->FileMenu()},
        {w->FileQuit(), main->FileQuit()}, {w->UntitledSeparator0(), main->UntitledSeparator0()},
        {w->Preferences(), main->Preferences()}, {w->UntitledSeparator(), main->UntitledSeparator()},
        {w->FileOpenFolder(), main->FileOpenFolder()}, {w->FileOpenFile(), main->FileOpenFile()}};
    // The submenus are separate actions that carry the same text and hold the same child actions.
    // The plain items are the very same QAction objects in both windows, so a command triggered in
    // either window runs the same handler.
    for (const auto &[ours, theirs] : items) {
        ASSERT_NE(ours, nullptr);
        SCOPED_TRACE(theirs->text().toStdString());
        if (theirs->menu()) {
            EXPECT_EQ(ours->text(), theirs->text());
            EXPECT_EQ(ours->menu()->actions(), theirs->menu()->actions());
        } else {
            EXPECT_EQ(ours, theirs);
        }
    }

    // Chosen in the open window, a command runs; its own Preferences item brings the same
    // window forward instead of opening a second one.
    bool chosen = false;
    // ShowModal does not return until the window closes, so the clicks are queued with a zero
    // timer and run inside its event loop. The final PushButton2 (Cancel) click closes the window
    // and lets ShowModal return.
    QTimer::singleShot(0, w, [&] {
        chooseFromMenuBar(bar, w->HelpMenu(), w->HelpHelp());
        EXPECT_EQ(urlsOpened(), QList<QUrl>{productPage()});
        w->prefGeoLatitude()->setText(QStringLiteral("edited"));
        chooseFromMenuBar(bar, w->FileMenu(), w->Preferences());
        EXPECT_EQ(winPrefs::instance(), w);
        EXPECT_EQ(w->prefGeoLatitude()->text(), "edited");
        int open = 0;
        // Counts visible preferences windows, to show that the Preferences item brought the open
        // window forward rather than making a second one.
        for (QWidget *window : QApplication::topLevelWidgets())
            open += qobject_cast<winPrefs *>(window) && window->isVisible();
        EXPECT_EQ(open, 1);
        chosen = true;
        w->PushButton2()->click();
    });
    w->ShowModal();
    // chosen proves the queued block really ran, since otherwise its checks would be skipped
    // without a trace.
    EXPECT_TRUE(chosen);
    EXPECT_FALSE(winPrefs::exists());
    urlsOpened().clear();
}

TEST_F(PrefsWindowTest, OpensFilledFromTheApplicationObject)
{
    winPrefs *w = winPrefs::instance();
    // Date popup i opens on row i. The first five number popups open on rows 0–4, the last three
    // on the empty row 8, and the digits popup on row 3.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(w->datePopups()[i]->currentIndex(), i);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(w->numberPopups()[i]->currentIndex(), i < 5 ? i : 8);
    EXPECT_EQ(w->prefDigits()->currentIndex(), 3);
    EXPECT_EQ(w->prefGeoLatitude()->text(), "52.139614");
    EXPECT_EQ(w->prefGeoLongitude()->text(), "6.2078");
    EXPECT_TRUE(w->chkAlwAdrbook()->isChecked());
    EXPECT_TRUE(w->prefOwnEXIF()->toPlainText().isEmpty());
    EXPECT_EQ(shownTags(w), app().exifTags);
    EXPECT_EQ(w->prefExiftoolTags()->model()->headerData(0, Qt::Horizontal).toString(), App::ltTab2Head());
    // Closes the window without saving. settle then deletes it, so the next instance() builds a
    // new window from the changed application values.
    w->reject();
    settle();

    App &a = app();
    // Only the sixth and seventh date popups have the empty row 10. "10-" gives row 0 in the
    // second popup but row 10 in the sixth, "11-" falls to the empty row in the seventh, "" and
    // "x" give row 0, and the eighth entry has no popup.
    a.setDates = {"2-CreateDate", "10-", "", "x", "7-", "10-", "11-", "7-"};
    a.setNumbers[0] = QStringLiteral("9-");
    a.setDigits = QStringLiteral("7-9");
    // The stored coordinate text is shown as it is, unchecked, even where Save would refuse it, as
    // with " 1,5 ".
    a.setCoords = {" 1,5 ", "2"};
    a.alwAdrbook = false;
    a.pathToffmpeg = QStringLiteral("/opt/ff mpeg/ffmpeg");
    a.setOwnTags = {"Artist", "Make"};
    w = winPrefs::instance();
    QList<int> selected;
    for (QComboBox *p : w->datePopups())
        selected << p->currentIndex();
    EXPECT_EQ(selected, QList<int>({2, 0, 0, 0, 7, 10, 10}));
    EXPECT_EQ(w->prefSeq1()->currentIndex(), 0);
    EXPECT_EQ(w->prefDigits()->currentIndex(), 0);
    EXPECT_EQ(w->prefGeoLatitude()->text(), " 1,5 ");
    EXPECT_FALSE(w->chkAlwAdrbook()->isChecked());
    EXPECT_EQ(w->EditPathFfmpeg()->text(), "/opt/ff mpeg/ffmpeg");
    EXPECT_EQ(w->prefOwnEXIF()->toPlainText(), "Artist\nMake");
}

TEST_F(PrefsWindowTest, SaveStoresTheWindowAndWritesTheFile)
{
    App &a = app();
    a.setCoords << QStringLiteral("Preset\x01" "1\x01" "2");
    winPrefs *w = winPrefs::instance();
    // After Save the first popup reads row 1 and the first stored entry is "1-CreateDate", not row
    // 9.
    w->prefDate1()->setCurrentIndex(9);  // "CreationDate" is not kept in the first place
    w->prefDate2()->setCurrentIndex(9);
    w->prefDate7()->setCurrentIndex(10); // the empty row
    w->prefSeq1()->setCurrentIndex(7);
    w->prefSeq2()->setCurrentIndex(7);
    w->prefDigits()->setCurrentIndex(1);
    // The blank latitude keeps the default 52.139614, the longitude becomes 5.5 and the preset
    // stays third, following storeDefaultCoordinate.
    w->prefGeoLatitude()->setText(QStringLiteral("   "));
    w->prefGeoLongitude()->setText(QStringLiteral("5.5"));
    w->prefOwnEXIF()->setPlainText(QStringLiteral("Make, ARTIST"));
    w->PushButton1_Pressed();

    EXPECT_FALSE(winPrefs::exists());
    EXPECT_EQ(w->prefDate1()->currentIndex(), 1);
    EXPECT_EQ(a.setDates, QStringList({"1-CreateDate", "9-CreationDate", "2-DateTimeDigitized",
                                       "3-GPSDateTime", "4-SubSecDateTimeOriginal", "5-ModifyDate", "10-"}));
    // prefSeq2 at row 7 stores "7-SubSecTimeDigitized", and the untouched third popup keeps
    // "2-ImageCount". Digits row 1 stores "1-4".
    EXPECT_EQ(a.setNumbers.mid(0, 3), QStringList({"1-ImageNumber", "7-SubSecTimeDigitized", "2-ImageCount"}));
    EXPECT_EQ(a.setNumbers.size(), 8);
    EXPECT_EQ(a.setDigits, "1-4");
    EXPECT_EQ(a.setCoords, QStringList({"52.139614", "5.5", "Preset\x01" "1\x01" "2"}));
    // The favourite tags are sorted before the comparison, so only which tags were kept is tested,
    // not the order in which they are stored.
    QStringList own = a.setOwnTags;
    own.sort(Qt::CaseInsensitive);
    EXPECT_EQ(own, QStringList({"ARTIST", "Make"}));

    // What was saved is what the next start reads.
    const QString file = QString::fromUtf8(readAll(prefsPath()));
    EXPECT_TRUE(file.contains(QStringLiteral("[dates_order]\n1-CreateDate\n9-CreationDate\n")));
    EXPECT_TRUE(file.contains(QStringLiteral("\n10-\n\n[numbers_order]\n1-ImageNumber\n")));
    EXPECT_TRUE(file.contains(QStringLiteral("[numbers_digits]\n1-4\n")));
    EXPECT_TRUE(file.contains(QStringLiteral("[coordinate]\n52.139614\n5.5\nPreset")));
    settle();
}

TEST_F(PrefsWindowTest, UnknownFavouriteTagsAreMarkedAndNothingIsWritten)
{
    const QByteArray before = readAll(prefsPath());
    // Queued answers let any message box shown by Save return at once, without anyone clicking it.
    seams::scriptMessageAnswers({1, 1, 1, 1}); // messages caused here answer at once
    winPrefs *w = winPrefs::instance();
    w->prefDigits()->setCurrentIndex(2);
    // Line breaks, commas, semicolons and colons all separate tags: a group prefix becomes a
    // tag of its own.
    w->prefOwnEXIF()->setPlainText(QStringLiteral("Make\nBogus; EXIF:Artist\n"));
    // Bogus and the group prefix EXIF are unknown, so Save fails. The area is rewritten with both
    // marked, and Artist and Make are accepted in memory.
    w->PushButton1_Pressed();

    ASSERT_TRUE(winPrefs::exists());
    EXPECT_EQ(w->prefOwnEXIF()->toPlainText(),
              "? Bogus <-- unknown tag.\n? EXIF <-- unknown tag.\nArtist\nMake");
    EXPECT_EQ(app().setOwnTags, QStringList({"Artist", "Make"}));
    EXPECT_EQ(app().setDigits, "2-5"); // taken into memory...
    EXPECT_EQ(readAll(prefsPath()), before); // ...but not written

    // The mark keeps Save failing until the line is mended.
    w->PushButton1_Pressed();
    EXPECT_TRUE(winPrefs::exists());
    w->prefOwnEXIF()->setPlainText(QStringLiteral("Artist, Make"));
    w->PushButton1_Pressed();
    EXPECT_FALSE(winPrefs::exists());
    EXPECT_NE(readAll(prefsPath()), before);
    settle();
}

// A closed search-order menu keeps its row under wheel turns in both directions. Navigation keys
// and a letter open the list instead of changing the row. Only a choice confirmed in the open list
// changes the value, and Save then stores just that one change.
TEST_F(PrefsWindowTest, ClosedSearchOrderMenusIgnoreTheWheelAndOpenOnKeys)
{
    const App &a = app();
    const QStringList dates = a.setDates, numbers = a.setNumbers;
    const QString digits = a.setDigits;
    winPrefs *w = winPrefs::instance();
    w->show();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));

    QList<QComboBox *> menus = w->datePopups() + w->numberPopups();
    menus << w->prefDigits();
    for (QComboBox *menu : menus) {
        SCOPED_TRACE(menu->objectName().toStdString());
        const int row = menu->currentIndex();
        for (int notches : {-1, -1, -1, 1, 1, 1, 1, -5})
            testsupport::wheel(menu, notches);
        EXPECT_EQ(menu->currentIndex(), row) << "the wheel picked a row";

        // Each menu gets focus, as it would when reached by Tab, before the keys are sent.
        menu->setFocus(Qt::OtherFocusReason);
        for (int key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown, Qt::Key_S}) {
            QTest::keyClick(menu, Qt::Key(key));
            EXPECT_TRUE(menu->view()->isVisible()) << "key " << key << " left the list closed";
            menu->hidePopup();
            // Lets the list finish closing before the row is read again.
            QApplication::processEvents();
            EXPECT_EQ(menu->currentIndex(), row) << "key " << key << " picked a row";
        }
    }
    // A choice in the open list still counts.
    w->prefDate2()->showPopup();
    // Picks the row through the open list's view and Return, the way a user's choice arrives,
    // rather than setting the combo box directly.
    w->prefDate2()->view()->setCurrentIndex(w->prefDate2()->model()->index(9, 0));
    QTest::keyClick(w->prefDate2()->view(), Qt::Key_Return);
    EXPECT_EQ(w->prefDate2()->currentIndex(), 9);

    w->PushButton1_Pressed();
    EXPECT_EQ(a.setDates.mid(0, 3), QStringList({dates.value(0), "9-CreationDate", dates.value(2)}));
    EXPECT_EQ(a.setNumbers.mid(0, 5), numbers.mid(0, 5));
    EXPECT_EQ(a.setDigits, digits);
    settle();
}

// Cancel leaves the file byte for byte, leaves the application values as they were, and makes the
// next window show the stored settings.
TEST_F(PrefsWindowTest, CancelChangesNothing)
{
    const QByteArray before = readAll(prefsPath());
    const QStringList dates = app().setDates;
    winPrefs *w = winPrefs::instance();
    w->prefDate1()->setCurrentIndex(4);
    w->prefGeoLatitude()->setText(QStringLiteral("1"));
    w->chkAlwAdrbook()->setChecked(false);
    w->PushButton2_Pressed();
    EXPECT_FALSE(winPrefs::exists());
    settle();
    EXPECT_EQ(readAll(prefsPath()), before);
    EXPECT_EQ(app().setDates, dates);
    EXPECT_EQ(app().setCoords.value(0), "52.139614");
    EXPECT_TRUE(app().alwAdrbook);
    // The next opening shows the settings again, not the cancelled edits.
    EXPECT_EQ(winPrefs::instance()->prefDate1()->currentIndex(), 0);
}

TEST_F(PrefsWindowTest, FailedWriteKeepsTheWindowOpen)
{
    // Putting a plain file where the configuration folder should be makes writing the preferences
    // fail. Save stays open and shows one message naming the file.
    ASSERT_TRUE(QDir(configFolder()).removeRecursively());
    ASSERT_TRUE(writeAll(configFolder(), "in the way"));
    seams::scriptMessageAnswers({1, 1}); // the failure message answers at once
    winPrefs *w = winPrefs::instance();
    w->PushButton1_Pressed();
    EXPECT_TRUE(winPrefs::exists());
    ASSERT_EQ(seams::messagesShown().size(), 1);
    EXPECT_TRUE(seams::messagesShown()[0].contains(QStringLiteral("trv-prefs.ini")));
    w->reject();
}

TEST_F(PrefsWindowTest, ContactsAccessFollowsWhatCanBeRead)
{
    // The contacts folder is removed so that the first two Saves find nothing readable.
    const QString contacts = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/contacts");
    QDir(contacts).removeRecursively();

    // Newly allowed, nothing readable: stays allowed, the user is told, nothing quits.
    app().alwAdrbook = false;
    seams::scriptMessageAnswers({1, 1, 1, 1}); // a message too many fails instead of waiting
    winPrefs *w = winPrefs::instance();
    w->chkAlwAdrbook()->setChecked(true);
    w->PushButton1_Pressed();
    EXPECT_FALSE(winPrefs::exists());
    EXPECT_TRUE(app().alwAdrbook);
    EXPECT_TRUE(readAll(prefsPath()).contains("[adrbook]\n1\n"));
    EXPECT_EQ(seams::messagesShown(), QStringList{App::ltMsgContacts()});
    // The message names this default folder literally.
    EXPECT_TRUE(App::ltMsgContacts().contains(QStringLiteral(".local/share/contacts")));
    settle();

    // Allowed before and still unreadable: no access, quietly.
    w = winPrefs::instance();
    w->PushButton1_Pressed();
    EXPECT_FALSE(app().alwAdrbook);
    settle();

    // A vCard with a listable contact: access stays on.
    ASSERT_TRUE(QDir().mkpath(contacts));
    // A vCard file whose name has a space and non-ASCII letters, holding a name and an address, is
    // enough to keep access on.
    ASSERT_TRUE(writeAll(contacts + QStringLiteral("/Ann Ærø.vcf"), "BEGIN:VCARD\nFN:Ann\nN:;Ann\nADR:;;Main St 1;;;;\nEND:VCARD\n"));
    w = winPrefs::instance();
    w->chkAlwAdrbook()->setChecked(true);
    w->PushButton1_Pressed();
    EXPECT_TRUE(app().alwAdrbook);
    settle();

    // Switched off: no access.
    w = winPrefs::instance();
    w->chkAlwAdrbook()->setChecked(false);
    w->PushButton1_Pressed();
    EXPECT_FALSE(app().alwAdrbook);
    EXPECT_TRUE(readAll(prefsPath()).contains("[adrbook]\n0\n"));
    // Across the four Saves only the first showed a message, so the scripted answers were not used
    // up.
    EXPECT_EQ(seams::messagesShown().size(), 1); // only the first Save had something to say
    settle();
    QDir(contacts).removeRecursively();
}

TEST_F(PrefsWindowTest, FilterNarrowsTheListAndDoubleClickAddsATag)
{
    winPrefs *w = winPrefs::instance();
    w->TabPanel1()->setCurrentIndex(2);
    w->show();
    // Typed key by key, "DaTe" narrows the list without regard to case. The Left arrow changes no
    // text, so the list stays the same.
    QTest::keyClicks(w->prefFilterTags(), QStringLiteral("DaTe"));
    EXPECT_EQ(shownTags(w), QStringList({"createdate", "datetimeoriginal"}));
    QTest::keyClick(w->prefFilterTags(), Qt::Key_Left); // no change of text, same list
    EXPECT_EQ(shownTags(w), QStringList({"createdate", "datetimeoriginal"}));

    // No row chosen: a double-click does nothing.
    w->prefExiftoolTags_DoublePressed();
    EXPECT_TRUE(w->prefOwnEXIF()->toPlainText().isEmpty());

    QTreeView *list = w->prefExiftoolTags();
    const QModelIndex second = list->model()->index(1, 0);
    list->setCurrentIndex(second);
    const QPoint at = list->visualRect(second).center();
    // The single click makes row 1, "datetimeoriginal", the clicked row, and the double-click
    // appends it. Calling the handler again appends the same tag on a new line.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(w->prefOwnEXIF()->toPlainText(), "datetimeoriginal");
    w->prefExiftoolTags_DoublePressed();
    EXPECT_EQ(w->prefOwnEXIF()->toPlainText(), "datetimeoriginal\ndatetimeoriginal");

    // Clearing the filter brings back the full tag list.
    w->prefFilterTags()->clear();
    EXPECT_EQ(shownTags(w), app().exifTags);
    w->reject();
    settle();
}

TEST_F(PrefsWindowTest, ToolPathThatFindsNothingIsMarkedAndTheWorkingPathKept)
{
    // Stand-in discovery: only paths that hold "good" find a tool.
    QList<QPair<int, QString>> checked;
    // Records each (tool, path) pair and reports a tool only for paths containing "good", giving
    // back the trimmed path. The first call shows that ffmpeg is tool 1 and that the awkward path
    // arrives exactly as typed.
    winPrefs::setToolDiscoveryForTesting([&checked](int tool, const QString &path) {
        checked.append({tool, path});
        return path.contains(QStringLiteral("good")) ? path.trimmed() : QString();
    });
    app().pathToffmpeg = QStringLiteral("/usr/bin/ffmpeg");
    winPrefs *w = winPrefs::instance();
    QLineEdit *field = w->EditPathFfmpeg();
    const QColor normal = field->palette().color(QPalette::Base);

    const QString awkward = QStringLiteral("/tmp/$(touch x) `y` 'q\"/ffmpeg");
    field->setText(awkward);
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &leave); // leaving the field runs the check
    EXPECT_EQ(checked.value(0), qMakePair(1, awkward));
    EXPECT_EQ(app().pathToffmpeg, "/usr/bin/ffmpeg");
    EXPECT_EQ(field->text(), awkward);
    // The red field background is the mark for a path that found nothing. The stored path stays
    // the old working /usr/bin/ffmpeg.
    EXPECT_EQ(field->palette().color(QPalette::Base), QColor(255, 0, 0));

    field->setText(QStringLiteral(" /opt/good/ffmpeg "));
    // A path that works is stored trimmed and written back into the field, and the mark is
    // cleared.
    w->EditPathFfmpeg_FocusLost();
    EXPECT_EQ(app().pathToffmpeg, "/opt/good/ffmpeg");
    EXPECT_EQ(field->text(), "/opt/good/ffmpeg");
    EXPECT_EQ(field->palette().color(QPalette::Base), normal);

    // Select: cancelling changes nothing; a chosen file is checked as it is.
    seams::scriptOpenFiles({});
    w->selectRaw_Pressed();
    EXPECT_EQ(checked.size(), 2);
    // A chosen path with a space and non-ASCII letters is checked as it is and stored in both the
    // application and the field.
    seams::scriptOpenFiles({QStringLiteral("/home/ümit/good tools/dcraw")});
    w->selectRaw_Pressed();
    EXPECT_EQ(app().pathTodcraw, "/home/ümit/good tools/dcraw");
    EXPECT_EQ(w->EditPathLibraw()->text(), "/home/ümit/good tools/dcraw");
    // This chosen path lacks "good", so the check fails: the old exiftool path stays stored and
    // the field is marked.
    seams::scriptOpenFiles({QStringLiteral("/nowhere/exiftool")});
    app().pathToExiftool = QStringLiteral("/usr/bin/exiftool");
    w->selectExif_Pressed();
    EXPECT_EQ(app().pathToExiftool, "/usr/bin/exiftool");
    EXPECT_EQ(w->EditPathExiftool()->palette().color(QPalette::Base), QColor(255, 0, 0));

    // Cancel keeps what a check stored; Save does not read the fields.
    w->PushButton2_Pressed();
    settle();
    EXPECT_EQ(app().pathTodcraw, "/home/ümit/good tools/dcraw");
}

// Row 0 names make and row 1 carries the mark "? Model", so both count as present. Save places
// Artist and XPComment into the empty name cells of rows 2 and 3, and leaves row 4 empty and row
// 2's value untouched.
TEST_F(PrefsWindowTest, SavedFavouriteTagsAreOfferedToEmptyRowsOfTheFreeTagGrid)
{
    Window1 *main = Window1::instance();
    QTableWidget *grid = main->EditOwnTags();
    ASSERT_GE(grid->rowCount(), 3);
    grid->item(0, 0)->setText(QStringLiteral("make"));
    grid->item(1, 0)->setText(QStringLiteral("? Model"));
    grid->item(2, 2)->setText(QStringLiteral("kept value"));

    winPrefs *w = winPrefs::instance();
    w->prefOwnEXIF()->setPlainText(QStringLiteral("Model, Make, Artist, XPComment"));
    w->PushButton1_Pressed();
    ASSERT_FALSE(winPrefs::exists());
    QStringList names;
    for (int row = 0; row < 5; ++row)
        names << grid->item(row, 0)->text();
    EXPECT_EQ(names, QStringList({"make", "? Model", "Artist", "XPComment", ""}));
    EXPECT_EQ(grid->item(2, 2)->text(), "kept value");
    settle();
}

// Allowing contacts with nothing readable makes Save rebuild the main window's contacts menu. Its
// first item shows the no-access text and the menu is disabled.
TEST_F(PrefsWindowTest, ContactsMenuOfTheMainWindowIsRebuiltOnSave)
{
    QDir(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/contacts")).removeRecursively();
    app().alwAdrbook = false;
    Window1 *main = Window1::instance();
    seams::scriptMessageAnswers({1, 1, 1});
    winPrefs *w = winPrefs::instance();
    w->chkAlwAdrbook()->setChecked(true);
    w->PushButton1_Pressed();
    EXPECT_FALSE(winPrefs::exists());
    EXPECT_TRUE(app().alwAdrbook);
    EXPECT_EQ(seams::messagesShown(), QStringList{App::ltMsgContacts()});
    EXPECT_EQ(main->PopupMenuAdrBook()->itemText(0), App::ltErrNoAccess1());
    EXPECT_FALSE(main->PopupMenuAdrBook()->isEnabled());
    settle();
}

// Runs the real discovery against the installed tools and skips when either one is missing.
TEST_F(PrefsWindowTest, ToolPathsAreCheckedWithTheRealSearch)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    const QString exiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    if (ffmpeg.isEmpty() || exiftool.isEmpty())
        GTEST_SKIP() << "ffmpeg or exiftool is not installed";
    testsupport::TempDir dir;
    const QString folder = dir.file(QStringLiteral("tools $(touch pwned) `x` 'q\" Ærø"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString linked = folder + QStringLiteral("/ffmpeg");
    // Links the real ffmpeg into a folder whose name holds shell syntax, so the check has to
    // handle that path as plain text.
    ASSERT_TRUE(QFile::link(ffmpeg, linked));

    winPrefs *w = winPrefs::instance();
    w->EditPathFfmpeg()->setText(linked);
    w->EditPathFfmpeg_FocusLost();
    EXPECT_EQ(app().pathToffmpeg, linked);
    EXPECT_EQ(w->EditPathFfmpeg()->text(), linked);
    // No file named pwned appears, so nothing ran the "$(touch pwned)" in the folder name during
    // the check.
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("pwned"))));

    // A path that leads nowhere falls back to the tool on the search path, unmarked, and
    // never ends the application (no message either).
    w->EditPathExiftool()->setText(QStringLiteral("/nowhere/exiftool"));
    w->EditPathExiftool_FocusLost();
    EXPECT_EQ(app().pathToExiftool, exiftool);
    EXPECT_EQ(w->EditPathExiftool()->text(), exiftool);
    EXPECT_TRUE(seams::messagesShown().isEmpty());
    w->reject();
    settle();
}

TEST_F(PrefsWindowTest, CoordinatesThatAreNoNumbersInRangeKeepTheWindowOpen)
{
    const QString preset = QStringLiteral("Home\x01" "1.5\x01" "2.5");
    app().setCoords = {QStringLiteral("40.5"), QStringLiteral("3.25"), preset};
    // "S" writes these values to the file, so before holds them and any later write would show up.
    ASSERT_TRUE(app().Preferences(QStringLiteral("S")));
    const QByteArray before = readAll(prefsPath());
    const QColor red(255, 0, 0);

    struct Case {
        const char *latitude;
        const char *longitude;
        bool latitudeRefused;
        bool longitudeRefused;
    };
    const Case cases[] = {
        {"[camera]", "", true, false}, {"[52.1", "6.2", true, false}, {"52.1", "[coordinate]", false, true},
        {"90.5", "-181", true, true},  {"52,1", "6.2 E", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.latitude) + " / " + c.longitude);
        winPrefs *w = winPrefs::instance();
        w->prefGeoLatitude()->setText(QString::fromLatin1(c.latitude));
        w->prefGeoLongitude()->setText(QString::fromLatin1(c.longitude));
        seams::messagesShown().clear();
        seams::scriptMessageAnswers({1, 1});
        w->PushButton1_Pressed();
        ASSERT_TRUE(winPrefs::exists());
        // One message, for the first field refused.
        ASSERT_EQ(seams::messagesShown().size(), 1);
        EXPECT_TRUE(seams::messagesShown()[0].contains(
            QStringLiteral("\"%1\"").arg(QString::fromLatin1(c.latitudeRefused ? c.latitude : c.longitude))));
        EXPECT_EQ(w->prefGeoLatitude()->palette().color(QPalette::Base) == red, c.latitudeRefused);
        EXPECT_EQ(w->prefGeoLongitude()->palette().color(QPalette::Base) == red, c.longitudeRefused);
        EXPECT_EQ(app().setCoords.value(0), c.latitudeRefused ? "40.5" : QString::fromLatin1(c.latitude));
        EXPECT_EQ(app().setCoords.value(1), c.longitudeRefused || !*c.longitude ? "3.25" : QString::fromLatin1(c.longitude));
        EXPECT_EQ(app().setCoords.value(2), preset);
        EXPECT_EQ(readAll(prefsPath()), before);
        w->PushButton2_Pressed();
        settle();
        // Setting the values back after each case matters because a case that accepts one field
        // changes memory.
        app().setCoords = {QStringLiteral("40.5"), QStringLiteral("3.25"), preset};
    }

    // Mended, the fields are no longer marked, the window closes and the presets stay presets.
    winPrefs *w = winPrefs::instance();
    w->prefGeoLatitude()->setText(QStringLiteral("[52.1"));
    seams::scriptMessageAnswers({1});
    w->PushButton1_Pressed();
    ASSERT_TRUE(winPrefs::exists());
    // Once mended and stored, the mark is cleared. After a reset, reading the file back gives the
    // trimmed latitude, the new longitude and the preset, still third.
    w->prefGeoLatitude()->setText(QStringLiteral(" 52.1 "));
    w->prefGeoLongitude()->setText(QStringLiteral("-6.25"));
    w->PushButton1_Pressed();
    EXPECT_FALSE(winPrefs::exists());
    EXPECT_NE(w->prefGeoLatitude()->palette().color(QPalette::Base), red);
    settle();
    testsupport::resetApplication();
    app().Preferences(QStringLiteral("R"));
    EXPECT_EQ(app().setCoords, QStringList({"52.1", "-6.25", preset}));
}

// The refused field's tab comes forward and the field gets focus, even though Save was pressed
// from the tag tab. The message quotes the typed text and the longitude limit 180. In memory the
// longitude stays defaultLongitude(), and the file is left unchanged.
TEST_F(PrefsWindowTest, RefusedCoordinateComesForwardWithAMessageSayingWhatItNeeds)
{
    const QByteArray before = readAll(prefsPath());
    app().alwAdrbook = false; // no contacts message on the way
    winPrefs *w = winPrefs::instance();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QTabBar *tabs = w->TabPanel1()->tabBar();

    // The longitude typed on its page with a decimal comma, then Save from the tag page.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    ASSERT_EQ(w->TabPanel1()->currentIndex(), 1);
    QLineEdit *longitude = w->prefGeoLongitude();
    QTest::mouseClick(longitude, Qt::LeftButton);
    longitude->selectAll();
    // Typed through keys, so the field's real editing path is used and not setText.
    QTest::keyClicks(longitude, QStringLiteral("52,5"));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    ASSERT_EQ(w->TabPanel1()->currentIndex(), 2);
    seams::scriptMessageAnswers({1, 1});
    QTest::mouseClick(w->PushButton1(), Qt::LeftButton);

    ASSERT_TRUE(winPrefs::exists());
    EXPECT_EQ(w->TabPanel1()->currentIndex(), 1);
    EXPECT_EQ(w->focusWidget(), longitude);
    EXPECT_EQ(seams::messagesShown(), QStringList{App::ltMsgPrefsCoordinate().arg(QStringLiteral("52,5"), QStringLiteral("180"))});
    EXPECT_EQ(app().setCoords.value(1), defaultLongitude());
    EXPECT_EQ(readAll(prefsPath()), before);

    // Mended right there, by keys, the next Save stores it.
    longitude->selectAll();
    QTest::keyClicks(longitude, QStringLiteral("5.25"));
    QTest::mouseClick(w->PushButton1(), Qt::LeftButton);
    EXPECT_FALSE(winPrefs::exists());
    EXPECT_EQ(app().setCoords.value(1), QStringLiteral("5.25"));
    // Mending the field and saving again closes the window, and the message count stays at one.
    EXPECT_EQ(seams::messagesShown().size(), 1);
    settle();
}

// An unstorable path is never passed to discovery. The search runs instead with an empty path, as
// if nothing had been typed.
TEST_F(PrefsWindowTest, ToolPathThatTheFileCannotKeepIsRefused)
{
    QList<QString> tried;
    QString answer;
    winPrefs::setToolDiscoveryForTesting([&](int, const QString &path) {
        tried << path;
        return answer;
    });
    app().pathToExiftool = QStringLiteral("/usr/bin/exiftool");
    winPrefs *w = winPrefs::instance();
    QLineEdit *field = w->EditPathExiftool();

    // Typed: never tried; the search goes on as for a path that finds nothing.
    const QString split = QStringLiteral("/opt/x{|}/usr/bin/exiftool");
    field->setText(split);
    w->EditPathExiftool_FocusLost();
    // The only discovery call came with an empty path. The empty answer leaves the old path
    // stored, keeps the typed text in the field and marks the field.
    EXPECT_EQ(tried, QList<QString>{QString()});
    EXPECT_EQ(app().pathToExiftool, "/usr/bin/exiftool");
    EXPECT_EQ(field->text(), split);
    EXPECT_EQ(field->palette().color(QPalette::Base), QColor(255, 0, 0));

    // Chosen with Select, or found by the search: refused the same way.
    seams::scriptOpenFiles({QStringLiteral("/home/a{|}b/exiftool")});
    answer = QStringLiteral("/home/a{|}b/exiftool");
    w->selectExif_Pressed();
    EXPECT_EQ(tried.value(1), QString());
    EXPECT_EQ(app().pathToExiftool, "/usr/bin/exiftool");

    // A path the search finds that the file can keep replaces the refused one.
    answer = QStringLiteral("/usr/local/bin/exiftool");
    field->setText(split);
    w->EditPathExiftool_FocusLost();
    EXPECT_EQ(app().pathToExiftool, answer);
    EXPECT_EQ(field->text(), answer);
    w->PushButton2_Pressed();
    settle();
}

// While the file is flagged as unreadable, Save does not overwrite it. It shows a message with the
// file's path and stays open, but takes digits row 3 ("3-6") into memory.
TEST_F(PrefsWindowTest, SaveWhileTheFileCouldNotBeReadSaysItWasNotWritten)
{
    ASSERT_TRUE(writeAll(prefsPath(), "[artist]\nKept\n"));
    app().prefsFileUnreadable = true;
    seams::scriptMessageAnswers({1, 1});
    winPrefs *w = winPrefs::instance();
    w->prefDigits()->setCurrentIndex(3);
    w->PushButton1_Pressed();
    EXPECT_TRUE(winPrefs::exists());
    EXPECT_EQ(seams::messagesShown(), QStringList{App::ltMsgPrefsNotWritten().arg(prefsPath())});
    EXPECT_EQ(readAll(prefsPath()), "[artist]\nKept\n");
    EXPECT_EQ(app().setDigits, "3-6"); // in use until the application quits
    w->PushButton2_Pressed();
    settle();
}

// The favourite tag area scrolls sideways for a line too wide for it, whether the line was stored
// or typed. The scroll bar must lie inside the area and the area inside its tab page. When the
// screenshots environment variable is set, a picture of each case is saved.
TEST_F(PrefsWindowTest, FavouriteTagAreaScrollsSideways)
{
    // A tag line wider than the area, as stored and as typed.
    const QString wide = QStringLiteral("XMP-iptcExt:LocationShownSublocation,XMP-iptcExt:ArtworkCopyrightOwnerName");
    const QString screens = QString::fromLocal8Bit(qgetenv("TARVELIN_SCREENSHOTS"));
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed" : "stored");
        app().setOwnTags = typed ? QStringList{QStringLiteral("Artist")} : QStringList{QStringLiteral("Artist"), wide};
        winPrefs *w = winPrefs::instance();
        w->TabPanel1()->setCurrentIndex(2);
        w->show();
        QPlainTextEdit *own = w->prefOwnEXIF();
        if (typed) {
            own->setFocus();
            own->moveCursor(QTextCursor::End);
            QTest::keyClick(own, Qt::Key_Return);
            QTest::keyClicks(own, wide);
        }
        // Lets layout and the scroll bar's range update before they are checked.
        QApplication::processEvents();
        QScrollBar *bar = own->horizontalScrollBar();
        EXPECT_TRUE(bar->isVisible());
        EXPECT_GT(bar->maximum(), 0);
        // The bar lies inside the area, and the area inside its page.
        EXPECT_TRUE(own->rect().contains(bar->geometry()));
        EXPECT_TRUE(own->parentWidget()->rect().contains(own->geometry()));
        if (!screens.isEmpty())
            w->grab().save(screens + (typed ? QStringLiteral("/prefs-tags-typed.png") : QStringLiteral("/prefs-tags-stored.png")));

        // Short lines need no bar.
        own->setPlainText(QStringLiteral("Artist\nMake"));
        QApplication::processEvents();
        EXPECT_FALSE(bar->isVisible());
        w->PushButton2_Pressed();
        settle();
    }
}
