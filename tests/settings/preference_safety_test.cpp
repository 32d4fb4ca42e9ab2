// Nothing of the user's settings is lost: full disks, size limits, folders that cannot be
// read or lead nowhere, and values that look like section headers.
#include "platform/test_seams.h"
#include "settings/preference_file.h"
#include "settings/preference_format.h"
#include "settings_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString S1 = QString(QChar(1)); // the field separator inside a preset record

// Presets enough to make a file of about `bytes` bytes.
QStringList manyPresets(int bytes)
{
    QStringList presets;
    for (int i = 0; i * 100 < bytes; ++i)
        presets << QStringLiteral("Preset %1").arg(i) + S1 + QString(90, QLatin1Char('x'));
    return presets;
}

// Runs a program with its arguments (no shell); returns its exit code, -1 when it did not run.
int run(const QString &program, const QStringList &arguments, QString *output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return p.exitCode();
}

// A small tmpfs mounted over a fresh folder for the life of the object (root only).
class SmallFileSystem {
public:
    explicit SmallFileSystem(const QString &size)
    {
        if (::geteuid() != 0)
            return;
        m_mounted = run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                  QStringLiteral("size=") + size + QStringLiteral(",mode=0755"),
                                                  QStringLiteral("tmpfs"), m_dir.path()})
                    == 0;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            run(QStringLiteral("umount"), {m_dir.path()});
    }
    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }

private:
    testsupport::TempDir m_dir;
    bool m_mounted = false;
};

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The configuration folder on a small file system that the test can fill to the last byte.
class SmallDiskTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        if (!m_fs.mounted())
            GTEST_SKIP() << "mounting a small tmpfs needs root";
        qputenv("XDG_CONFIG_HOME", m_fs.path().toUtf8());
        m_filler.setFileName(m_fs.path() + QStringLiteral("/filler"));
        ASSERT_TRUE(m_filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    }

    QString folder() const { return m_fs.path() + QStringLiteral("/Tarvelin"); }
    QString path() const { return folder() + QStringLiteral("/trv-prefs.ini"); }

    // Writes to the filler until the file system has no byte left; returns the filler's size.
    qint64 fillUp()
    {
        const QByteArray block(4096, 'f');
        while (m_filler.write(block) > 0) {
        }
        while (m_filler.write("f", 1) > 0) {
        }
        return m_filler.size();
    }
    // Shrinks the filler to `size` bytes, giving the rest back to the file system.
    bool shrinkFiller(qint64 size) { return m_filler.resize(size); }

private:
    SmallFileSystem m_fs{QStringLiteral("64k")};
    QFile m_filler; // closed before the file system is unmounted
};

} // namespace

TEST_F(SmallDiskTest, FullFileSystemKeepsTheOldFileAndReportsTheFailure)
{
    app().setArtist = {QStringLiteral("Kept") + S1 + QStringLiteral("(c) me")};
    ASSERT_TRUE(app().Preferences(QStringLiteral("S")));
    const QByteArray before = readAll(path());
    ASSERT_TRUE(before.contains("Kept"));
    const qint64 full = fillUp();

    struct Case {
        const char *name;
        qint64 freeBytes;
        QStringList artists;
    };
    const Case cases[] = {
        // Small enough to sit in the write buffer: the failure shows only when it is flushed.
        {"a small file on a full disk", 0, {QStringLiteral("New") + S1 + QString(200, QLatin1Char('n'))}},
        {"a large file on a full disk", 0, manyPresets(200 * 1024)},
        // Part of the text goes through before the disk is full.
        {"a large file on a nearly full disk", 8192, manyPresets(200 * 1024)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(shrinkFiller(full - c.freeBytes));
        app().setArtist = c.artists;
        seams::scriptMessageAnswers({1});
        EXPECT_FALSE(app().Preferences(QStringLiteral("S")));
        // The system's own reason, not Qt's "Unknown error".
        EXPECT_EQ(seams::messagesShown(), QStringList{App::ltMsgPrefsWrite().arg(path(), systemReason(ENOSPC))});
        seams::messagesShown().clear();
        EXPECT_EQ(readAll(path()), before);
        // No temporary file is left behind in the folder.
        EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("trv-prefs.ini")});
    }
}

TEST_F(SmallDiskTest, FailedFirstStartSaysNoFileWasMade)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    fillUp();

    seams::scriptMessageAnswers({1});
    EXPECT_FALSE(app().Preferences(QStringLiteral("R")));
    EXPECT_EQ(seams::messagesShown(), QStringList{App::ltMsgPrefsCreate().arg(path(), systemReason(ENOSPC))});
    EXPECT_TRUE(QDir(folder()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    // The run goes on with the first-start settings and saves them once there is room.
    EXPECT_EQ(app().setDigits, QStringLiteral("3-6"));
    EXPECT_FALSE(app().prefsFileUnreadable);
    ASSERT_TRUE(shrinkFiller(0));
    EXPECT_TRUE(app().Preferences(QStringLiteral("S")));
    EXPECT_TRUE(readAll(path()).startsWith("[artist]\n"));
}

TEST_F(SettingsTest, LinkToAFolderThatIsNotThereIsNoFirstStart)
{
    testsupport::TempDir place;
    const QString config = configFolder().section(QLatin1Char('/'), 0, -2);
    const QString drive = place.file(QStringLiteral("drive")); // where a drive would be mounted
    const QByteArray users = "[artist]\nAnn\x01(c) Ann\n[--]\n";
    struct Case {
        const char *name;
        QString link; // made as a link to `target`
        QString target;
        QString fileOnceThere; // where the user's file shows once the target is there
        bool mountPointThere;
    };
    const Case cases[] = {
        {"the application's folder, the mount point there", configFolder(), drive + QStringLiteral("/Tarvelin"),
         drive + QStringLiteral("/Tarvelin/trv-prefs.ini"), true},
        {"the application's folder, no mount point", configFolder(), drive + QStringLiteral("/Tarvelin"),
         drive + QStringLiteral("/Tarvelin/trv-prefs.ini"), false},
        {"the configuration folder", place.file(QStringLiteral("config")), drive + QStringLiteral("/config"),
         drive + QStringLiteral("/config/Tarvelin/trv-prefs.ini"), true},
        {"the file", prefsPath(), drive + QStringLiteral("/trv-prefs.ini"), drive + QStringLiteral("/trv-prefs.ini"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetApplication();
        QDir(config).removeRecursively();
        QDir(drive).removeRecursively();
        QFile::remove(place.file(QStringLiteral("config")));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(c.link).path()));
        if (c.mountPointThere) {
            ASSERT_TRUE(QDir().mkpath(drive));
        }
        ASSERT_TRUE(QFile::link(c.target, c.link));
        if (c.link == place.file(QStringLiteral("config")))
            qputenv("XDG_CONFIG_HOME", c.link.toUtf8());

        seams::scriptMessageAnswers({1, 1});
        app().Preferences(QStringLiteral("R"));
        EXPECT_TRUE(app().prefsFileUnreadable);
        ASSERT_EQ(seams::messagesShown().size(), 1);
        EXPECT_TRUE(seams::messagesShown()[0].contains(c.target)) << seams::messagesShown()[0].toStdString();
        // Nothing is made on the link's behalf.
        EXPECT_FALSE(QFileInfo::exists(c.target));
        EXPECT_EQ(QFileInfo::exists(drive), c.mountPointThere);

        // The drive shows up with the user's file; the next save leaves it alone.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(c.fileOnceThere).path()));
        ASSERT_TRUE(writeAll(c.fileOnceThere, users));
        app().setArtist = {QStringLiteral("Defaults")};
        EXPECT_TRUE(app().Preferences(QStringLiteral("S")));
        EXPECT_EQ(readAll(c.fileOnceThere), users);
        EXPECT_EQ(seams::messagesShown().size(), 1);
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
    }

    // A link to a folder that is there is a first start like any other.
    testsupport::resetApplication();
    QDir(config).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(drive + QStringLiteral("/real")));
    ASSERT_TRUE(QDir().mkpath(config));
    ASSERT_TRUE(QFile::link(drive + QStringLiteral("/real"), configFolder()));
    EXPECT_TRUE(app().Preferences(QStringLiteral("R")));
    EXPECT_FALSE(app().prefsFileUnreadable);
    EXPECT_EQ(QString::fromUtf8(readAll(drive + QStringLiteral("/real/trv-prefs.ini"))), defaultPreferenceText());
}

TEST_F(SettingsTest, FileSizeLimitKeepsTheOldFile)
{
    ASSERT_TRUE(QDir().mkpath(configFolder()));
    const QByteArray before = "[artist]\nKept\n";
    ASSERT_TRUE(writeAll(prefsPath(), before));

    PreferenceValues values;
    fillPreferenceDefaults(values);
    for (int size : {1000, 64 * 1024}) {
        SCOPED_TRACE(size);
        values.setArtist = manyPresets(size);
        const QString text = writePreferenceText(values);
        // The child writes under a limit far below the text's size, with the signal that
        // would end it ignored, so the write itself has to fail.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{256, 256};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const QString error = writePreferenceFile(prefsPath(), text);
            ::_exit(error.isEmpty() ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 3) << "the write was reported as done";
        EXPECT_EQ(readAll(prefsPath()), before);
        EXPECT_EQ(QDir(configFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("trv-prefs.ini")});
    }
}

// The other user's part of the test below, run by the same test program under that user:
// reads the settings from a configuration folder it cannot search, then saves, and prints
// what happened for the first part to check.
static void readAndSaveAsAnotherUser(const QByteArray &config)
{
    qputenv("XDG_CONFIG_HOME", config);
    seams::scriptMessageAnswers({1, 1, 1});
    app().Preferences(QStringLiteral("R"));
    app().setArtist = {QStringLiteral("Defaults")};
    const bool saved = app().Preferences(QStringLiteral("S"));
    std::printf("unreadable=%d messages=%d saved=%d\n", int(app().prefsFileUnreadable),
                int(seams::messagesShown().size()), int(saved));
    for (const QString &m : seams::messagesShown())
        std::printf("message: %s\n", m.toLocal8Bit().constData());
    std::fflush(stdout);
}

TEST_F(SettingsTest, ConfigurationFolderThatCannotBeReadIsNoFirstStart)
{
    if (const QByteArray config = qgetenv("TRV_TEST_OTHER_USER_CONFIG"); !config.isEmpty()) {
        readAndSaveAsAnotherUser(config);
        return;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "switching to another user needs root";
    const uid_t nobody = 65534;
    // A folder of that user's own, reachable by it, with the real file behind a folder it
    // has locked itself out of (as after a wrong chmod).
    testsupport::TempDir home;
    ASSERT_EQ(::chmod(QFile::encodeName(home.path()).constData(), 0755), 0);
    const QString config = home.file(QStringLiteral("config"));
    const QString folder = config + QStringLiteral("/Tarvelin");
    const QString file = folder + QStringLiteral("/trv-prefs.ini");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray presets = "[artist]\nAnn\x01(c) Ann\n[coordinate]\n1\n2\nHome\x01" "1\x01" "2\n";
    ASSERT_TRUE(writeAll(file, presets));
    for (const QString &p : {config, folder, file})
        ASSERT_EQ(::chown(QFile::encodeName(p).constData(), nobody, nobody), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0), 0);

    // The test program itself runs the other user's part, from a copy that user can reach
    // (the build folder may lie inside a folder only root can enter).
    const QString program = home.file(QStringLiteral("test-program"));
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), program));
    ASSERT_EQ(::chmod(QFile::encodeName(program).constData(), 0755), 0);
    const testsupport::TestAgainRun child = testsupport::runTestAgain({.variable = "TRV_TEST_OTHER_USER_CONFIG",
                                                                       .value = config,
                                                                       .as = testsupport::TestAgain::As::OrdinaryUser,
                                                                       .folder = home.path(),
                                                                       .program = program});
    const QString &output = child.output;
    // setpriv failing (no such program, or the other user cannot reach this program).
    if (!child.available || !child.ended || child.killed
        || (child.exitCode != 0 && output.startsWith(QStringLiteral("setpriv"))))
        GTEST_SKIP() << "could not run as another user: " << output.toStdString();
    ASSERT_EQ(child.exitCode, 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("unreadable=1 messages=1 saved=1"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("message: ")
                                + App::ltMsgPrefsRead().arg(file, QString()).section(QLatin1Char('('), 0, 0)))
        << output.toStdString();

    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    EXPECT_EQ(readAll(file), presets);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("trv-prefs.ini")});
}

TEST(PreferenceFormat, NoValueIsEverReadAsAHeader)
{
    PreferenceValues v;
    fillPreferenceDefaults(v);
    v.setArtist = {QStringLiteral("[keyword]"), QStringLiteral("Ann")};
    v.setKeywords = {QStringLiteral("[camera]") + S1 + QStringLiteral("k")};
    v.setCoords = {QStringLiteral("[camera]"), QStringLiteral("[52.1"), QStringLiteral("Paris") + S1 + QStringLiteral("1")};
    v.setCamera = {QStringLiteral("[--]")};
    v.setOwnTags = {QStringLiteral("[paths]"), QStringLiteral("Artist")};
    v.setDates[0] = QStringLiteral("[dates_order]");
    v.pathToExiftool = QStringLiteral("[adrbook]");
    v.recentLists[0] = {QStringLiteral("[coordinate]"), QStringLiteral("b")};
    v.recentLists[1] = {QStringLiteral("[last10copyrights]\n[artist]")};
    v.alwAdrbook = false;

    const QString text = writePreferenceText(v);
    // Every line of the file is a header the writer put there, or a value line that is
    // not one.
    int headers = 0;
    for (const QString &line : splitPreferenceLines(text))
        if (line.startsWith(QLatin1Char('[')))
            ++headers;
    EXPECT_EQ(headers, 11 + RecentListCount);

    PreferenceValues back;
    readPreferenceText(text, back);
    // Values come back in their own sections and places, without the blank that kept them
    // from being read as headers.
    EXPECT_EQ(back.setArtist, QStringList({QStringLiteral("[keyword]"), QStringLiteral("Ann")}));
    EXPECT_EQ(back.setKeywords, v.setKeywords);
    EXPECT_EQ(back.setCoords, v.setCoords);
    EXPECT_EQ(back.setCamera, QStringList{QStringLiteral("[--]")});
    EXPECT_EQ(back.setOwnTags, QStringList({QStringLiteral("[paths]"), QStringLiteral("Artist")}));
    EXPECT_FALSE(back.alwAdrbook);
    EXPECT_EQ(back.setDates.value(0), QStringLiteral("[dates_order]"));
    EXPECT_EQ(back.setDates.value(1), v.setDates.value(1));
    EXPECT_EQ(back.pathToExiftool, QStringLiteral("[adrbook]"));
    EXPECT_EQ(back.recentLists[0], v.recentLists[0]);
    EXPECT_EQ(back.recentLists[1], QStringList{QStringLiteral("[last10copyrights] [artist]")});
    EXPECT_EQ(back.recentLists[2], v.recentLists[2]);
    // Written again, the file does not change.
    EXPECT_EQ(writePreferenceText(back), text);
}

TEST(PreferenceFormat, CoordinateSectionThatBeginsWithPresetsKeepsThem)
{
    const QString paris = QStringLiteral("Paris") + S1 + QStringLiteral("48.85") + S1 + QStringLiteral("2.35");
    const QString rome = QStringLiteral("Rome") + S1 + QStringLiteral("41.9") + S1 + QStringLiteral("12.5");
    struct Case {
        const char *name;
        QString section;
        QStringList coords;
    };
    const Case cases[] = {
        {"only presets", paris + QLatin1Char('\n') + rome, {"52.139614", "6.2078", paris, rome}},
        {"one preset", paris, {"52.139614", "6.2078", paris}},
        {"a latitude, then presets", QStringLiteral("40.1\n") + paris, {"40.1", "6.2078", paris}},
        {"both defaults, then presets", QStringLiteral("40.1\n3.2\n") + paris, {"40.1", "3.2", paris}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PreferenceValues v;
        readPreferenceText(QStringLiteral("[coordinate]\n") + c.section + QStringLiteral("\n[--]\n"), v);
        EXPECT_EQ(v.setCoords, c.coords);
    }
}
