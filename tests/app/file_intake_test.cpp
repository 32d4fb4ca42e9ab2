#include "app/app.h"
#include "app/file_intake.h"
#include "app/file_types.h"
#include "app/handed_paths.h"
#include "mainwindow/window1.h"
#include "platform/instance_channel.h"
#include "platform/name_text.h"
#include "platform/path_judging.h"
#include "platform/test_seams.h"
#include "later_start.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QUrl>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <vector>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The messages shown, once the first has come (a message waits until the handler that
// asked for it has returned). QtTest's QTRY_ macros would not fail a test here.
QStringList messagesOnceShown()
{
    static_cast<void>(QTest::qWaitFor([] { return !seams::messagesShown().isEmpty(); }, 10000));
    return seams::messagesShown();
}

TEST(FileTypes, TheAcceptedTypesText)
{
    const QString all = FileTypes1::All();
    EXPECT_EQ(all.size(), 154);
    QStringList names;
    QSet<QString> seen;
    for (const FileType &t : FileTypes1::entries()) {
        names << t.Name;
        // Own extensions first, then each again with "_original"; none in two entries.
        const QStringList ext = t.Extensions.split(QLatin1Char(';'));
        ASSERT_EQ(ext.size() % 2, 0) << t.Name.toStdString();
        for (int i = 0; i < ext.size() / 2; ++i)
            EXPECT_EQ(ext.at(i + ext.size() / 2), ext.at(i) + QStringLiteral("_original"));
        for (const QString &e : ext) {
            EXPECT_FALSE(seen.contains(e)) << e.toStdString();
            seen.insert(e);
        }
    }
    EXPECT_EQ(names.join(QLatin1Char(';')), all);
    EXPECT_EQ(seen.size(), 116);
}

TEST(FileTypes, TypeNamesAndTheFolderFilter)
{
    const struct {
        const char *path;
        const char *type;
        bool taken;
    } cases[] = {
        {"/p/a.jpg", "jpg", true},          {"/p/a.JPEG", "jpg", true},
        {"/p/a.jpg_original", "jpg", true}, {"/p/a.icm", "icc", true},
        {"/p/a.icc", "", true},             {"/p/a.mov", "video/quicktime", true},
        {"/p/a.M4V", "video/mp4", true},    {"/p/a.arw", "raw", true},
        {"/p/a.tif", "tiff", true},
        // Pieces of names and files without an extension are not accepted types.
        {"/p/a.jp", "", false},             {"/p/a.p", "", false},
        {"/p/a.txt", "", false},            {"/p/README", "", false},
        {"/p/photos.jpg/notes", "", false}, {"/p/.hidden", "", false},
        {"/p/video/mp4", "", false},
    };
    for (const auto &c : cases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(FileTypes1::typeNameOf(path), QString::fromUtf8(c.type)) << c.path;
        EXPECT_EQ(FileTypes1::passesFolderFilter(path), c.taken) << c.path;
    }
}

class FileIntake : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::resetApplication();
        for (const char *name : {"b photo.JPG", "a $(x) `y`.jpg_original", "notes.txt", "clip.mov", "noext", ".hidden"})
            touch(dir.file(QString::fromUtf8(name)));
        QDir(dir.path()).mkdir(QStringLiteral("sub.jpg"));
        QDir(dir.path()).mkdir(QStringLiteral("deeper"));
        touch(dir.file(QStringLiteral("deeper/inside.jpg")));
        touch(dir.file(QStringLiteral("sub.jpg/inside.jpg")));
    }
    void TearDown() override { testsupport::resetApplication(); }
    static void touch(const QString &path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QString f(const char *name) const { return dir.file(QString::fromUtf8(name)); }

    // The ways paths come in: the command line and a second start hand them to the
    // open-documents handler; the File menu's dialog for their kind; a drop on the window.
    enum Kind { Files, Folders };
    std::vector<std::function<void(const QStringList &)>> waysIn(Kind kind)
    {
        if (!running) {
            running = std::make_unique<QObject>();
            EXPECT_NE(instancechannel::listen(socket(), running.get(), takeHandedPaths), nullptr);
        }
        std::vector<std::function<void(const QStringList &)>> ways = {
            [](const QStringList &paths) { app().Event_OpenDocuments(paths); },
            [this](const QStringList &paths) {
                const instancechannel::Forwarding handover = handOverFromLaterStart(socket(), paths);
                EXPECT_TRUE(handover.answered);
                handedBack = handover.refused;
            },
            [](const QStringList &paths) {
                QList<QUrl> urls;
                for (const QString &path : paths)
                    urls << QUrl::fromLocalFile(path);
                Window1::instance()->Event_DropObject(urls);
            },
        };
        if (kind == Files)
            ways.push_back([](const QStringList &paths) {
                seams::scriptOpenFiles(paths);
                app()._FileOpenFile_Action();
            });
        else
            ways.push_back([](const QStringList &paths) {
                for (const QString &path : paths) {
                    seams::scriptFolder(path);
                    app()._FileOpenFolder_Action();
                }
            });
        return ways;
    }
    QString socket() const { return dir.file(QStringLiteral("s")); }

    testsupport::TempDir dir;
    std::unique_ptr<QObject> running;
    QList<LeftOutPath> handedBack; // what the window did not take from a later start
};

TEST_F(FileIntake, FolderGivesItsAcceptedChildrenOnly)
{
    // A subfolder is never an entry, whatever its name.
    EXPECT_EQ(acceptedChildren(dir.path()).paths,
              (QStringList{f("a $(x) `y`.jpg_original"), f("b photo.JPG"), f("clip.mov")}));
}

TEST_F(FileIntake, ChildrenAreJudgedByWhatTheirLinksLeadTo)
{
    testsupport::TempDir elsewhere;
    const QString outside = elsewhere.file(QStringLiteral("hostname"));
    touch(outside);
    const QString photo = elsewhere.file(QStringLiteral("real photo.jpg"));
    ASSERT_TRUE(testsupport::makeJpeg(photo));
    ASSERT_TRUE(QFile::link(outside, f("photo.jpg")));          // a photo's name, another file
    ASSERT_TRUE(QFile::link(elsewhere.path(), f("album.jpg"))); // a folder
    ASSERT_TRUE(QFile::link(elsewhere.file(QStringLiteral("gone.jpg")), f("gone.jpg")));
    ASSERT_TRUE(QFile::link(photo, f("alias")));                // no type of its own, a photo's target
    ASSERT_EQ(::mkfifo(QFile::encodeName(f("pipe.jpg")).constData(), 0600), 0);

    const Intake taken = acceptedChildren(dir.path());
    EXPECT_EQ(taken.paths, (QStringList{f("a $(x) `y`.jpg_original"), QFileInfo(photo).canonicalFilePath(),
                                        f("b photo.JPG"), f("clip.mov")}));
    // The pipe is not opened to find out (that would hang): it is named by what it is.
    EXPECT_EQ(taken.leftOut, (QList<LeftOutPath>{{f("pipe.jpg"), LeftOutReason::NotFileOrFolder}}));

    // Given on its own a file is taken whatever its type, but only a regular one, and a link
    // as the file it leads to.
    EXPECT_EQ(intakePaths({f("notes.txt"), f("pipe.jpg"), f("gone.jpg"), f("photo.jpg")}).paths,
              (QStringList{f("notes.txt"), QFileInfo(outside).canonicalFilePath()}));
}

// A pipe is judged by what it is, never opened to find out: opening it would wait for a
// writer, for ever. Each judging runs on a thread of its own, which the test waits on for a
// few seconds at most, so one that opens the pipe fails here at once; the test then opens
// the pipe's other end to let that thread go.
TEST_F(FileIntake, APipeIsJudgedWithoutBeingOpened)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("pipes")));
    const QString pipe = f("pipes/pipe.jpg"), link = f("pipes/link to pipe.jpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(pipe, link));
    const QList<LeftOutPath> both{{pipe, LeftOutReason::NotFileOrFolder}, {link, LeftOutReason::NotFileOrFolder}};
    const struct {
        const char *name;
        std::function<QList<LeftOutPath>()> judge;
        QList<LeftOutPath> leftOut;
    } cases[] = {
        {"named on its own", [&] { return intakePaths({pipe, link}).leftOut; }, both},
        {"dropped", [&] { return intakePaths({pipe, link}, GivenFiles::AcceptedTypes).leftOut; }, both},
        {"picked in the dialog", [&] { return pickedFiles({pipe, link}).leftOut; }, both},
        {"a folder's children", [&] { return acceptedChildren(f("pipes")).leftOut; }, {both.at(1), both.at(0)}},
        {"handed in while busy", [&] { return QList<LeftOutPath>{namedPathProblem(pipe).value(), namedPathProblem(link).value()}; }, both},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::future<QList<LeftOutPath>> judged = std::async(std::launch::async, c.judge);
        const bool ended = judged.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        EXPECT_TRUE(ended) << "the pipe was opened";
        while (judged.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            for (const int end : {O_WRONLY | O_NONBLOCK, O_RDONLY | O_NONBLOCK})
                if (const int fd = ::open(QFile::encodeName(pipe).constData(), end); fd >= 0)
                    ::close(fd);
        EXPECT_EQ(judged.get(), c.leftOut);
        if (!ended) // the next ways would wait as long
            break;
    }
}

TEST_F(FileIntake, ALinkIsListedByItsFileThroughEveryWayIn)
{
    testsupport::TempDir elsewhere;
    const QString photo = elsewhere.file(QStringLiteral("real photo.jpg"));
    ASSERT_TRUE(testsupport::makeJpeg(photo));
    const QString target = QFileInfo(photo).canonicalFilePath();
    ASSERT_TRUE(QFile::link(photo, f("link.jpg")));
    // A chain: a relative link to the link, and a link without a type of its own to that.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("chain")));
    ASSERT_TRUE(QFile::link(QStringLiteral("../link.jpg"), f("chain/step.jpg")));
    ASSERT_TRUE(QFile::link(f("chain/step.jpg"), f("chain/end")));
    // A folder reached through a link: its file is no link, and keeps the path it was given by.
    ASSERT_TRUE(QFile::link(elsewhere.path(), f("album")));
    const QString throughFolder = f("album/real photo.jpg");

    const auto ways = waysIn(Files);
    const struct {
        QStringList given;
        QString listed;
    } cases[] = {
        {{f("link.jpg")}, target},
        {{f("chain/step.jpg")}, target},
        {{f("chain/end")}, target},
        {{f("chain/end"), photo}, target},
        {{throughFolder, f("link.jpg")}, throughFolder},
    };
    for (size_t way = 0; way < ways.size(); ++way)
        for (const auto &c : cases) {
            SCOPED_TRACE(std::to_string(way) + ": " + c.given.join(QLatin1Char(',')).toStdString());
            app().theFiles.clear();
            ways[way](c.given);
            EXPECT_EQ(app().theFiles, QStringList{c.listed});
        }
}

TEST_F(FileIntake, ADotDotAfterALinkLeadsWhereTheSystemGoesThroughEveryWayIn)
{
    // x/link leads to real/inner: x/link/.. is real, where a.jpg is another file than x's.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("x")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("real/inner")));
    ASSERT_TRUE(testsupport::makeJpeg(f("x/a.jpg")));
    ASSERT_TRUE(testsupport::makeJpeg(f("real/a.jpg")));
    ASSERT_TRUE(QFile::link(QStringLiteral("../real/inner"), f("x/link")));
    const QString real = QFileInfo(f("real")).canonicalFilePath();

    for (const auto &way : waysIn(Files)) {
        app().theFiles.clear();
        way({f("x/link/../a.jpg")});
        EXPECT_EQ(app().theFiles, QStringList{real + "/a.jpg"});
    }
    // A folder named that way gives the children of the folder the system opens.
    for (const auto &way : waysIn(Folders)) {
        app().theFiles.clear();
        way({f("x/link/..")});
        EXPECT_EQ(app().theFiles, QStringList{real + "/a.jpg"});
    }

    // A path from the command line: relative to the current folder, and only what follows
    // the last ".." stays as given.
    const QString before = QDir::currentPath();
    const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
    ASSERT_TRUE(QDir::setCurrent(f("x")));
    const QString here = QDir::currentPath();
    const QString top = QFileInfo(dir.path()).canonicalFilePath();
    const struct {
        QString given, opened;
    } cases[] = {
        {"link/../a.jpg", real + "/a.jpg"},
        {"./a.jpg", here + "/a.jpg"},
        {"link/../../x/./link//../a.jpg", real + "/a.jpg"},
        {"link/../inner/../../x/a.jpg", top + "/x/a.jpg"},
        {f("x/link/../../x/a.jpg"), top + "/x/a.jpg"},
        {"/..", "/"},
        {"/../tmp", "/tmp"},
        {"gone/../a.jpg", here + "/gone/../a.jpg"}, // leads nowhere, as the system finds too
    };
    for (const auto &c : cases)
        EXPECT_EQ(systemPath(c.given), c.opened) << c.given.toStdString();
    EXPECT_EQ(intakePaths({"link/../a.jpg", "link/.."}).paths, (QStringList{real + "/a.jpg", real + "/a.jpg"}));
}

TEST_F(FileIntake, TheWaitCursorShowsWhileTheListIsFilledAndGoesAfterwards)
{
    QList<int> shapes; // the cursor each time rows went into the list
    QObject::connect(Window1::instance()->FileList()->model(), &QAbstractItemModel::rowsInserted, [&shapes] {
        shapes << (QApplication::overrideCursor() ? int(QApplication::overrideCursor()->shape()) : -1);
    });
    for (const Kind kind : {Files, Folders})
        for (const auto &way : waysIn(kind)) {
            app().theFiles.clear();
            shapes.clear();
            way({kind == Files ? f("clip.mov") : dir.path()});
            ASSERT_FALSE(app().theFiles.isEmpty());
            EXPECT_EQ(shapes, QList<int>{Qt::WaitCursor});
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        }
}

// What a folder holds that has an accepted type but cannot be taken -- a name that is not
// UTF-8, a pipe -- is named with its reason through every way a folder comes in, and a later
// start hears of it too; children of other types are passed over without a word.
TEST_F(FileIntake, AFolderNamesTheChildrenItCannotGive)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("album")));
    ASSERT_TRUE(testsupport::makeJpeg(f("album/good.jpg")));
    // An old Latin-1 name, made through the byte path, and pipes, made as pipes.
    const QByteArray album = QFile::encodeName(f("album"));
    for (const QByteArray &name : {QByteArray("/caf\xe9 $(x) 'q'\xff.jpg"), QByteArray("/r\xe9sum\xe9.txt")}) {
        const int fd = ::open((album + name).constData(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    for (const char *name : {"album/pipe \"ä\" $(x).jpg", "album/pipe.txt"})
        ASSERT_EQ(::mkfifo(QFile::encodeName(f(name)).constData(), 0600), 0);
    const auto clean = qScopeGuard([&] { // the temporary folder's clean-up cannot name them
        ::unlink((album + "/caf\xe9 $(x) 'q'\xff.jpg").constData());
        ::unlink((album + "/r\xe9sum\xe9.txt").constData());
    });
    const QString latin1 = QStringLiteral("$'") + f("album") + QStringLiteral("/caf\\xe9 $(x) \\'q\\'\\xff.jpg'");
    const QString message = App::ltMsgLeftOut().arg(2).arg(
        latin1 + QStringLiteral(": ") + App::ltLeftOutNotUtf8() + QStringLiteral("\n\n") + f("album/pipe \"ä\" $(x).jpg")
        + QStringLiteral(": ") + App::ltLeftOutNotRegular());

    Window1::instance()->show();
    const auto ways = waysIn(Folders);
    for (size_t way = 0; way < ways.size(); ++way) {
        SCOPED_TRACE(way);
        app().theFiles.clear();
        handedBack.clear();
        seams::scriptMessageAnswers({1});
        ways[way]({f("album")});
        EXPECT_EQ(app().theFiles, QStringList{f("album/good.jpg")});
        EXPECT_EQ(messagesOnceShown(), QStringList{message});
        seams::messagesShown().clear();
        if (way == 1) { // the later start
            EXPECT_EQ(handedBack, (QList<LeftOutPath>{
                                      {f("album") + QStringLiteral("/caf") + QChar(0xDCE9) + QStringLiteral(" $(x) 'q'")
                                           + QChar(0xDCFF) + QStringLiteral(".jpg"),
                                       LeftOutReason::NotUtf8},
                                      {f("album/pipe \"ä\" $(x).jpg"), LeftOutReason::NotFileOrFolder}}));
        }
    }
}

// A pipe named on its own and met again inside a folder also named is one path left out,
// named once, through every way that takes several paths at once.
TEST_F(FileIntake, APathNamedTwiceIsLeftOutOnce)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("album")));
    ASSERT_TRUE(testsupport::makeJpeg(f("album/good.jpg")));
    const QString pipe = f("album/fifo_plain.jpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString message = App::ltMsgLeftOut().arg(1).arg(pipe + QStringLiteral(": ") + App::ltLeftOutNotRegular());

    Window1::instance()->show();
    const auto ways = waysIn(Files);
    for (size_t way = 0; way < 3; ++way) { // the command line, a later start, a drop
        SCOPED_TRACE(way);
        app().theFiles.clear();
        handedBack.clear();
        seams::scriptMessageAnswers({1});
        ways[way]({f("album"), pipe, f("album")});
        EXPECT_EQ(app().theFiles, QStringList{f("album/good.jpg")});
        EXPECT_EQ(messagesOnceShown(), QStringList{message});
        seams::messagesShown().clear();
        if (way == 1) { // the later start
            EXPECT_EQ(handedBack, (QList<LeftOutPath>{{pipe, LeftOutReason::NotFileOrFolder}}));
        }
    }
}

// A file named on its own that cannot be taken is named with its reason whatever its type: a
// pipe, a name that leads nowhere, a name that is not UTF-8 in the form each way brings it
// (the bytes themselves from the command line; from a drop and the file dialog, Qt has put
// U+FFFD in their place before the window sees the name).
TEST_F(FileIntake, AFileNamedOnItsOwnThatCannotBeTakenIsNamedWithItsReason)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(f("named pipe 'q' $(x).txt")).constData(), 0600), 0);
    const QString pipe = f("named pipe 'q' $(x).txt"), gone = f("gone ä.jpg");
    const QString missing = App::ltLeftOutMissing().arg(qt_error_string(ENOENT));
    const QString pipeAndGone = App::ltMsgLeftOut().arg(2).arg(pipe + QStringLiteral(": ") + App::ltLeftOutNotRegular()
                                                              + QStringLiteral("\n\n") + gone + QStringLiteral(": ") + missing);
    Window1::instance()->show();
    for (const auto &way : waysIn(Files)) {
        app().theFiles.clear();
        seams::scriptMessageAnswers({1});
        way({f("clip.mov"), pipe, gone});
        EXPECT_EQ(app().theFiles, QStringList{f("clip.mov")});
        EXPECT_EQ(messagesOnceShown(), QStringList{pipeAndGone});
        seams::messagesShown().clear();
    }

    const QByteArray bytes = QFile::encodeName(dir.path()) + "/caf\xe9.jpg";
    const int fd = ::open(bytes.constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const auto clean = qScopeGuard([&] { ::unlink(bytes.constData()); });
    const QString shown = QStringLiteral("$'") + dir.path() + QStringLiteral("/caf\\xe9.jpg'");
    const QString lost = dir.path() + QStringLiteral("/caf\uFFFD.jpg");
    const struct {
        const char *name;
        std::function<void()> way;
        QString shown;
    } cases[] = {
        {"command line", [&] { app().Event_OpenDocuments({nameKeepingBytes(bytes)}); }, shown},
        {"a drop", [&] { Window1::instance()->Event_DropObject({QUrl::fromLocalFile(QFile::decodeName(bytes))}); }, lost},
        {"Add files...", [&] { seams::scriptOpenFiles({QFile::decodeName(bytes)}); app()._FileOpenFile_Action(); }, lost},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        app().theFiles.clear();
        seams::scriptMessageAnswers({1});
        c.way();
        EXPECT_TRUE(app().theFiles.isEmpty());
        EXPECT_EQ(messagesOnceShown(), QStringList{App::ltMsgLeftOut().arg(1).arg(c.shown + QStringLiteral(": ") + App::ltLeftOutNotUtf8())});
        seams::messagesShown().clear();
    }
}

// Names are shown one to a line so that each can be told apart and found: as they are when
// they hold only printable letters, otherwise in the shell's $'...' quoting, which the shell
// reads back as the very bytes of the name.
TEST(NameDisplay, OddNamesAreQuotedSoThatTheShellReadsBackTheirBytes)
{
    const struct {
        QByteArray bytes;
        QString shown;
    } cases[] = {
        {"/photos/a b $(x) `y` \"q\" 'x'.jpg", QStringLiteral("/photos/a b $(x) `y` \"q\" 'x'.jpg")},
        {"/photos/B\xc3\xbc" "cher.jpg", QStringLiteral("/photos/Bücher.jpg")},
        {"/photos/two\nlines.jpg", QStringLiteral("$'/photos/two\\nlines.jpg'")},
        {"/photos/tab\tit's.jpg", QStringLiteral("$'/photos/tab\\tit\\'s.jpg'")},
        {"/photos/bad\xff\xfe.jpg", QStringLiteral("$'/photos/bad\\xff\\xfe.jpg'")},
        {"/photos/cut \xc3.jpg", QStringLiteral("$'/photos/cut \\xc3.jpg'")},
        {"/photos/bell\x07 back\\slash.jpg", QStringLiteral("$'/photos/bell\\x07 back\\\\slash.jpg'")},
        {"/photos/line\xe2\x80\xa8sep.jpg", QStringLiteral("$'/photos/line\\u2028sep.jpg'")},
        // Invisible: an emoji's joiner, a direction mark, a control character past U+007F.
        {"/photos/\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb.jpg", QStringLiteral("$'/photos/\U0001F469\\u200d\U0001F4BB.jpg'")},
        {"/photos/a\xe2\x80\xaegpj.exe", QStringLiteral("$'/photos/a\\u202egpj.exe'")},
        {"/photos/next\xc2\x85line.jpg", QStringLiteral("$'/photos/next\\u0085line.jpg'")},
        {"$'x'.jpg", QStringLiteral("$'$\\'x\\'.jpg'")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        EXPECT_EQ(displayedName(nameKeepingBytes(c.bytes)), c.shown);
        if (!c.shown.startsWith(QStringLiteral("$'")))
            continue;
        QProcess shell;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        shell.setProcessEnvironment(environment);
        shell.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("printf %s ") + c.shown});
        ASSERT_TRUE(shell.waitForFinished(60000));
        EXPECT_EQ(shell.readAllStandardOutput(), c.bytes);
    }
}

// While it lives, files are looked up as an ordinary user looks them up: as root (who
// enters every folder), with the file-system identity of the user nobody, on this thread.
class LookedUpAsOrdinaryUser {
public:
    LookedUpAsOrdinaryUser()
    {
        if (::geteuid() == 0)
            ::setfsuid(65534);
    }
    ~LookedUpAsOrdinaryUser()
    {
        if (::geteuid() == 0)
            ::setfsuid(0);
    }
    LookedUpAsOrdinaryUser(const LookedUpAsOrdinaryUser &) = delete;
    LookedUpAsOrdinaryUser &operator=(const LookedUpAsOrdinaryUser &) = delete;
};

// Files in folders the user may not enter, links into them, and the folders themselves:
// each way in leaves them out and names every one of them, whole, with the system's reason,
// in one message after the intake, the reason they share said once with their count and a
// hint that fits it. A name that leads nowhere is named so too, with a hint of its own.
TEST_F(FileIntake, PathsThatCannotBeReachedAreNamedWithTheirReason)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("open")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("shut 'a'")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("none")));
    for (const char *name : {"open/a.jpg", "shut 'a'/b.jpg", "shut 'a'/c.jpg", "none/d.jpg"})
        ASSERT_TRUE(testsupport::makeJpeg(f(name)));
    ASSERT_TRUE(QFile::link(f("shut 'a'/b.jpg"), f("link.jpg")));
    // The user may look into "shut 'a'" but not enter it; "none" not even look into.
    const auto mode = [](const QString &path, mode_t m) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), m), 0); };
    mode(dir.path(), 0755);
    mode(f("shut 'a'"), 0644);
    mode(f("none"), 0);
    const auto back = qScopeGuard([&] {
        mode(f("shut 'a'"), 0755);
        mode(f("none"), 0755);
    });
    const QString denied = App::ltLeftOutDenied().arg(qt_error_string(EACCES));
    const QString missing = f("missing.jpg") + ": " + App::ltLeftOutMissing().arg(qt_error_string(ENOENT));
    const auto message = [&](const QStringList &paths, bool withMissing) {
        const QString shared = paths.size() == 1 ? paths.constFirst() + ": " + denied
                                                 : App::ltSharedReason().arg(QString::number(paths.size()), denied)
                                                       + '\n' + paths.join('\n');
        return App::ltMsgLeftOut()
            .arg(paths.size() + (withMissing ? 1 : 0))
            .arg(shared + (withMissing ? "\n\n" + missing : QString()));
    };

    const QStringList files{f("open/a.jpg"), f("shut 'a'/b.jpg"), f("link.jpg"), f("none/d.jpg"), f("missing.jpg")};
    const QStringList filesLeftOut{f("shut 'a'/b.jpg"), f("link.jpg"), f("none/d.jpg")};
    const QStringList folders{f("open"), f("shut 'a'"), f("none")};
    const QStringList foldersLeftOut{f("shut 'a'"), f("none")};
    const struct {
        const char *name;
        std::function<void()> way;
        QStringList listed;
        QString message;
    } cases[] = {
        {"command line or second start", [&] { app().Event_OpenDocuments(files + folders); },
         {f("open/a.jpg")}, message(filesLeftOut + foldersLeftOut, true)},
        {"Add files...", [&] { seams::scriptOpenFiles(files); app()._FileOpenFile_Action(); },
         {f("open/a.jpg")}, message(filesLeftOut, true)},
        {"Add a folder...", [&] { seams::scriptFolder(f("none")); app()._FileOpenFolder_Action(); },
         {}, message({f("none")}, false)},
        {"a drop", [&] {
             QList<QUrl> urls;
             for (const QString &path : files + folders)
                 urls << QUrl::fromLocalFile(path);
             Window1::instance()->Event_DropObject(urls);
         }, {f("open/a.jpg")}, message(filesLeftOut + foldersLeftOut, true)},
    };
    Window1::instance()->show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        app().theFiles.clear();
        seams::scriptMessageAnswers({1});
        {
            const LookedUpAsOrdinaryUser asUser;
            c.way();
        }
        EXPECT_EQ(app().theFiles, c.listed);
        EXPECT_EQ(messagesOnceShown(), QStringList{c.message});
        seams::messagesShown().clear();
    }
    EXPECT_EQ(message({"/p"}, false), "1 file(s) or folder(s) left out:\n/p: Permission denied (check that you may enter every folder on the way)");
    EXPECT_EQ(qt_error_string(ENOENT), QStringLiteral("No such file or directory"));
}

TEST_F(FileIntake, OpenDocumentsTakesFilesAsTheyAreAndFoldersFiltered)
{
    Window1::instance()->show();
    EXPECT_TRUE(app().Event_OpenDocuments({f("notes.txt"), dir.path(), f("notes.txt"), f("missing.jpg")}));
    EXPECT_EQ(app().theFiles, (QStringList{f("a $(x) `y`.jpg_original"), f("b photo.JPG"), f("clip.mov"),
                                           f("notes.txt")}));
    EXPECT_EQ(Window1::instance()->ProcInfo()->text(), App::ltNumFilRead() + QStringLiteral(" : 4."));

    // Nothing to add to an empty list still reports the count.
    testsupport::resetApplication();
    EXPECT_TRUE(app().Event_OpenDocuments({f("deeper")}) );
    EXPECT_EQ(app().theFiles, QStringList{f("deeper/inside.jpg")});
    app().theFiles.clear();
    EXPECT_TRUE(app().Event_OpenDocuments({f("missing.jpg")}));
    EXPECT_EQ(Window1::instance()->ProcInfo()->text(), App::ltNumFilRead() + QStringLiteral(" : 0."));
}

TEST_F(FileIntake, RefusedWhileABatchRuns)
{
    app().theFiles = QStringList{f("clip.mov")};
    app().isProcessing = true;
    EXPECT_FALSE(app().Event_OpenDocuments({f("notes.txt")}));
    seams::scriptOpenFiles({f("b photo.JPG")});
    EXPECT_FALSE(app()._FileOpenFile_Action());
    seams::scriptFolder(dir.path());
    EXPECT_FALSE(app()._FileOpenFolder_Action());
    EXPECT_EQ(app().theFiles, QStringList{f("clip.mov")});
}

TEST_F(FileIntake, MenuDialogsAddTheChoiceOrNothingWhenCancelled)
{
    seams::scriptOpenFiles({f("clip.mov"), f("b photo.JPG")});
    EXPECT_FALSE(app()._FileOpenFile_Action());
    EXPECT_EQ(app().theFiles, (QStringList{f("b photo.JPG"), f("clip.mov")}));

    seams::scriptFolder(dir.path()); // the same files again are listed once
    EXPECT_FALSE(app()._FileOpenFolder_Action());
    EXPECT_EQ(app().theFiles.size(), 3);

    seams::scriptOpenFiles({});
    EXPECT_FALSE(app()._FileOpenFile_Action());
    seams::scriptFolder(QString());
    EXPECT_FALSE(app()._FileOpenFolder_Action());
    EXPECT_EQ(app().theFiles.size(), 3);
}

} // namespace
