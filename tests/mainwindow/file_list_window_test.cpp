// The file list in the window: its rebuild, drops on the window, the delete and preview keys
// and the double-click.
#include "app/app.h"
#include "mainwindow/window1.h"
#include "platform/test_seams.h"
#include "preview/win_drawer.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <ostream>

#include <fcntl.h>
#include <unistd.h>

namespace {

class FileListWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::resetApplication();
        w = Window1::instance();
    }
    void TearDown() override { testsupport::resetApplication(); }

    // Appends names with the index padded to two digits, so i = 3 gives "/photos/img 03.jpg" and
    // string order matches index order up to 99 files. It adds to whatever theFiles already holds
    // and then rebuilds the list once.
    void listFiles(int count)
    {
        for (int i = 0; i < count; ++i)
            app().theFiles.append(QStringLiteral("/photos/img %1.jpg").arg(i, 2, 10, QLatin1Char('0')));
        w->showFileList();
    }
    void select(const QList<int> &rows)
    {
        // Adds to any existing selection rather than replacing it, so select({10}) after
        // select({0..9}) leaves eleven rows selected; each row must already exist.
        for (int row : rows)
            w->FileList()->item(row)->setSelected(true);
    }
    QStringList previews() const
    {
        QStringList paths;
        // Only visible top-level winDrawer windows count as open previews. The paths are sorted so
        // comparisons do not depend on the order the windows were created in.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *drawer = qobject_cast<winDrawer *>(top); drawer && drawer->isVisible())
                paths.append(drawer->filePath());
        paths.sort();
        return paths;
    }
    // Sends a key to the list the way the keyboard does; returns whether the list's
    // handler took it.
    bool press(Qt::Key key, const QString &text = QString())
    {
        // The event carries the given text and no modifiers, the way a plain key press arrives,
        // and is delivered synchronously to the list.
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        return !QApplication::sendEvent(w->FileList(), &event) || event.isAccepted();
    }

    // Not owned by the fixture; it is fetched again after each reset in SetUp.
    Window1 *w = nullptr;
};

TEST_F(FileListWindow, RebuildShowsTheSortedArrayCountsItAndSelectsNothing)
{
    // With nothing listed the single column takes the whole width.
    EXPECT_EQ(w->FileList()->property("ColumnWidths").toString(), "100%");
    // Five entries with "/b/x.jpg" twice. The rebuild drops the duplicate and sorts by code point,
    // so "/Photos/A.jpg" ('P') comes before "/photos/a.jpg" ('p'), leaving four rows.
    app().theFiles = {"/b/x.jpg", "/a/y.jpg", "/b/x.jpg", "/Photos/A.jpg", "/photos/a.jpg"};
    w->showFileList();
    // A second rebuild is expected to clear this selection rather than carry it over to the new
    // rows.
    w->FileList()->item(1)->setSelected(true);
    w->showFileList();
    const QStringList expected = {"/a/y.jpg", "/b/x.jpg", "/Photos/A.jpg", "/photos/a.jpg"};
    EXPECT_EQ(app().theFiles, expected);
    ASSERT_EQ(w->FileList()->count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w->FileList()->item(i)->text(), expected.at(i));
    EXPECT_TRUE(w->FileList()->selectedItems().isEmpty());
    EXPECT_EQ(w->ProcInfo()->text(), "Number of files read : 4.");

    // A single path of 150 characters in a window 765 wide switches the width from the percentage
    // to the fixed number checked below.
    app().theFiles = {QStringLiteral("/") + QString(149, 'a')};
    w->resize(765, w->height());
    w->showFileList();
    EXPECT_EQ(w->FileList()->property("ColumnWidths").toString(), "1050");

    // An empty array still gives one row, the drag hint, with no count in the status and the width
    // back at "100%".
    app().theFiles.clear();
    w->showFileList();
    ASSERT_EQ(w->FileList()->count(), 1);
    EXPECT_EQ(w->FileList()->item(0)->text(), App::ltDragFiles());
    EXPECT_TRUE(w->ProcInfo()->text().isEmpty());
    EXPECT_EQ(w->FileList()->property("ColumnWidths").toString(), "100%");
}

TEST_F(FileListWindow, DroppedFilesAndFoldersJoinTheListOnceEach)
{
    testsupport::TempDir tmp;
    // The folder name holds quotes and a subfolder, to check that names are passed through without
    // quoting trouble and that the drop does not descend into subfolders.
    QDir(tmp.path()).mkpath("drop 'folder'/sub");
    const QString folder = tmp.file("drop 'folder'");
    for (const QString &name : testsupport::awkwardNames())
        ASSERT_TRUE(testsupport::makeJpeg(folder + "/" + name));
    ASSERT_TRUE(testsupport::makeVideo(folder + "/clip.MP4"));
    ASSERT_TRUE(testsupport::makeJpeg(folder + "/sub/inner.jpg"));
    // A name holding shell syntax must be listed literally.
    const QString loose = tmp.file("loose $(date).jpg");
    ASSERT_TRUE(testsupport::makeJpeg(loose));

    // Through Qt's drop event, as the desktop delivers it.
    QMimeData mime;
    // The folder, the loose file twice and a remote URL. Only the local entries can be listed, and
    // the duplicate must collapse.
    mime.setUrls({QUrl::fromLocalFile(folder), QUrl::fromLocalFile(loose), QUrl::fromLocalFile(loose),
                  QUrl("https://example.org/remote.jpg")});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
    // The drop event below only reaches the window's handler if the enter event was accepted.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &drop);

    // Traced: every awkward name plus clip.MP4 from the folder, plus the loose file once.
    // sub/inner.jpg, the second loose copy and the https URL add nothing.
    const int expected = static_cast<int>(testsupport::awkwardNames().size()) + 2;
    EXPECT_EQ(app().theFiles.size(), expected);
    EXPECT_TRUE(app().theFiles.contains(folder + "/clip.MP4"));
    EXPECT_TRUE(app().theFiles.contains(loose));
    EXPECT_FALSE(app().theFiles.contains(folder + "/sub/inner.jpg"));
    EXPECT_EQ(w->FileList()->count(), expected);

    // Dropping a listed file again leaves one entry; a drop of nothing usable still rebuilds.
    w->Event_DropObject({QUrl::fromLocalFile(loose)});
    EXPECT_EQ(app().theFiles.size(), expected);
    w->FileList()->item(0)->setSelected(true);
    // A drop with no usable file still rebuilds the list, which is why the selection made just
    // above disappears.
    w->Event_DropObject({QUrl("https://example.org/x.jpg")});
    EXPECT_TRUE(w->FileList()->selectedItems().isEmpty());
}

TEST_F(FileListWindow, AFileDroppedWithALinkToItIsListedOnceByItsOwnPathAndBadNamesAreReported)
{
    testsupport::TempDir tmp;
    const QString photo = tmp.file("photo.jpg");
    ASSERT_TRUE(testsupport::makeJpeg(photo));
    // A symbolic link to the photo, so both the link and the file itself reach the drop.
    ASSERT_TRUE(QFile::link(photo, tmp.file("link to it.jpg")));
    // A real file whose name holds the byte 0xFF, made through the byte path.
    const QByteArray badName = QFile::encodeName(tmp.path()) + "/bad\xff.jpg";
    // A QString cannot carry a byte that is not UTF-8, so the file is created through the POSIX
    // call on the raw byte name.
    const int fd = ::open(badName.constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);

    // The desktop sends the name's bytes percent-encoded.
    QMimeData mime;
    // The three entries are the link, the photo written with a "localhost" host, and the bad name.
    // Each is percent-encoded from its raw bytes, leaving "/" unescaped.
    mime.setData(QStringLiteral("text/uri-list"),
                 "file://" + QUrl::toPercentEncoding(QFile::encodeName(tmp.file("link to it.jpg")), "/") + "\r\n"
                 + "file://localhost" + QUrl::toPercentEncoding(QFile::encodeName(photo), "/") + "\r\n"
                 + "file://" + QUrl::toPercentEncoding(badName, "/") + "\r\n");
    // Answers the message box that reports the left-out name, so the test does not block on it.
    seams::scriptMessageAnswers({1});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &drop);

    // The link resolves to the photo's canonical path, and that path appears once although both
    // forms were dropped.
    EXPECT_EQ(app().theFiles, QStringList{QFileInfo(photo).canonicalFilePath()}); // the link by its file
    EXPECT_TRUE(seams::messagesShown().isEmpty());                       // not inside the drop
    // The report is shown after the drop returns; this polls for up to 100 × 20 ms = 2 s for it.
    for (int i = 0; i < 100 && seams::messagesShown().isEmpty(); ++i)
        QTest::qWait(20);
    // Qt's reading of a drop turns the byte into U+FFFD before the window sees it: the name is
    // shown with that mark in its place.
    EXPECT_EQ(seams::messagesShown(),
              QStringList{App::ltMsgLeftOut().arg(1).arg(tmp.path() + "/bad\uFFFD.jpg: " + App::ltLeftOutNotUtf8())});
    ::unlink(badName.constData());
}

// What the list shows, as far as a user or the code that maps rows to files can tell.
struct Shown {
    // The defaulted == compares every field, so one EXPECT_EQ catches any difference in rows,
    // status, selection or scroll position.
    QStringList files, rows;
    QString status, columnWidths;
    int selected = 0, current = 0, top = 0, left = 0, scrollWidth = 0;
    bool operator==(const Shown &) const = default;
};

// Lets gtest print both sides of a failed comparison of Shown.
std::ostream &operator<<(std::ostream &out, const Shown &s)
{
    return out << s.files.join(',').toStdString() << " | " << s.rows.join(',').toStdString() << " | "
               << s.status.toStdString() << " | " << s.columnWidths.toStdString() << " | " << s.selected << ' '
               << s.current << ' ' << s.top << ' ' << s.left << ' ' << s.scrollWidth;
}

Shown shown(Window1 *w)
{
    // Without processing pending events the scroll bars would still report the layout from before
    // the last change.
    QApplication::processEvents(); // the list lays its rows out
    QListWidget *list = w->FileList();
    Shown s;
    s.files = app().theFiles;
    for (int row = 0; row < list->count(); ++row)
        s.rows << list->item(row)->text();
    s.status = w->ProcInfo()->text();
    s.columnWidths = list->property("ColumnWidths").toString();
    s.selected = static_cast<int>(list->selectedItems().size());
    s.current = list->currentRow();
    s.top = list->verticalScrollBar()->value();
    s.left = list->horizontalScrollBar()->value();
    s.scrollWidth = list->horizontalScrollBar()->maximum();
    return s;
}

TEST_F(FileListWindow, AFileAddedToTheListShowsWhatARebuildShows)
{
    testsupport::TempDir tmp;
    // Canonical paths, so expected names match the canonical form the list stores for dropped
    // links, even if the temporary folder's own path goes through a link.
    const QString album = QDir(tmp.path()).canonicalPath() + "/album";
    ASSERT_TRUE(QDir().mkpath(album));
    QStringList listed;
    for (int i = 0; i < 60; ++i) {
        // Names run img 10, img 12 … img 128 (i * 2 + 10), which leaves gaps such as img 51 for an
        // added file to land in.
        listed << album + QStringLiteral("/img %1.jpg").arg(i * 2 + 10);
        ASSERT_TRUE(testsupport::writeFile(listed.constLast(), "x"));
    }
    // A name of 150 'W' characters, wider than the view, so adding it changes the horizontal
    // scroll range.
    const QString longName = album + "/m " + QString(150, 'W') + ".jpg";
    for (const QString &name : {album + "/a first.jpg", album + "/img 51.jpg", album + "/z last.jpg", longName})
        ASSERT_TRUE(testsupport::writeFile(name, "x"));
    // listed.at(3) is "img 16.jpg"; the link points to a file that is already listed.
    ASSERT_TRUE(QFile::link(listed.at(3), album + "/link to img 16.jpg"));

    // Cases: a file that sorts first, one in the middle, one last, one already listed, a link to a
    // listed file, and two files at once including the wide one.
    const QStringList cases[] = {
        {album + "/a first.jpg"},
        {album + "/img 51.jpg"},
        {album + "/z last.jpg"},
        {listed.at(3)},
        {album + "/link to img 16.jpg"},
        {longName, album + "/z last.jpg"},
    };
    // A fixed size on a shown window gives the list real scroll bars, so scroll positions are part
    // of what is compared.
    w->resize(765, 400);
    w->show();
    for (const QStringList &added : cases) {
        SCOPED_TRACE(added.join(',').toStdString());
        app().theFiles = listed;
        w->showFileList();
        QApplication::processEvents();
        // The user was somewhere down the list, with a row selected.
        w->FileList()->setCurrentRow(40);
        w->FileList()->scrollToBottom();
        w->FileList()->horizontalScrollBar()->setValue(30);

        w->addToFileList(added);
        const Shown afterAdd = shown(w);
        w->showFileList();
        // Adding incrementally must leave the same rows, status, selection and scroll state as a
        // full rebuild of the resulting array.
        EXPECT_EQ(afterAdd, shown(w));
    }

    // A drop of one file takes the same way.
    app().theFiles = listed;
    w->showFileList();
    w->Event_DropObject({QUrl::fromLocalFile(album + "/img 51.jpg")});
    const Shown afterDrop = shown(w);
    w->showFileList();
    EXPECT_EQ(afterDrop, shown(w));
    EXPECT_EQ(afterDrop.rows.size(), listed.size() + 1);
}

TEST_F(FileListWindow, DropsDuringABatchChangeNothing)
{
    listFiles(2);
    w->FileList()->item(1)->setSelected(true);
    // While a batch works through the files, a drop must leave both the array and the list
    // untouched.
    app().isProcessing = true;
    testsupport::TempDir tmp;
    ASSERT_TRUE(testsupport::makeJpeg(tmp.file("new.jpg")));
    w->Event_DropObject({QUrl::fromLocalFile(tmp.file("new.jpg"))});
    EXPECT_EQ(app().theFiles.size(), 2);
    EXPECT_TRUE(w->FileList()->item(1)->isSelected()); // not rebuilt
}

TEST_F(FileListWindow, BackspaceAndDeleteRemoveTheSelectedRowsAndClosePreviews)
{
    for (Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete}) {
        SCOPED_TRACE(key);
        app().theFiles.clear();
        listFiles(5);
        (new winDrawer("/elsewhere.jpg"))->show();
        w->FileList()->setFocus();
        // With no row selected the key is not handled and the list is unchanged.
        EXPECT_FALSE(press(key)) << "no row selected: passed on";
        EXPECT_EQ(app().theFiles.size(), 5);
        // Rows 1 and 3 of img 00…04 are removed, leaving 00, 02 and 04.
        select({1, 3});
        QTest::keyClick(w->FileList(), key);
        EXPECT_EQ(app().theFiles,
                  (QStringList{"/photos/img 00.jpg", "/photos/img 02.jpg", "/photos/img 04.jpg"}));
        EXPECT_EQ(w->FileList()->count(), 3);
        EXPECT_TRUE(previews().isEmpty());
    }
    // While a batch works through the list the rows stay.
    select({0});
    // With a batch running, Delete leaves the three rows in place.
    app().isProcessing = true;
    QTest::keyClick(w->FileList(), Qt::Key_Delete);
    EXPECT_EQ(app().theFiles.size(), 3);
}

TEST_F(FileListWindow, EveryKeyOnAnEmptyListClearsTheSelectionAndPassesOn)
{
    // After a reset the list holds only the placeholder row, so this selects a row that stands for
    // no file.
    w->FileList()->item(0)->setSelected(true);
    EXPECT_FALSE(w->FileList_KeyDown(w->FileList(), Qt::Key_Backspace, QString(QChar(8))));
    EXPECT_TRUE(w->FileList()->selectedItems().isEmpty());
    EXPECT_FALSE(w->FileList_KeyDown(w->FileList(), Qt::Key_V, "v"));
    EXPECT_TRUE(previews().isEmpty());
}

TEST_F(FileListWindow, PreviewKeysOpenTheSelectedFilesOnlyForTheirCharacters)
{
    listFiles(3);
    select({1});
    // A letter that is not a preview key, and Shift with no text, are both left unhandled and open
    // nothing.
    EXPECT_FALSE(w->FileList_KeyDown(w->FileList(), Qt::Key_X, "x"));
    EXPECT_FALSE(w->FileList_KeyDown(w->FileList(), Qt::Key_Shift, QString()));
    EXPECT_TRUE(previews().isEmpty());
    // The upper-case "V" also counts as a preview key, because the text is checked rather than the
    // case.
    EXPECT_TRUE(w->FileList_KeyDown(w->FileList(), Qt::Key_V, "V"));
    EXPECT_EQ(previews(), QStringList{"/photos/img 01.jpg"});
    // Again: the open preview is brought forward, not doubled.
    EXPECT_TRUE(w->FileList_KeyDown(w->FileList(), Qt::Key_Space, " "));
    EXPECT_EQ(previews().size(), 1);
    EXPECT_EQ(app().theFiles.size(), 3);
    EXPECT_TRUE(w->FileList()->item(1)->isSelected());
}

TEST_F(FileListWindow, MoreThanTenPreviewsAreConfirmedFirst)
{
    listFiles(12);
    // Exactly ten selected rows open without asking.
    select({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_TRUE(w->FileList_KeyDown(w->FileList(), Qt::Key_Return, QString(QChar(13))));
    EXPECT_EQ(previews().size(), 10);
    EXPECT_TRUE(seams::messagesShown().isEmpty());
    app().initSidebar();

    // Row 10 is added to the ten still selected, making eleven, which is above the limit and asks
    // first.
    select({10});
    seams::scriptMessageAnswers({0}); // Cancel
    EXPECT_TRUE(w->FileList_KeyDown(w->FileList(), Qt::Key_Return, QString(QChar(13))));
    EXPECT_EQ(seams::messagesShown(), QStringList{App::ltMsg10images()});
    // After Cancel, no preview window is visible.
    EXPECT_TRUE(previews().isEmpty());

    seams::scriptMessageAnswers({1}); // OK
    // Keypad Enter, here with the text character 3, is treated like Return.
    EXPECT_TRUE(w->FileList_KeyDown(w->FileList(), Qt::Key_Enter, QString(QChar(3))));
    EXPECT_EQ(previews().size(), 11);
}

TEST_F(FileListWindow, DoubleClickPreviewsTheFirstSelectedFileOnly)
{
    w->FileList()->item(0)->setSelected(true);
    // Only the placeholder row is present, so the double-click has no file to open.
    w->FileList_DoublePressed(w->FileList());
    EXPECT_TRUE(previews().isEmpty()) << "the placeholder row stands for no file";

    listFiles(4);
    // With rows 2 and 3 selected, only the first selected file, row 2, is previewed.
    select({2, 3});
    w->FileList_DoublePressed(w->FileList());
    EXPECT_EQ(previews(), QStringList{"/photos/img 02.jpg"});
}

} // namespace
