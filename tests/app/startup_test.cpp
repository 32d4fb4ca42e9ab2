#include "app/app.h"
#include "app/menu_bar.h"
#include "app/message_dialog.h"
#include "app/product_page.h"
#include "app/startup_steps.h"
#include "app/tool_lookup.h"
#include "app/writable_tags.h"
#include "mainwindow/window1.h"
#include "platform/name_text.h"
#include "platform/test_seams.h"
#include "platform/tool_orphans.h"
#include "test_support.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QListWidget>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Writes an executable stand-in script (for error paths the real tool cannot show).
QString makeScript(const QString &path, const QByteArray &body)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write("#!/bin/sh\n" + body);
    f.close();
    f.setPermissions(f.permissions() | QFile::ExeOwner);
    return path;
}

TEST(ToolLookup, StoredPathThenSearchPathThenFixedFolders)
{
    testsupport::TempDir dir;
    const QString stored = makeScript(dir.file(QStringLiteral("my exiftool")), "exit 0\n");
    const QString elsewhere = makeScript(dir.file(QStringLiteral("tool")), "exit 0\n");
    const auto nowhere = [](const QString &) { return QString(); };

    // A usable stored path wins, whatever the search path says.
    EXPECT_EQ(findTool(stored, exiftoolSearch(), nowhere), stored);
    // A stored path that is not the tool, not executable, a folder or empty is passed over.
    QFile::setPermissions(elsewhere, QFile::ReadOwner);
    for (const QString &bad : {elsewhere, dir.path(), dir.file(QStringLiteral("exiftool-gone")), QString()})
        EXPECT_EQ(findTool(bad, ToolSearch{"exiftool", {"exiftool"}, {}}, nowhere), QString()) << bad.toStdString();

    // The search path, then the fixed folders, for each program in turn (simple_dcraw first).
    const auto onPath = [&](const QString &program) {
        return program == QLatin1String("dcraw") ? QStandardPaths::findExecutable(program) : QString();
    };
    const QString raw = findTool(QString(), ToolSearch{"dcraw", {"simple_dcraw", "dcraw"}, {}}, onPath);
    EXPECT_TRUE(raw.endsWith(QLatin1String("/dcraw"))) << raw.toStdString();
    EXPECT_EQ(findTool(QString(), ToolSearch{"dcraw", {"simple_dcraw", "dcraw"}, {"/usr/bin"}}, nowhere),
              QStringLiteral("/usr/bin/simple_dcraw"));
    // A raw-tool path names "dcraw" in either tool's name.
    EXPECT_TRUE(isUsableTool(QStringLiteral("/usr/bin/simple_dcraw"), QStringLiteral("dcraw")));
}

TEST(WritableTags, ParsesTheListAndRefusesAnythingElse)
{
    EXPECT_EQ(parseWritableTags(QStringLiteral("Writable tags:\n  Zeta Alpha\n  beta\tGamma \n")),
              (QStringList{"alpha", "beta", "gamma", "zeta"}));
    EXPECT_EQ(parseWritableTags(QStringLiteral("WRITABLE TAGS:")), QStringList{});
    EXPECT_EQ(parseWritableTags(QStringLiteral("writable tags:   a          b")), (QStringList{"a", "b"}));
    for (const char *bad : {"", "writable", "oneword", "Error: something went wrong", "sh: exiftool: not found"})
        EXPECT_FALSE(parseWritableTags(QString::fromLatin1(bad)).has_value()) << bad;

    // The group lists that follow the tag list in the same output.
    const QString both = QStringLiteral("Writable tags:\n  Title Artist\nGroups in family 0:\n  EXIF XMP\n"
                                        "  IPTC\nGroups in family 1:\n  XMP-dc EXIF\n");
    EXPECT_EQ(parseWritableTags(both), (QStringList{"artist", "title"}));
    EXPECT_EQ(parseTagGroups(both), (QStringList{"exif", "iptc", "xmp", "xmp-dc"}));
    EXPECT_EQ(parseTagGroups(QStringLiteral("Writable tags:\n  Title Artist\n")), QStringList{});
}

class Startup : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::resetApplication();
        // The update check runs against a port where nothing listens.
        setProductPageForTesting(QUrl(QStringLiteral("http://127.0.0.1:9/products/tarvelin/")));
    }
    void TearDown() override
    {
        testsupport::resetApplication();
        setProductPageForTesting(QUrl());
    }
};

TEST_F(Startup, OpeningFindsTheToolsAndLearnsTheWritableTags)
{
    // Favourite tags in the preference file, one of them an ExifTool option.
    app().setOwnTags = {QStringLiteral("Artist"), QStringLiteral("TagsFromFile")};
    app().Preferences(QStringLiteral("S"));
    app().setOwnTags.clear();
    ASSERT_TRUE(app().Event_Opening());
    App &a = app();
    EXPECT_TRUE(Window1::exists() && Window1::instance()->isVisible());
    EXPECT_EQ(a.pathToExiftool, QStandardPaths::findExecutable(QStringLiteral("exiftool")));
    EXPECT_FALSE(a.pathToffmpeg.isEmpty());
    EXPECT_TRUE(a.pathTodcraw.contains(QLatin1String("dcraw")));
    EXPECT_GT(a.exifTags.size(), 1000);
    EXPECT_TRUE(a.exifTags.contains(QStringLiteral("datetimeoriginal")));
    EXPECT_TRUE(std::is_sorted(a.exifTags.begin(), a.exifTags.end()));
    EXPECT_FALSE(a.exifTags.contains(QStringLiteral("writable")));
    EXPECT_FALSE(a.exifTags.contains(QStringLiteral("groups")));
    for (const char *group : {"exif", "iptc", "xmp", "xmp-dc", "ifd0", "author"})
        EXPECT_TRUE(a.exifGroups.contains(QLatin1String(group))) << group;
    // The favourites entered the grid before the names were known, and were checked then.
    QTableWidget *grid = Window1::instance()->EditOwnTags();
    EXPECT_EQ(grid->item(0, 0)->text(), "Artist");
    EXPECT_EQ(grid->item(1, 0)->text(), "? TagsFromFile");
    EXPECT_EQ(a.previewWin, (QList<qint64>{0, 0, 0}));
    EXPECT_TRUE(a.theFiles.isEmpty());
    EXPECT_TRUE(a.pathToSetfile.isEmpty() && a.pathToGetfile.isEmpty());
    EXPECT_TRUE(a.pathToTemp.endsWith(QLatin1Char('/')));
    EXPECT_EQ(QFileInfo(a.pathToTemp).permissions() & 0x0077, 0); // nobody else may enter
    EXPECT_GT(a.osversion, 0);
    EXPECT_FALSE(a.osversionText.isEmpty());
    EXPECT_TRUE(seams::messagesShown().isEmpty());
    // The keyboard starts in the file list, where Tab's round starts, also after start-up held
    // the window: the window keeps it there for when it is active, rather than leave the place
    // to Qt's first choice.
    EXPECT_EQ(Window1::instance()->focusWidget(), Window1::instance()->FileList());
    QApplication::setActiveWindow(Window1::instance());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window1::instance()));
    EXPECT_EQ(QApplication::focusWidget(), Window1::instance()->FileList());
}

TEST_F(Startup, UnusableExifToolShowsOneMessageAndFails)
{
    testsupport::TempDir dir;
    // The stored path is a tool that prints no tag list.
    const QString broken = makeScript(dir.file(QStringLiteral("exiftool")), "echo 'Error: broken' >&2; exit 1\n");
    app().pathToExiftool = broken;
    app().Preferences(QStringLiteral("S")); // the preference file now holds it
    seams::scriptMessageAnswers({1, 1});
    EXPECT_FALSE(app().Event_Opening());
    EXPECT_EQ(seams::messagesShown(), QStringList{App::ltMsgExiftool2()});
}

// A stand-in ExifTool that leaves a mark once it runs, then holds its answer until the test
// lets it go (the file "go" appears) and answers as the real one does. Its process id is in
// "pid".
QString heldExifTool(const testsupport::TempDir &dir)
{
    const QString path = dir.file(QStringLiteral("exiftool"));
    const QString real = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    const auto q = [&dir](const char *name) { return shellQuoteWord(dir.file(QLatin1String(name))); };
    testsupport::writeShellScript(path, QStringLiteral("echo $$ > %1\n: > %2\nwhile [ ! -e %3 ]; do sleep 0.05; done\n"
                                                       "exec %4 \"$@\"\n")
                                            .arg(q("pid"), q("started"), q("go"), shellQuoteWord(real)));
    return path;
}

// Calls `act` once, from the event loop, as soon as `state` answers true. The timer only
// looks: what the test waits for is that state.
std::unique_ptr<QTimer> onceTrue(std::function<bool()> state, std::function<void()> act)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(10);
    QObject::connect(timer.get(), &QTimer::timeout, [t = timer.get(), state, act] {
        if (!state())
            return;
        t->stop();
        act();
    });
    timer->start();
    return timer;
}

std::unique_ptr<QTimer> onceExists(const QString &marker, std::function<void()> act)
{
    return onceTrue([marker] { return QFileInfo::exists(marker); }, std::move(act));
}

// Whether `window` is kept in front of the main window by the window manager.
bool keptAboveMainWindow(const QWidget *window)
{
    return window && window->windowHandle() && Window1::exists()
           && window->windowHandle()->transientParent() == Window1::instance()->windowHandle();
}

TEST_F(Startup, ASlowExifToolIsWaitedForWithTheWindowAlive)
{
    testsupport::TempDir dir;
    app().pathToExiftool = heldExifTool(dir);
    app().Preferences(QStringLiteral("S"));
    struct {
        bool looked = false, windowShownAndOff = false, quitOn = false, openOff = false, waitCursor = false;
        bool noticeAbove = false, handedInTaken = true;
        QString notice;
        QStringList listed;
    } seen;
    // A photo that a second start hands in while start-up waits.
    const QString photo = dir.file(QStringLiteral("handed in.jpg"));
    ASSERT_TRUE(testsupport::makeJpeg(photo));
    const auto watcher = onceExists(dir.file(QStringLiteral("started")), [&] {
        seen.looked = true;
        seen.windowShownAndOff =
            Window1::exists() && Window1::instance()->isVisible() && !Window1::instance()->isEnabled();
        seen.quitOn = MenuBar1::item(QStringLiteral("FileQuit"))->isEnabled();
        seen.openOff = !MenuBar1::item(QStringLiteral("FileOpenFile"))->isEnabled();
        seen.waitCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        if (Message *notice = Message::current(); notice && notice->isNotice() && notice->isVisible()) {
            seen.notice = notice->StaticText1()->text();
            seen.noticeAbove = keptAboveMainWindow(notice);
        }
        seen.handedInTaken = app().Event_OpenDocuments({photo});
        seen.listed = app().theFiles;
        testsupport::writeFile(dir.file(QStringLiteral("go")), {});
    });

    seams::scriptMessageAnswers({1});  // none is wanted; one would fail the checks below, not hang
    ASSERT_TRUE(app().Event_Opening());
    // The event loop turned while ExifTool was held, and the window said what it waited for.
    EXPECT_TRUE(seen.looked);
    EXPECT_TRUE(seen.windowShownAndOff);
    EXPECT_TRUE(seen.quitOn);
    EXPECT_TRUE(seen.openOff);
    EXPECT_TRUE(seen.waitCursor);
    EXPECT_EQ(seen.notice, App::ltMsgExiftoolWait());
    // A click on the greyed window must not cover the only words there are.
    EXPECT_TRUE(seen.noticeAbove);
    // Files handed in meanwhile are refused, not put into the greyed list; once start-up
    // has ended they are taken.
    EXPECT_FALSE(seen.handedInTaken);
    EXPECT_TRUE(seen.listed.isEmpty());
    EXPECT_TRUE(app().theFiles.isEmpty());
    // The list came whole, and the window is as it was.
    EXPECT_TRUE(app().exifTags.contains(QStringLiteral("datetimeoriginal")));
    EXPECT_TRUE(Window1::instance()->isEnabled());
    EXPECT_TRUE(MenuBar1::item(QStringLiteral("FileOpenFile"))->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(!Message::current() || !Message::current()->isVisible());
    EXPECT_TRUE(seams::messagesShown().isEmpty());
    EXPECT_TRUE(app().Event_OpenDocuments({photo}));
    EXPECT_EQ(app().theFiles, QStringList{photo});
}

TEST_F(Startup, QuitWhileWaitingForExifToolEndsStartUpAndExifTool)
{
    testsupport::TempDir dir;
    app().pathToExiftool = heldExifTool(dir);  // never let go
    app().Preferences(QStringLiteral("S"));
    const auto watcher = onceExists(dir.file(QStringLiteral("started")),
                                    [] { MenuBar1::item(QStringLiteral("FileQuit"))->trigger(); });
    seams::scriptMessageAnswers({1});
    EXPECT_FALSE(app().Event_Opening());
    EXPECT_TRUE(seams::messagesShown().isEmpty());  // the user's own end: nothing to tell
    EXPECT_FALSE(Window1::exists());
    const pid_t standIn = testsupport::contentOf(dir.file(QStringLiteral("pid"))).trimmed().toInt();
    ASSERT_GT(standIn, 0);
    EXPECT_NE(::kill(standIn, 0), 0) << "the stand-in still runs";
}

TEST_F(Startup, AListEndedAtALimitIsToldAsSuchNotAsABrokenExifTool)
{
    const struct {
        const char *script;
        int timeLimitMs;
        QString message;
    } cases[] = {
        {"exec sleep 1000\n", 300, App::ltMsgExiftoolSlow().arg(QStringLiteral("0.3"))},
        {"printf 'Writable tags:\\n'\nexec yes ' SomeTag'\n", 0, App::ltMsgExiftoolFlood().arg(QStringLiteral("8"))},
    };
    for (const auto &c : cases) {
        testsupport::resetApplication();
        testsupport::TempDir dir;
        const QString tool = dir.file(QStringLiteral("exiftool"));
        ASSERT_TRUE(testsupport::writeShellScript(tool, QString::fromLatin1(c.script)));
        app().pathToExiftool = tool;
        app().Preferences(QStringLiteral("S"));
        setWritableTagsTimeLimitForTesting(c.timeLimitMs);
        seams::scriptMessageAnswers({1});
        EXPECT_FALSE(app().Event_Opening()) << c.script;
        setWritableTagsTimeLimitForTesting(0);
        EXPECT_EQ(seams::messagesShown(), QStringList{c.message}) << c.script;
    }
}

// The program quits once the message that it cannot start is answered: until then a file
// list or a job begun would be cut off, so only Quit works, and the message stays in front of
// the greyed window.
TEST_F(Startup, UnderTheMessageThatStartUpFailedOnlyQuitWorks)
{
    testsupport::TempDir dir;
    const QString tool = dir.file(QStringLiteral("exiftool"));
    ASSERT_TRUE(testsupport::writeShellScript(tool, QStringLiteral("exec sleep 1000\n")));
    const QString photo = dir.file(QStringLiteral("a photo.jpg"));
    ASSERT_TRUE(testsupport::makeJpeg(photo));
    app().pathToExiftool = tool;
    app().Preferences(QStringLiteral("S"));
    setWritableTagsTimeLimitForTesting(300);
    App::bindMenuHandlers();

    struct {
        QString message;
        bool windowOff = false, onlyQuitOn = false, messageAbove = false;
    } seen;
    const auto failed = [] {
        const Message *shown = Message::current();
        return shown && shown->isVisible() && !shown->isNotice();
    };
    const auto watcher = onceTrue(failed, [&] {
        Message *shown = Message::current();
        seen.message = shown->StaticText1()->text();
        seen.windowOff = Window1::exists() && Window1::instance()->isVisible() && !Window1::instance()->isEnabled();
        seen.onlyQuitOn = MenuBar1::item(QStringLiteral("FileQuit"))->isEnabled();
        for (const char *command : {"FileOpenFile", "FileOpenFolder", "About", "Preferences"})
            seen.onlyQuitOn = seen.onlyQuitOn && !MenuBar1::item(QLatin1String(command))->isEnabled();
        seen.messageAbove = keptAboveMainWindow(shown);
        // The user picks a photo with Ctrl+O, which the message's menu bar offers too.
        seams::scriptOpenFiles({photo});
        QApplication::setActiveWindow(shown);
        QTest::keyClick(shown->windowHandle(), Qt::Key_O, Qt::ControlModifier);
        shown->PushButton1()->click();
    });

    EXPECT_FALSE(app().Event_Opening());
    setWritableTagsTimeLimitForTesting(0);
    EXPECT_EQ(seen.message, App::ltMsgExiftoolSlow().arg(QStringLiteral("0.3")));
    EXPECT_TRUE(seen.windowOff);
    EXPECT_TRUE(seen.onlyQuitOn);
    EXPECT_TRUE(seen.messageAbove);
    EXPECT_TRUE(app().theFiles.isEmpty());
}

TEST(StartupSteps, AWritePastTheFileSizeLimitFailsInsteadOfEndingTheProgram)
{
    testsupport::TempDir dir;
    const QByteArray path = QFile::encodeName(dir.file(QStringLiteral("big file")));
    // A child with the signal's default action takes the start-up steps, then writes past
    // its limit: ended by the signal, it would never reach its exit code.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        prepareProcess();
        const rlimit limit{1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const char block[512] = {};
        for (int i = 0; i < 8; ++i)
            if (::write(fd, block, sizeof block) < 0)
                ::_exit(errno == EFBIG ? 0 : 2);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The program itself, started as a user starts it: SIGTERM (a `kill`, the session's end) during
// a batch ends the batch as Quit does, after the file under way, and then the program, which
// leaves nothing of its own behind. Process is pressed from inside the program by a library
// loaded into it; the signal goes as the log names the first rename.
TEST(StartupSteps, TheProgramTerminatedDuringABatchEndsItAsQuitDoes)
{
    const testsupport::TempDir home, photos;
    constexpr int kPhotos = 300;
    QStringList paths;
    for (int i = 0; i < kPhotos; ++i) {
        paths << photos.file(QStringLiteral("photo %1.jpg").arg(i, 3, 10, QLatin1Char('0')));
        ASSERT_TRUE(testsupport::makeJpeg(paths.last()));
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *folder : {"config", "data", "cache", "runtime", "temp"})
        ASSERT_TRUE(QDir(home.path()).mkdir(QLatin1String(folder)));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.file(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.file(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.file(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.file(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("TMPDIR"), home.file(QStringLiteral("temp")));
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TARVELIN_BINARY_DIR "/libtarvelin_press_process.so"));
    environment.insert(QStringLiteral("TRV_PRESS_PROCESS_FILES"), QString::number(kPhotos));
    ASSERT_TRUE(QFile::setPermissions(home.file(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    // A group of its own, away from the test runner's.
    program.setChildProcessModifier([] { ::setpgid(0, 0); });
    startWaitedProcess(program, [&] { program.start(QStringLiteral(TARVELIN_BINARY_DIR "/tarvelin"), paths); });
    // Whatever fails below, the program and its tools go with the test.
    const auto stopped = qScopeGuard([&] {
        if (program.state() != QProcess::NotRunning) {
            ::kill(-pid_t(program.processId()), SIGKILL);
            program.waitForFinished(60000);
        }
    });
    QByteArray seen;
    ASSERT_TRUE(testsupport::waitForOutputLine(program, "pressed Process", seen)) << testsupport::programStanding(program, seen);

    // Looked at all the time: the moment the log names a rename, the signal goes.
    const auto logPath = [&] {
        const QStringList logs = testsupport::filesUnder(home.file(QStringLiteral("config"))).filter(QStringLiteral("trv.log"));
        return logs.isEmpty() ? QString() : home.file(QStringLiteral("config/")) + logs.constFirst();
    };
    const auto renameNamed = [&] {
        const QString log = logPath();
        return !log.isEmpty() && testsupport::contentOf(log).contains("\n# renames: ");
    };
    const QDeadlineTimer deadline(120000);
    while (!renameNamed() && program.state() == QProcess::Running && !deadline.hasExpired())
        QThread::usleep(200);
    ASSERT_TRUE(renameNamed()) << testsupport::programStanding(program, seen);
    // What the running program holds in its runtime folder: its socket for later starts, and
    // the lock that makes it the one window.
    const QStringList heldAtSignal = testsupport::filesUnder(home.file(QStringLiteral("runtime")));
    ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(60000)) << testsupport::programStanding(program, seen);
    seen += program.readAll();

    // Ended as Quit ends it, not by the signal.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << seen.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << seen.toStdString();
    // The batch ended after the file under way: the photos after it keep their names.
    const QStringList left = QDir(photos.path()).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    const qsizetype renamed = left.filter(QStringLiteral(" x.jpg")).size();
    EXPECT_GE(renamed, 1);
    EXPECT_LT(renamed, kPhotos / 2) << "the batch went on after the signal";
    // Those go with it: the next start finds no window to hand its files to.
    EXPECT_FALSE(heldAtSignal.isEmpty());
    EXPECT_EQ(testsupport::filesUnder(home.file(QStringLiteral("runtime"))), QStringList())
        << heldAtSignal.join(' ').toStdString() << '\n' << seen.toStdString();
}

} // namespace
