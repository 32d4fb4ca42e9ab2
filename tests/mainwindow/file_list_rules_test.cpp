// The file list's decisions over plain values, and what a drop takes from the disk.
#include "mainwindow/drop_intake.h"
#include "mainwindow/file_list_rules.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

TEST(FileListRules, SortsIgnoringCaseAndDropsOnlyExactDuplicatesAndEmptyEntries)
{
    struct Case {
        QStringList in, out;
    };
    const Case cases[] = {
        {{}, {}},
        {{"/b/x.jpg", "/a/y.jpg", "/b/x.jpg"}, {"/a/y.jpg", "/b/x.jpg"}},
        {{"/p/a.jpg", "/p/a.jpg", "/p/a.jpg"}, {"/p/a.jpg"}},
        {{"", "/z.jpg", ""}, {"/z.jpg"}},
        // Case-sensitive file names: both stay, in a stable order.
        {{"/photos/a.jpg", "/Photos/A.jpg", "/b.jpg"}, {"/b.jpg", "/Photos/A.jpg", "/photos/a.jpg"}},
        {{"/q/Ärger.jpg", "/q/apfel.jpg", "/q/Zebra.jpg"}, {"/q/apfel.jpg", "/q/Zebra.jpg", "/q/Ärger.jpg"}},
    };
    for (const Case &c : cases) {
        QStringList files = c.in;
        normalizeFileList(files);
        EXPECT_EQ(files, c.out) << c.in.join(',').toStdString();
    }
}

TEST(FileListRules, ColumnWidthIsTheWindowOrSevenPointsPerCharacter)
{
    EXPECT_EQ(fileListColumnWidth({QString(150, 'a')}, 765), 1050);
    EXPECT_EQ(fileListColumnWidth({QString(100, 'a')}, 900), 900);
    EXPECT_EQ(fileListColumnWidth({"/a.jpg"}, 500), 765);
}

TEST(FileListRules, RemovingRowsKeepsTheOthersInOrder)
{
    const QStringList files = {"/0", "/1", "/2", "/3", "/4"};
    EXPECT_EQ(withoutRows(files, {1, 3}), (QStringList{"/0", "/2", "/4"}));
    EXPECT_EQ(withoutRows(files, {}), files);
    EXPECT_EQ(withoutRows(files, {0, 1, 2, 3, 4}), QStringList());
}

TEST(FileListRules, KeysThatRemoveAndKeysThatPreview)
{
    struct Case {
        int key;
        QString text;
        FileListKey expected;
    };
    const Case cases[] = {
        {Qt::Key_Backspace, QString(QChar(8)), FileListKey::Remove},
        {Qt::Key_Delete, QString(QChar(127)), FileListKey::Remove},
        {Qt::Key_Delete, QString(), FileListKey::Remove},
        {Qt::Key_Return, QString(QChar(13)), FileListKey::Preview},
        {Qt::Key_Enter, QString(QChar(3)), FileListKey::Preview},
        {Qt::Key_Space, " ", FileListKey::Preview},
        {Qt::Key_V, "V", FileListKey::Preview},
        {Qt::Key_O, "o", FileListKey::Preview},
        {Qt::Key_S, "s", FileListKey::Preview},
        {Qt::Key_X, "x", FileListKey::Other},
        // Keys without text must not count as preview keys.
        {Qt::Key_Shift, QString(), FileListKey::Other},
        {Qt::Key_Down, QString(), FileListKey::Other},
        {Qt::Key_A, "oV", FileListKey::Other},
    };
    for (const Case &c : cases)
        EXPECT_EQ(classifyFileListKey(c.key, c.text), c.expected) << c.key << " " << c.text.toStdString();
}

TEST(DropIntake, FilesAsTheyAreFoldersByTheirAcceptedDirectChildren)
{
    testsupport::TempDir tmp;
    QDir root(tmp.path());
    ASSERT_TRUE(root.mkpath("fold er $(x)/sub"));
    const QString folder = tmp.file("fold er $(x)");
    for (const QString &name : testsupport::awkwardNames())
        ASSERT_TRUE(testsupport::makeJpeg(folder + "/" + name));
    QFile(folder + "/clip.MP4").open(QIODevice::WriteOnly);
    // Pieces of type names are no accepted extension.
    for (const char *other : {"/notes.txt", "/piece.jp", "/mp4", "/clip.mp"})
        QFile(folder + other).open(QIODevice::WriteOnly);
    ASSERT_TRUE(testsupport::makeJpeg(folder + "/sub/deeper.jpg"));
    // A link in the folder is taken by the file it leads to; a link to a folder is a folder.
    ASSERT_TRUE(testsupport::makeJpeg(tmp.file("target.jpg")));
    ASSERT_TRUE(QFile::link(tmp.file("target.jpg"), folder + "/link.jpg"));
    ASSERT_TRUE(QFile::link(folder, tmp.file("folder link")));
    const QString single = tmp.file("single `one`.txt");
    QFile(single).open(QIODevice::WriteOnly);

    QStringList paths = droppedPaths({QUrl::fromLocalFile(folder), QUrl::fromLocalFile(single),
                                      QUrl("https://example.org/a.jpg")});
    paths.sort();
    QStringList expected = {folder + "/clip.MP4", QDir(tmp.path()).canonicalPath() + "/target.jpg", single};
    for (const QString &name : testsupport::awkwardNames())
        expected.append(folder + "/" + name);
    expected.sort();
    EXPECT_EQ(paths, expected);

    const QStringList viaLink = droppedPaths({QUrl::fromLocalFile(tmp.file("folder link"))});
    EXPECT_EQ(viaLink.size(), testsupport::awkwardNames().size() + 2);
}

} // namespace
