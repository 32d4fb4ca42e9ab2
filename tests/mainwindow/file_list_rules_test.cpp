// The file list's decisions over plain values, and what a drop takes from the disk.
#include "app/app.h"
#include "mainwindow/drop_intake.h"
#include "mainwindow/file_list_rules.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>
#include <vector>

#include <unistd.h>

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

TEST(FileListRules, AFileReachedByTwoPathsIsOneEntryUnderThePathGivenFirst)
{
    // Links resolved as the file system would: two names lead to /real/a.jpg.
    const auto resolve = [](const QString &path) {
        return path == "/links/a.jpg" || path == "/alias/a.jpg" ? QStringLiteral("/real/a.jpg") : path;
    };
    struct Case {
        QStringList in, out;
    };
    const Case cases[] = {
        {{"/links/a.jpg", "/real/a.jpg", "/b.jpg"}, {"/b.jpg", "/links/a.jpg"}},
        {{"/real/a.jpg", "/alias/a.jpg", "/links/a.jpg"}, {"/real/a.jpg"}},
        {{"/alias/a.jpg", "/b.jpg", "/links/a.jpg", "/b.jpg"}, {"/alias/a.jpg", "/b.jpg"}},
    };
    for (const Case &c : cases) {
        QStringList files = c.in;
        normalizeFileList(files, resolve);
        EXPECT_EQ(files, c.out) << c.in.join(',').toStdString();
    }
}

TEST(FileListRules, PathsLeadToTheirFilesThroughLinksWithCaseKeptAndHardLinksApart)
{
    testsupport::TempDir tmp;
    const QString real = QDir(tmp.path()).canonicalPath() + "/real";
    ASSERT_TRUE(QDir().mkpath(real));
    ASSERT_TRUE(testsupport::makeJpeg(real + "/a.jpg"));
    ASSERT_TRUE(testsupport::makeJpeg(real + "/A.jpg"));
    ASSERT_EQ(::link(QFile::encodeName(real + "/a.jpg").constData(), QFile::encodeName(real + "/hard.jpg").constData()), 0);
    ASSERT_TRUE(QFile::link(real, tmp.file("folder link")));
    ASSERT_TRUE(QFile::link("real/a.jpg", tmp.file("relative.jpg")));
    ASSERT_TRUE(QFile::link(tmp.file("relative.jpg"), tmp.file("chain.jpg")));
    ASSERT_TRUE(QFile::link(tmp.file("nowhere.jpg"), tmp.file("dangling.jpg")));

    struct Case {
        QString given, resolved;
    };
    const Case cases[] = {
        {tmp.file("real/a.jpg"), real + "/a.jpg"},
        {tmp.file("folder link/a.jpg"), real + "/a.jpg"},
        {tmp.file("folder link/A.jpg"), real + "/A.jpg"},
        {tmp.file("chain.jpg"), real + "/a.jpg"},
        {tmp.file("folder link/hard.jpg"), real + "/hard.jpg"},
        {tmp.file("missing.jpg"), tmp.file("missing.jpg")},
        {tmp.file("dangling.jpg"), tmp.file("dangling.jpg")},
        {"/usr", "/usr"},
    };
    PathResolver resolve; // one for all, as in one rebuild: folders are looked up once
    for (const Case &c : cases)
        EXPECT_EQ(resolve(c.given), c.resolved) << c.given.toStdString();

    QStringList files = {tmp.file("folder link/a.jpg"), real + "/hard.jpg", tmp.file("chain.jpg"), real + "/A.jpg",
                         real + "/a.jpg"};
    normalizeFileList(files);
    EXPECT_EQ(files, (QStringList{tmp.file("folder link/a.jpg"), real + "/A.jpg", real + "/hard.jpg"}));
}

TEST(FileListRules, PathsAddedToAnOrderedListEndAsARebuildWouldLeaveThem)
{
    testsupport::TempDir tmp;
    const QString album = QDir(tmp.path()).canonicalPath() + "/album";
    ASSERT_TRUE(QDir().mkpath(album));
    for (const char *name : {"b.jpg", "D.jpg", "f.jpg", "a.jpg", "e.jpg", "z.jpg"})
        ASSERT_TRUE(testsupport::makeJpeg(album + "/" + name));
    ASSERT_TRUE(QFile::link(album + "/D.jpg", album + "/link to D.jpg"));
    ASSERT_TRUE(QFile::link(album, tmp.file("album link")));
    const QStringList listed = {album + "/f.jpg", album + "/b.jpg", album + "/D.jpg"};
    const auto in = [&](const char *name) { return album + "/" + name; };

    struct Case {
        QStringList added;
        QList<qsizetype> rows; // where the new entries are now
    };
    const Case cases[] = {
        {{in("a.jpg")}, {0}},
        {{in("e.jpg")}, {2}},
        {{in("z.jpg")}, {3}},
        {{in("D.jpg")}, {}},
        {{in("link to D.jpg")}, {}},
        {{tmp.file("album link/b.jpg")}, {}},
        // Another file by case alone: it sorts by its folded text, then before the lower case.
        {{in("B.jpg")}, {0}},
        {{"", in("z.jpg"), in("a.jpg"), in("z.jpg")}, {0, 4}},
        {{}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.added.join(',').toStdString());
        OrderedFileList order;
        QStringList files = listed;
        order.rebuild(files);
        QStringList rebuilt = files + c.added;
        normalizeFileList(rebuilt);

        // Only the new paths are resolved: the listed ones are known.
        QStringList resolved;
        PathResolver resolver;
        const auto counted = [&](const QString &path) {
            resolved << path;
            return resolver(path);
        };
        const std::optional<QList<qsizetype>> rows = order.add(files, c.added, counted);
        ASSERT_TRUE(rows.has_value());
        EXPECT_EQ(files, rebuilt);
        // Compared as vectors: Qt compares two empty lists of numbers, one with storage and
        // one without, by handing memcmp a null pointer.
        EXPECT_EQ(std::vector<qsizetype>(rows->begin(), rows->end()),
                  std::vector<qsizetype>(c.rows.begin(), c.rows.end()));
        EXPECT_EQ(resolved.size(), c.added.size() - c.added.count(QString()));

        // Again, on what the add left.
        rebuilt << in("0.jpg");
        normalizeFileList(rebuilt);
        ASSERT_TRUE(order.add(files, {in("0.jpg")}).has_value());
        EXPECT_EQ(files, rebuilt);
    }

    // A list changed since it was put in order is left to a rebuild.
    OrderedFileList order;
    QStringList files = listed;
    order.rebuild(files);
    files[0] = in("z.jpg");
    const QStringList changed = files;
    EXPECT_FALSE(order.add(files, {in("a.jpg")}).has_value());
    EXPECT_EQ(files, changed);
}

TEST(DropIntake, DroppedUrlsAreLocalOnlyOnThisHost)
{
    struct Case {
        const char *url;
        DroppedUrl::Kind kind;
        QString path;
    };
    const Case cases[] = {
        {"file:///p/a.jpg", DroppedUrl::Local, "/p/a.jpg"},
        {"file://localhost/p/a.jpg", DroppedUrl::Local, "/p/a.jpg"},
        {"file://LocalHost/usr/../q/a%20b.jpg", DroppedUrl::Local, "/q/a b.jpg"},
        // The system cannot walk through /p: neither does the drop.
        {"file:///p/../q/a.jpg", DroppedUrl::Local, "/p/../q/a.jpg"},
        {"file:///p/%C3%84rger.jpg", DroppedUrl::Local, "/p/\xC3\x84rger.jpg"},
        {"file://otherhost/x.jpg", DroppedUrl::NotLocal, ""},
        {"smb://otherhost/x.jpg", DroppedUrl::NotLocal, ""},
        {"https://example.org/a.jpg", DroppedUrl::NotLocal, ""},
        // Bytes that are not UTF-8 are kept, to be named when the file is left out.
        {"file:///p/bad%FFname.jpg", DroppedUrl::Local, "/p/bad" + QString(QChar(0xDCFF)) + "name.jpg"},
    };
    for (const Case &c : cases) {
        const DroppedUrl read = readDroppedUrl(QUrl(QString::fromLatin1(c.url)));
        EXPECT_EQ(read.kind, c.kind) << c.url;
        EXPECT_EQ(read.path, c.path) << c.url;
    }
}

TEST(DropIntake, FilesAndFoldersPassTheSameTestJudgedByTheirTargets)
{
    testsupport::TempDir tmp;
    QDir root(tmp.path());
    ASSERT_TRUE(root.mkpath("fold er $(x)/sub"));
    const QString folder = tmp.file("fold er $(x)");
    for (const QString &name : testsupport::awkwardNames())
        ASSERT_TRUE(testsupport::makeJpeg(folder + "/" + name));
    ASSERT_TRUE(testsupport::writeFile(folder + "/clip.MP4", "x"));
    // Pieces of type names are no accepted extension.
    for (const char *other : {"/notes.txt", "/piece.jp", "/mp4", "/clip.mp"})
        ASSERT_TRUE(testsupport::writeFile(folder + other, "x"));
    ASSERT_TRUE(testsupport::makeJpeg(folder + "/sub/deeper.jpg"));
    // A link in the folder is taken by the file it leads to; a link to a folder is a folder.
    ASSERT_TRUE(testsupport::makeJpeg(tmp.file("target.jpg")));
    ASSERT_TRUE(QFile::link(tmp.file("target.jpg"), folder + "/link.jpg"));
    ASSERT_TRUE(QFile::link(folder, tmp.file("folder link")));
    ASSERT_TRUE(testsupport::writeFile(tmp.file("hostname"), "machine\n"));
    ASSERT_TRUE(QFile::link(tmp.file("hostname"), tmp.file("photo.jpg")));
    ASSERT_TRUE(QFile::link(tmp.file("nowhere.jpg"), tmp.file("dangling.jpg")));
    for (const char *other : {"single `one`.txt", "archive.zip", "README"})
        ASSERT_TRUE(testsupport::writeFile(tmp.file(other), "x"));

    QList<QUrl> drop = {QUrl::fromLocalFile(folder), QUrl("https://example.org/a.jpg")};
    for (const char *refused : {"single `one`.txt", "archive.zip", "README", "photo.jpg", "dangling.jpg"})
        drop << QUrl::fromLocalFile(tmp.file(refused)) << QUrl::fromLocalFile(tmp.file(refused));
    drop << QUrl::fromLocalFile(tmp.file("target.jpg"));
    const Intake taken = droppedPaths(drop);
    QStringList expected = {folder + "/clip.MP4", QDir(tmp.path()).canonicalPath() + "/target.jpg"};
    for (const QString &name : testsupport::awkwardNames())
        expected.append(folder + "/" + name);
    expected.sort();
    QStringList paths = taken.paths;
    paths.sort();
    EXPECT_EQ(paths.size(), expected.size() + 1); // target.jpg through its link and on its own
    paths.removeDuplicates();
    EXPECT_EQ(paths, expected);
    // A link that leads nowhere is named as such, once though dropped twice: it was dropped
    // by name.
    EXPECT_EQ(taken.leftOut, (QList<LeftOutPath>{{tmp.file("dangling.jpg"), LeftOutReason::Missing, ENOENT}}));

    // The folder and a link to it give the same files once, under the folder's own path.
    QStringList both = droppedPaths({QUrl::fromLocalFile(folder), QUrl::fromLocalFile(tmp.file("folder link"))}).paths;
    EXPECT_EQ(both.size(), 2 * (testsupport::awkwardNames().size() + 2));
    normalizeFileList(both);
    both.sort();
    EXPECT_EQ(both, expected);
}

} // namespace
