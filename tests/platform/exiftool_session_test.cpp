// The ExifTool that stays running for a batch: which commands it takes, that they answer as
// one-off runs would, that values and names arrive exactly either way, its faults and its end.
#include "exiftool_stand_in.h"
#include "platform/exiftool_argfile.h"
#include "platform/exiftool_session.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>

namespace {

// Looks exiftool up on PATH on every call; Qt returns an empty string when it is not found, and
// each test below then runs or starts that empty program.
QString exiftoolPath() { return QStandardPaths::findExecutable(QStringLiteral("exiftool")); }

// The values of some tags exactly as stored (JSON keeps line breaks and blanks).
QJsonObject storedTags(const QString &path, const QStringList &tags)
{
    // "-j" makes ExifTool print a JSON array with one object per file, keyed by tag name plus
    // SourceFile; a group-qualified request such as "XMP-dc:Title" comes back under the bare key
    // "Title".
    QStringList arguments{QStringLiteral("-j")};
    for (const QString &t : tags)
        arguments << QLatin1Char('-') + t;
    // The "--" ends the options, so a path that begins with a dash is still read as a file.
    arguments << QStringLiteral("--") << path;
    // Only element 0 is taken, since one path is given; output that is not JSON parses to an empty
    // array, and the result is then an empty object, whose values all read as empty strings.
    return QJsonDocument::fromJson(runProgram(exiftoolPath(), arguments).output.toUtf8()).array().at(0).toObject();
}

// Polls every 10 ms and gives up silently after 5 s; a process that outlives that is caught by the
// caller's later expectations, not here.
void waitUntilGone(qint64 pid)
{
    QElapsedTimer timer;
    timer.start();
    while (sessionProcessAlive(pid) && timer.elapsed() < 5000)
        QThread::msleep(10);
}

} // namespace

// Each line is checked twice: by argfileLineAsRead, and by ExifTool itself reading the same line
// from an argfile, so the two must agree case by case.
TEST(ExifToolArgfile, LinesAreReadAsExifToolReadsThem)
{
    // read holds the argument ExifTool gets from the line, or nullopt when the line yields no
    // argument (comments, empty or blank lines, C strings).
    struct Case {
        QString line;
        std::optional<QString> read;
    };
    // Worked cases: "-Comment= one blank dropped" loses its one blank after "=", while "-Comment=
    // two blanks" keeps one of its two. Blanks around the operator in "-XMP-dc:Title = x" go, but
    // those inside the value "a = b" stay, and a line without a leading dash keeps its own.
    const QList<Case> cases{
        {"-Comment=plain", "-Comment=plain"},
        {"  -Comment=x", "-Comment=x"},
        {"\t/tmp/a.jpg", "/tmp/a.jpg"},
        {"-Comment= one blank dropped", "-Comment=one blank dropped"},
        {"-Comment=  two blanks", "-Comment= two blanks"},
        {"-XMP-dc:Title = x", "-XMP-dc:Title=x"},
        {"-Keywords+= x", "-Keywords+=x"},
        {"-Comment=x ", "-Comment=x "},
        {"-Comment=a = b", "-Comment=a = b"},
        {"value = with blanks", "value = with blanks"},
        {"-Comment=$HOME $(x) `y` @z \\", "-Comment=$HOME $(x) `y` @z \\"},
        {"# a comment", std::nullopt},
        {"#", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        // C strings: read otherwise, so never what stands there.
        {"#[CSTR]a\\tb\\\\c", std::nullopt},
        {"#[CSTR]plain", std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(argfileLineAsRead(c.line), c.read) << c.line.toStdString();
        // ExifTool itself agrees: "-echo" prints its argument as it read it. When the line is
        // ignored, the first "-echo" prints the second one.
        testsupport::TempDir dir;
        // The argfile is "-echo", the line under test, "-echo", "[end]". When the line is an
        // argument, the first -echo prints it and the second prints "[end]".
        ASSERT_TRUE(testsupport::writeFile(dir.file("args"), "-echo\n" + c.line.toUtf8() + "\n-echo\n[end]\n"));
        // Only standard output is compared, so whatever ExifTool says on its error stream about
        // the leftover arguments cannot change the result.
        ProcessOptions stdoutOnly;
        stdoutOnly.keepErrorOutput = false;
        const QString echoed = runProgram(exiftoolPath(), {QStringLiteral("-@"), dir.file("args")}, stdoutOnly).output;
        if (c.read) {
            EXPECT_EQ(echoed, *c.read + QStringLiteral("\n[end]\n")) << c.line.toStdString();
        } else if (c.line.startsWith(QStringLiteral("#[CSTR]"))) {
            // For a C string only a difference from the raw text is required, because ExifTool
            // turns its escapes into other characters; the decoded text itself is not asserted.
            EXPECT_NE(echoed, c.line + QStringLiteral("\n[end]\n")) << c.line.toStdString();
        } else {
            // An ignored line leaves the first -echo to take the second "-echo" as its argument,
            // so "[end]" is never printed.
            EXPECT_EQ(echoed, QStringLiteral("-echo\n")) << c.line.toStdString();
        }
    }
}

// sessionArguments gives the argfile lines for the kept-open ExifTool, or nullopt when any
// argument would not reach it unchanged; in that case the command runs on its own.
TEST(ExifToolArgfile, CommandsGoToTheSessionOnlyWhenEveryArgumentArrivesUnchanged)
{
    // Options shared by most cases; repeated "-q" and "-wm wcg" are ordinary arguments here.
    const QStringList head{"-m", "-q", "-q", "-wm", "wcg"};
    struct Case {
        const char *name;
        QStringList arguments;
        std::optional<QStringList> lines;
    };
    // In the accepted cases the "--" is dropped from the lines while the path is kept. That is why
    // a path beginning with a dash, a relative path, a missing or second "--", and a missing file
    // are all refused. Any execute spelling (upper case, a number, a minus-sign look-alike),
    // -stay_open, -@, a NUL, line breaks and leading blanks are refused too.
    const QList<Case> cases{
        {"listing", {"-S", "-g0", "--", "/t/a b.jpg"}, QStringList{"-S", "-g0", "/t/a b.jpg"}},
        {"shell characters, quotes, trailing backslash",
         head + QStringList{"-Comment=\"q\" 'a' $HOME $(x) `y` #z @w \\", "--", "/t/-dash #1 @2 ÆØ\\"},
         head + QStringList{"-Comment=\"q\" 'a' $HOME $(x) `y` #z @w \\", "/t/-dash #1 @2 ÆØ\\"}},
        {"value with a line break", head + QStringList{"-Comment=a\nb", "--", "/t/a.jpg"}, std::nullopt},
        {"value with a carriage return", head + QStringList{"-Comment=a\rb", "--", "/t/a.jpg"}, std::nullopt},
        {"value beginning with a blank", head + QStringList{"-Comment= a", "--", "/t/a.jpg"}, std::nullopt},
        {"blank before the operator", head + QStringList{"-Comment =a", "--", "/t/a.jpg"}, std::nullopt},
        {"bare argument beginning with #", {"-wm", "#x", "--", "/t/a.jpg"}, std::nullopt},
        {"bare argument beginning with a blank", {"-wm", " w", "--", "/t/a.jpg"}, std::nullopt},
        {"path with a line break", head + QStringList{"--", "/t/a\nb.jpg"}, std::nullopt},
        {"relative path", head + QStringList{"--", "a.jpg"}, std::nullopt},
        {"path beginning with a dash", head + QStringList{"--", "-a.jpg"}, std::nullopt},
        {"no end of options", head + QStringList{"/t/a.jpg"}, std::nullopt},
        {"no file", head + QStringList{"--"}, std::nullopt},
        {"-execute", {"-S", "-execute", "--", "/t/a.jpg"}, std::nullopt},
        {"-EXECUTE7", {"-S", "-EXECUTE7", "--", "/t/a.jpg"}, std::nullopt},
        {"minus-sign execute", {"-S", QString(QChar(0x2212)) + "execute", "--", "/t/a.jpg"}, std::nullopt},
        {"-stay_open", {"-stay_open", "False", "--", "/t/a.jpg"}, std::nullopt},
        {"-@", {"-@", "/t/args", "--", "/t/a.jpg"}, std::nullopt},
        {"second end of options", {"-S", "--", "/t/a.jpg", "--"}, std::nullopt},
        {"NUL", {QStringLiteral("-Comment=a") + QChar(0) + "b", "--", "/t/a.jpg"}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sessionArguments(c.arguments), c.lines) << c.name;
}

TEST(ExifToolSession, AnswersAsAOneOffRunWould)
{
    testsupport::TempDir dir;
    const QString photo = dir.file("a photo.jpg");
    ASSERT_TRUE(testsupport::makeJpeg(photo));
    ExifToolSession session(exiftoolPath());
    // The ExifTool process is started lazily, so processId stays 0 until a command has run.
    EXPECT_EQ(session.processId(), 0);  // nothing runs before the first command

    const ProcessResult written =
        session.run({"-m", "-q", "-q", "-overwrite_original", "-Artist=Someone", "--", photo});
    EXPECT_EQ(written.exitCode, 0);
    EXPECT_EQ(written.output, QString());
    // The id is taken after the first command so that the last expectation can show later commands
    // reused the same process.
    const qint64 pid = session.processId();
    EXPECT_GT(pid, 0);
    EXPECT_EQ(testsupport::readTag(photo, "Artist"), QStringLiteral("Someone"));

    const QStringList reading{"-s3", "-Artist", "--", photo};
    // A read with "-s3" prints only the value; byte-equal output shows the session adds nothing
    // around the answer.
    EXPECT_EQ(session.run(reading).output, runProgram(exiftoolPath(), reading).output);

    // A failure: the same exit code and the same error text, nothing of the markers.
    const QStringList missing{"-m", "-q", "-q", "-Artist=x", "--", dir.file("missing.jpg")};
    const ProcessResult viaSession = session.run(missing);
    const ProcessResult oneOff = runProgram(exiftoolPath(), missing);
    // A missing file gives exit code 1; the session must report it, not a success with error text.
    EXPECT_EQ(viaSession.exitCode, 1);
    EXPECT_EQ(viaSession.exitCode, oneOff.exitCode);
    EXPECT_EQ(viaSession.output, oneOff.output);
    EXPECT_EQ(session.processId(), pid);  // one ExifTool for every command
}

TEST(ExifToolSession, ValuesAndNamesArriveExactlyThroughTheSessionOrOnTheirOwn)
{
    struct Case {
        const char *name;
        QString value;
        QString fileName;
        bool throughSession;
    };
    // throughSession records whether sessionArguments accepts the value and name. Leading blanks
    // and line breaks are refused and must still be written exactly by a run on its own.
    const QList<Case> cases{
        {"quotes", "say \"hi\" and 'bye'", "quote\"d 'single'.jpg", true},
        {"backslashes", "a\\b \\\\ \\n \\$", "back\\slash.jpg", true},
        {"trailing backslash", "ends in \\", "ends in \\", true},
        {"shell words", "$HOME ${HOME} $(touch pwned) `touch pwned`", "$HOME $(x) `y`.jpg", true},
        {"hash and at", "#not a comment @not a file", "#hash @at.jpg", true},
        {"name beginning with a dash", "x", "-dash.jpg", true},
        {"non-ASCII letters", "Zoë Ærø 東京 ☃", "Bücher Ærø 東京.jpg", true},
        {"leading blanks", "   three blanks first", "   blank first.jpg", false},
        {"one leading blank", " one blank", "plain.jpg", false},
        {"tab after the operator", "\ttab", "tab.jpg", true},
        {"tab and blank first", "\t tab", "tab2.jpg", true},
        {"line breaks", "line one\nline two\r\n", "plain2.jpg", false},
        {"hash line", "first\n# second looks like a comment", "plain3.jpg", false},
        {"name with a line break", "x", "two\nlines.jpg", false},
        {"C-string look", "#[CSTR]\\n", "cstr.jpg", true},
        {"marker text and Unicode look-alikes", "{ready1} {status:0:1:0} \u00c3\u00a9 \u0085 \u2028 \ufeff \ufffd \U0001F600 {ready2}",
         "{ready3} \ufeff\u00c3\u00a9 \U0001F600.jpg", true},
    };
    testsupport::TempDir dir;
    // One session serves every case, so a value that could confuse the answer framing would also
    // disturb the following cases.
    ExifToolSession session(exiftoolPath());
    for (const Case &c : cases) {
        // Each case gets its own folder named after it (blanks turned into underscores), so the
        // odd names cannot collide, and a name like "ends in \\" still sits in an ordinary folder.
        const QString path = dir.file(QString::fromUtf8(c.name).replace(' ', '_') + QLatin1Char('/') + c.fileName);
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(testsupport::makeJpeg(path)) << c.name;
        const QStringList arguments{"-m", "-q", "-q", "-overwrite_original", "-Comment=" + c.value,
                                    "-XMP-dc:Title=" + c.value, "--", path};
        // Both the route taken and the stored result are checked, so a value refused by the
        // argfile still has to arrive exactly on its own.
        EXPECT_EQ(sessionArguments(arguments).has_value(), c.throughSession) << c.name;
        const ProcessResult result = session.run(arguments);
        EXPECT_EQ(result.exitCode, 0) << c.name << ": " << result.output.toStdString();
        // The check reads back through a separate one-off ExifTool with JSON, which keeps line
        // breaks and blanks, so it does not trust the session's own reading.
        const QJsonObject stored = storedTags(path, {"Comment", "XMP-dc:Title"});
        // SourceFile equal to the path shows the file name itself arrived unchanged.
        EXPECT_EQ(stored.value("SourceFile").toString(), path) << c.name;
        EXPECT_EQ(stored.value("Comment").toString(), c.value) << c.name;
        EXPECT_EQ(stored.value("Title").toString(), c.value) << c.name;
        // Read back through the session too: the value's own text never ends an answer early.
        if (c.throughSession) {
            // "-b" prints the bare value with nothing added, so the output must equal the value to
            // the last character, including text that looks like session markers.
            EXPECT_EQ(session.run({"-b", "-Comment", "--", path}).output, c.value) << c.name;
        }
    }
    // The file is looked for in the current working directory; its absence shows the $(...) and
    // backtick text were never run by a shell.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("pwned")));
}

TEST(ExifToolSession, ADeathInACommandFailsThatCommandOnlyAndTheNextGetsAFreshOne)
{
    testsupport::TempDir dir;
    ExifToolSession session(writeExifToolStandIn(dir.path()));
    EXPECT_EQ(session.run({"-S", "--", "/t/first.jpg"}).exitCode, 0);
    const qint64 first = session.processId();

    const ProcessResult died = session.run({"-S", "--", "/t/die-here.jpg"});
    // The exit code follows the 128 plus signal number convention: 128 + 9 = 137 for SIGKILL.
    EXPECT_EQ(died.exitCode, 128 + SIGKILL);
    EXPECT_TRUE(died.output.startsWith(QStringLiteral("ExifTool was stopped (signal 9) before it finished this file")))
        << died.output.toStdString();
    EXPECT_FALSE(sessionProcessAlive(first));

    // The session starts a new process for the next command instead of failing it against the dead
    // one.
    EXPECT_EQ(session.run({"-S", "--", "/t/third.jpg"}).exitCode, 0);
    EXPECT_NE(session.processId(), first);
    EXPECT_GT(session.processId(), 0);
}

TEST(ExifToolSession, OneKilledBetweenCommandsIsReplacedWithoutFailingAnything)
{
    testsupport::TempDir dir;
    const QString photo = dir.file("a.jpg");
    ASSERT_TRUE(testsupport::makeJpeg(photo));
    ExifToolSession session(exiftoolPath());
    ASSERT_EQ(session.run({"-s3", "-FileType", "--", photo}).output, QStringLiteral("JPEG\n"));
    const qint64 first = session.processId();
    ::kill(pid_t(first), SIGKILL);
    // The old process must be fully gone before the next command, so the session meets a dead
    // process and not one still dying.
    waitUntilGone(first);

    const ProcessResult next = session.run({"-m", "-q", "-q", "-overwrite_original", "-Artist=After", "--", photo});
    EXPECT_EQ(next.exitCode, 0) << next.output.toStdString();
    // The write after the restart really reached the file, not just a zero exit code.
    EXPECT_EQ(testsupport::readTag(photo, "Artist"), QStringLiteral("After"));
    EXPECT_NE(session.processId(), first);
}

TEST(ExifToolSession, WaitingForAnAnswerGivesTheEventLoopTurns)
{
    testsupport::TempDir dir;
    ExifToolSession session(writeExifToolStandIn(dir.path()));
    const QString go = exiftoolStandInGo(dir.path());
    int turns = 0;
    // The stand-in answers only once a turn has let it go on.
    session.setWhileWaiting([&] {
        ++turns;
        testsupport::writeFile(go, "go");
    });
    // Through the kept-open ExifTool, and on its own (a line break in a value).
    for (const QStringList &arguments : {QStringList{"-S", "--", "/t/wait-here.jpg"},
                                         QStringList{"-Comment=a\nb", "--", "/t/wait-here.jpg"}}) {
        // The go file is removed before each command, so the second command also depends on a
        // fresh turn.
        QFile::remove(go);
        turns = 0;
        EXPECT_EQ(session.run(arguments).exitCode, 0);
        EXPECT_GT(turns, 0) << arguments.join(' ').toStdString();
    }
}

TEST(ExifToolSession, OlderExifToolsAreReadLooselyOrRunCommandsOnTheirOwn)
{
    struct Case {
        const char *name;
        StandInAnswers answers;
        bool keptOpen;
    };
    const QList<Case> cases{
        {"current", StandInAnswers::Current, true},
        {"12.10 to 12.14: a line break more", StandInAnswers::ExtraLineBreak, true},
        {"before 12.10: no status", StandInAnswers::NoStatus, false},
    };
    for (const Case &c : cases) {
        testsupport::TempDir dir;
        const QString standIn = writeExifToolStandIn(dir.path(), c.answers);
        for (int round = 0; round < 2; ++round) {
            ExifToolSession session(standIn);
            // A fault here must fail the test, not hang it.
            QElapsedTimer waited;
            // After 10 s of waiting the callback gives up the session, which turns a stuck
            // exchange into a failed expectation.
            session.setWhileWaiting([&] {
                if (waited.hasExpired(10000))
                    session.abandon();
            });
            waited.start();
            const ProcessResult written = session.run({"-m", "-q", "-q", "-Comment=x", "--", "/t/a.jpg"});
            EXPECT_EQ(written.exitCode, 0) << c.name;
            EXPECT_EQ(written.output, QString()) << c.name;
            // The timer restarts so that each command gets its own 10 s.
            waited.start();
            const ProcessResult failed = session.run({"-m", "-q", "-q", "-Comment=x", "--", "/t/fail-here.jpg"});
            EXPECT_EQ(failed.exitCode, 1) << c.name;
            EXPECT_EQ(failed.output, QStringLiteral("Error: cannot write fail-here\n")) << c.name;
            EXPECT_EQ(session.processId() > 0, c.keptOpen) << c.name;
        }
        QFile log(exiftoolStandInLog(dir.path()));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << c.name;
        const QList<QByteArray> starts = log.readAll().split('\n');
        EXPECT_EQ(starts.count("-ver"), 1) << c.name;  // asked once for every session of that program
        // Each kept-open session logs one start with "-stay_open True -@ -": two sessions give 2,
        // the one-off kind gives none.
        EXPECT_EQ(starts.count("-stay_open True -@ -"), c.keptOpen ? 2 : 0) << c.name;
    }
}

TEST(ExifToolSession, ExifToolStoppedWhileCopyingItsNewVersionIntoTheFileIsLetFinishTheCopy)
{
    // ExifTool writes in place by writing the file's new version beside it, then copying that
    // over the file. A file large enough makes the copying last long enough to be caught.
    testsupport::TempDir dir;
    const QString photo = dir.file("big photo $(x) Ærø.jpg");
    ASSERT_TRUE(testsupport::makeJpeg(photo));
    {
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::Append));
        // 64 blocks of 1 MiB give 64 MiB of trailing data, enough for the in-place copy to last
        // long enough to be watched.
        const QByteArray block(1 << 20, 'x');  // data after the image, which ExifTool keeps
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(file.write(block), block.size());
    }
    const QStringList writing{"-m", "-q", "-q", "-Comment=new version"};
    // The whole new version, as ExifTool writes it into a new file.
    const QString expected = dir.file("expected.jpg");
    // "-o" writes the same change into a separate file, the byte-for-byte result the photo must
    // match after the interrupted run.
    ASSERT_EQ(runProgram(exiftoolPath(), writing + QStringList{"-o", expected, "--", photo}).exitCode, 0);
    // The name of the temporary file ExifTool writes beside the photo; it must not be left behind.
    const QString copy = photo + QStringLiteral("_exiftool_tmp");
    ExifToolSession session(exiftoolPath());
    // A first command starts the process, so its pid is known before the write that is watched.
    ASSERT_EQ(session.run({"-s3", "-FileType", "--", photo}).output, QStringLiteral("JPEG\n"));
    const qint64 pid = session.processId();

    // Whether ExifTool has the photo open for writing: only the copying does that.
    const auto copyingIntoPhoto = [&] {
        QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        for (const QString &fd : fds.entryList(QDir::Files | QDir::System)) {
            if (QFile::symLinkTarget(fds.filePath(fd)) != photo)
                continue;
            QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(fd));
            if (!info.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &line : info.readAll().split('\n'))
                if (line.startsWith("flags:") && (line.mid(6).trimmed().toInt(nullptr, 8) & O_ACCMODE) == O_RDWR)
                    return true;
        }
        return false;
    };
    bool caught = false;
    int turnsAfter = 0;
    // On the first turn the callback blocks, polling every 200 microseconds for up to 20 s. It
    // stops early if the process ends, so the copy is caught while the session waits inside this
    // turn.
    session.setWhileWaiting([&] {
        if (caught) {
            ++turnsAfter;
            return;
        }
        QElapsedTimer watching;
        watching.start();
        while (!watching.hasExpired(20000) && sessionProcessAlive(pid) && !copyingIntoPhoto())
            QThread::usleep(200);
        // caught is checked again after the loop, since the loop also ends on a timeout or the
        // process's end.
        caught = copyingIntoPhoto();
        // Stopped in the middle of the copy, then given up (as when the user quits).
        if (caught)
            ::kill(pid_t(pid), SIGSTOP);
        // The session is given up whether or not the copy was caught, so the run always returns.
        session.abandon();
    });
    const ProcessResult result =
        session.run(writing + QStringList{"-overwrite_original_in_place", "--", photo});
    ASSERT_TRUE(caught) << "ExifTool finished before it could be stopped: " << result.output.toStdString();
    // Even though the copy finishes, the command counts as ended early and must not report
    // success.
    EXPECT_NE(result.exitCode, 0);
    EXPECT_TRUE(result.output.startsWith(QStringLiteral("ExifTool was ended before it finished this file")))
        << result.output.toStdString();
    EXPECT_FALSE(result.output.contains(QStringLiteral("may be damaged"))) << result.output.toStdString();
    EXPECT_FALSE(sessionProcessAlive(pid));

    // ExifTool finished the copy before it ended: the photo is the whole new version, and
    // no temporary copy is left to refuse the next write.
    EXPECT_FALSE(QFileInfo::exists(copy));
    QFile written(photo), whole(expected);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly) && whole.open(QIODevice::ReadOnly));
    // Size and contents are both compared with the -o result, so a truncated or half-copied photo
    // fails here.
    EXPECT_EQ(written.size(), whole.size());
    EXPECT_TRUE(written.readAll() == whole.readAll());
    // A later in-place write by a one-off ExifTool succeeds, which shows no leftover temporary
    // file stands in its way.
    const ProcessResult again = runProgram(exiftoolPath(), {"-m", "-q", "-q", "-overwrite_original_in_place",
                                                            "-Comment=again", "--", photo});
    EXPECT_EQ(again.exitCode, 0) << again.output.toStdString();
    EXPECT_EQ(testsupport::readTag(photo, "Comment"), QStringLiteral("again"));
}

TEST(ExifToolSession, AbandonStopsTheCommandInFlightEvenWhenExifToolIsStoppedAndStartsNothingAfter)
{
    testsupport::TempDir dir;
    const QString standIn = writeExifToolStandIn(dir.path());
    const auto starts = [&] {
        QFile log(exiftoolStandInLog(dir.path()));
        return log.open(QIODevice::ReadOnly) ? log.readAll().count('\n') : 0;
    };
    int turns = 0;
    const auto expectAbandoned = [&](const ProcessResult &result) {
        EXPECT_NE(result.exitCode, 0);
        EXPECT_TRUE(result.output.startsWith(QStringLiteral("ExifTool was ended before it finished this file: the "
                                                            "file was not finished")))
            << result.output.toStdString();
    };
    // Every later command fails at once: no turn, no start, no process.
    const auto expectNothingStartsAfter = [&](ExifToolSession &session) {
        const qsizetype started = starts();
        turns = 0;
        session.setWhileWaiting([&] { ++turns; });
        for (const QStringList &arguments : {QStringList{"-S", "--", "/t/next.jpg"},
                                             QStringList{"-Comment=a\nb", "--", "/t/next.jpg"}})
            expectAbandoned(session.run(arguments));
        EXPECT_EQ(turns, 0);
        EXPECT_EQ(starts(), started);
        EXPECT_EQ(session.processId(), 0);
    };

    {
        // The kept-open ExifTool is stopped while it works; the caller gives up after some turns.
        ExifToolSession session(standIn);
        ASSERT_EQ(session.run({"-S", "--", "/t/first.jpg"}).exitCode, 0);
        const qint64 stuck = session.processId();
        // The kept-open process is frozen on the first turn and given up on the fifth, so abandon
        // must end a process that cannot react to ordinary signals.
        session.setWhileWaiting([&] {
            if (++turns == 1)
                ::kill(pid_t(stuck), SIGSTOP);
            if (turns == 5)
                session.abandon();
        });
        expectAbandoned(session.run({"-S", "--", "/t/hang-here.jpg"}));
        EXPECT_FALSE(sessionProcessAlive(stuck));
        // After abandon the pid is gone from the session's list of processes it started.
        EXPECT_FALSE(ExifToolSession::startedProcessIds().contains(stuck));
        expectNothingStartsAfter(session);
    }
    {
        // A command on its own (a line break in a value) gets the turns too, and abandon ends it.
        ExifToolSession session(standIn);
        // turns is shared with the earlier block and must start again at 0.
        turns = 0;
        session.setWhileWaiting([&] {
            if (++turns == 5)
                session.abandon();
        });
        expectAbandoned(session.run({"-Comment=a\nb", "--", "/t/hang-here.jpg"}));
        // At least 5 turns: the one-off run also calls the waiting callback until it is given up.
        EXPECT_GE(turns, 5);
        expectNothingStartsAfter(session);
    }
    {
        // Between commands it ends the kept-open one.
        ExifToolSession session(standIn);
        ASSERT_EQ(session.run({"-S", "--", "/t/first.jpg"}).exitCode, 0);
        const qint64 idle = session.processId();
        // Abandon with no command running ends the idle process at once.
        session.abandon();
        EXPECT_EQ(session.processId(), 0);
        EXPECT_FALSE(sessionProcessAlive(idle));
        expectNothingStartsAfter(session);
    }
}

TEST(ExifToolSession, OneDeafToSigintIsKilledAfterTheGraceAndOneThatOutlastsEverySignalIsLetGo)
{
    testsupport::TempDir dir;
    const QString standIn = writeExifToolStandIn(dir.path());
    struct Case {
        const char *name;
        QStringList arguments;
        bool outlastsEverySignal;  // stuck in the kernel: SIGKILL stands for a signal it ignores
    };
    const QList<Case> cases{
        {"kept open, deaf to SIGINT", {"-S", "--", "/t/deaf-here.jpg"}, false},
        {"on its own, deaf to SIGINT", {"-Comment=a\nb", "--", "/t/deaf-here.jpg"}, false},
        {"kept open, outlasting every signal", {"-S", "--", "/t/deaf-here.jpg"}, true},
        {"on its own, outlasting every signal", {"-Comment=a\nb", "--", "/t/deaf-here.jpg"}, true},
    };
    // Asked for its version now, so that the turns below all fall in the commands.
    ASSERT_EQ(ExifToolSession(standIn).run({"-S", "--", "/t/first.jpg"}).exitCode, 0);
    const QString deafFile = exiftoolStandInDeaf(dir.path());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(deafFile);
        // The stop steps are set for this case and cleared right after the run, so later cases and
        // tests get the default steps again.
        setStopStepsForTesting({c.outlastsEverySignal ? SIGTERM : 0, 200});
        ExifToolSession session(standIn);
        qint64 pid = 0;
        bool turnWhileStopping = false;
        // Before the pid appears, each turn reads the file and abandons once it has one. After
        // that, each turn records whether the process is still running, which shows the caller's
        // turns go on during the stopping.
        session.setWhileWaiting([&] {
            if (pid > 0) {
                turnWhileStopping = turnWhileStopping || processRunning(pid);
                return;
            }
            // Given up once the stand-in has become deaf, and not before.
            pid = QString::fromLatin1(testsupport::contentOf(deafFile)).toLongLong();
            if (pid > 0)
                session.abandon();
        });
        const ProcessResult result = session.run(c.arguments);
        setStopStepsForTesting({});
        EXPECT_TRUE(result.output.startsWith(QStringLiteral("ExifTool was ended before it finished this file")))
            << result.output.toStdString();
        EXPECT_TRUE(turnWhileStopping) << "the window stood still while the process was stopped";
        ASSERT_GT(pid, 0);
        // A deaf process must be dead after the run, while one that outlasts every signal must
        // still be running.
        EXPECT_EQ(processRunning(pid), c.outlastsEverySignal);
        if (!c.outlastsEverySignal)
            continue;
        // Let go, not waited for: once it does end, the session's list forgets it.
        const bool keptOpen = c.arguments.first() == QStringLiteral("-S");
        EXPECT_EQ(ExifToolSession::startedProcessIds().contains(pid), keptOpen);
        ::kill(pid_t(pid), SIGKILL);
        QElapsedTimer waited;
        waited.start();
        while (ExifToolSession::startedProcessIds().contains(pid) && !waited.hasExpired(10000))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 30);
        EXPECT_FALSE(ExifToolSession::startedProcessIds().contains(pid));
    }
}

// What ExifTool started (a wrapper script's program, a helper) ends with it: when the
// session is given up, when a command floods its output, and when the session ends.
TEST(ExifToolSession, WhatExifToolStartedEndsWithItAndAFloodIsStoppedAtTheLimit)
{
    testsupport::TempDir dir;
    const QString standIn = writeExifToolStandIn(dir.path());
    const QString childFile = exiftoolStandInChild(dir.path());
    enum class Then { Abandon, Floods, End };
    struct Case {
        const char *name;
        QStringList arguments;
        Then then;
    };
    const QList<Case> cases{
        {"kept open, given up", {"-S", "--", "/t/child-here.jpg"}, Then::Abandon},
        {"on its own, given up", {"-Comment=a\nb", "--", "/t/child-here.jpg"}, Then::Abandon},
        {"kept open, its child floods the output", {"-S", "--", "/t/flood-here.jpg"}, Then::Floods},
        {"on its own, its child floods the output", {"-Comment=a\nb", "--", "/t/flood-here.jpg"}, Then::Floods},
        {"kept open, answered, then the session ends", {"-S", "--", "/t/leave-child-here.jpg"}, Then::End},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(childFile);
        const auto child = [&] { return QString::fromLatin1(testsupport::contentOf(childFile)).toLongLong(); };
        ExifToolSession session(standIn);
        // Only the Abandon cases give up, and only once the child exists, so there is a child to
        // be ended with ExifTool.
        session.setWhileWaiting([&] {
            if (c.then == Then::Abandon && child() > 0)
                session.abandon();
        });
        const ProcessResult result = session.run(c.arguments);
        if (c.then == Then::End) {
            EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
            session.end();
        } else if (c.then == Then::Floods) {
            // A flood is stopped with exit code 124, and outputOverLimit is set.
            EXPECT_EQ(result.exitCode, 124);
            EXPECT_TRUE(result.outputOverLimit);
            EXPECT_TRUE(result.output.startsWith(QStringLiteral("ExifTool wrote more than 8 MB for this file and was "
                                                                "stopped: the file was not finished")))
                << result.output.left(200).toStdString();
            // The returned output is the short message, not the 8 MB of flooded text.
            EXPECT_LT(result.output.size(), 1000) << "the flood itself is no message";
        } else {
            EXPECT_TRUE(result.output.startsWith(QStringLiteral("ExifTool was ended before it finished this file")))
                << result.output.toStdString();
        }
        // Each case must have started a child, or the check on the next line proves nothing.
        ASSERT_GT(child(), 0);
        EXPECT_FALSE(processRunning(child())) << "left running";
        // A child left running is killed so that later cases are not disturbed.
        if (processRunning(child()))
            ::kill(pid_t(child()), SIGKILL);
    }
}

TEST(ExifToolSession, ACommandOverItsTimeLimitIsStoppedAndTheNextGetsAFreshExifTool)
{
    testsupport::TempDir dir;
    ExifToolSession session(writeExifToolStandIn(dir.path()));
    ASSERT_EQ(session.run({"-S", "--", "/t/first.jpg"}).exitCode, 0);
    const qint64 first = session.processId();
    // A 300 ms limit is set only after the first command, so starting the process and asking its
    // version are not timed against it.
    session.setTimeLimit(300);
    for (const QStringList &arguments :
         {QStringList{"-S", "--", "/t/hang-here.jpg"}, QStringList{"-Comment=a\nb", "--", "/t/hang-here.jpg"}}) {
        const ProcessResult result = session.run(arguments);
        // Both routes time out with exit code 124 and timedOut set; the message reports the 300 ms
        // limit as "1 s".
        EXPECT_EQ(result.exitCode, 124);
        EXPECT_TRUE(result.timedOut);
        EXPECT_TRUE(result.output.startsWith(QStringLiteral("ExifTool did not finish this file in the time allowed "
                                                            "(1 s) and was stopped: the file was not finished")))
            << result.output.toStdString();
    }
    EXPECT_FALSE(sessionProcessAlive(first));
    // The default limit is restored before the last command, which must start a fresh ExifTool and
    // succeed.
    session.setTimeLimit(kCommandTimeLimitMs);
    EXPECT_EQ(session.run({"-S", "--", "/t/next.jpg"}).exitCode, 0);
    EXPECT_GT(session.processId(), 0);
}

TEST(ExifToolSession, AnExifToolThatNeverAnswersItsVersionHoldsNothing)
{
    testsupport::TempDir dir;
    const QString standIn = writeExifToolStandIn(dir.path(), StandInAnswers::Mute);
    {
        // The question gets the turns, and giving up ends it: given up once the stand-in has
        // been asked, and not before.
        ExifToolSession session(standIn);
        int turns = 0;
        session.setWhileWaiting([&] {
            ++turns;
            // It gives up only once the log shows the "-ver" start, so the abandon falls on the
            // version question and not earlier.
            if (testsupport::contentOf(exiftoolStandInLog(dir.path())).startsWith("-ver\n"))
                session.abandon();
        });
        const ProcessResult result = session.run({"-S", "--", "/t/a.jpg"});
        EXPECT_GT(turns, 0);
        EXPECT_TRUE(result.output.startsWith(QStringLiteral("ExifTool was ended before it finished this file")))
            << result.output.toStdString();
    }
    {
        // It has no more time than a command; unanswered, it is not asked again, and the
        // commands run on their own.
        ExifToolSession session(standIn);
        // A 2 s limit also bounds the version question; after it goes unanswered, both commands
        // run on their own.
        session.setTimeLimit(2000);
        EXPECT_EQ(session.run({"-S", "--", "/t/a.jpg"}).exitCode, 0);
        EXPECT_EQ(session.run({"-S", "--", "/t/b.jpg"}).exitCode, 0);
        EXPECT_EQ(session.processId(), 0);
    }
    QFile log(exiftoolStandInLog(dir.path()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Two "-ver" lines, one per session, then the two one-off runs. The first session ran no
    // command, and the second asked only once.
    EXPECT_EQ(log.readAll().trimmed().split('\n'),
              (QList<QByteArray>{"-ver", "-ver", "-S -- /t/a.jpg", "-S -- /t/b.jpg"}));
}

TEST(ExifToolSession, AnUnfinishedCommandShowsItsOutputWithoutTheSessionsOwnLines)
{
    testsupport::TempDir dir;
    ExifToolSession session(writeExifToolStandIn(dir.path()));
    const ProcessResult result = session.run({"-S", "--", "/t/cut-here.jpg"});
    EXPECT_EQ(result.exitCode, 128 + SIGKILL);
    // The output is the stop message followed by the command's own partial text, with none of the
    // session's framing lines.
    EXPECT_EQ(result.output,
              QStringLiteral("ExifTool was stopped (signal 9) before it finished this file\nWarning: cut short"));
}

TEST(ExifToolSession, EndsWithItsOwnerOnRequestAndWhenTheApplicationQuits)
{
    testsupport::TempDir dir;
    const QString photo = dir.file("a.jpg");
    ASSERT_TRUE(testsupport::makeJpeg(photo));
    const QStringList listing{"-S", "--", photo};

    qint64 pid = 0;
    {
        ExifToolSession session(exiftoolPath());
        session.run(listing);
        pid = session.processId();
        ASSERT_TRUE(sessionProcessAlive(pid));
    }
    // Destroying the session at the end of its scope ends its ExifTool.
    EXPECT_FALSE(sessionProcessAlive(pid));

    ExifToolSession session(exiftoolPath());
    session.run(listing);
    pid = session.processId();
    // end() stops the process and resets processId to 0.
    session.end();
    EXPECT_EQ(session.processId(), 0);
    EXPECT_FALSE(sessionProcessAlive(pid));

    // The application quits while a session still runs: its ExifTool ends with it.
    session.run(listing);
    pid = session.processId();
    ASSERT_TRUE(sessionProcessAlive(pid));
    // The quit is queued so that exec() can start the loop and then leave it; the session must end
    // its ExifTool when the application quits.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    EXPECT_EQ(session.processId(), 0);
    EXPECT_FALSE(sessionProcessAlive(pid));
}

TEST(ExifToolSession, EndsWithWhatItStartedWhenTheProgramThatStartedItIsKilled)
{
    // This test runs itself as a second program, which starts a session, leaves its
    // ExifTool's process id in a file and is killed: once its command is answered, or, with
    // the stand-in, while its command has started a child and waits. Neither ExifTool nor
    // what it started may stay behind.
    static const char *const kFolder = "TARVELIN_TEST_SESSION_FOLDER";
    // With the variable set, this run is the child program; it never returns from this block,
    // because it kills itself.
    if (qEnvironmentVariableIsSet(kFolder)) {
        const QString folder = qEnvironmentVariable(kFolder);
        const bool standIn = QFile::exists(folder + QStringLiteral("/exiftool-stand-in"));
        ExifToolSession session(standIn ? folder + QStringLiteral("/exiftool-stand-in") : exiftoolPath());
        // Writes the session's ExifTool pid for the parent and then SIGKILLs this program, so no
        // destructor or quit handling runs.
        const auto die = [&] {
            testsupport::writeFile(folder + QStringLiteral("/pid"), QByteArray::number(session.processId()));
            ::kill(::getpid(), SIGKILL);
        };
        session.setWhileWaiting([&] {
            if (QFile::exists(exiftoolStandInChild(folder)))
                die();
        });
        session.run({"-S", "--", folder + (standIn ? QStringLiteral("/child-here.jpg") : QStringLiteral("/a.jpg"))});
        die();
    }

    for (const bool standIn : {false, true}) {
        SCOPED_TRACE(standIn ? "its command started a child" : "answered");
        testsupport::TempDir dir;
        if (standIn)
            ASSERT_FALSE(writeExifToolStandIn(dir.path()).isEmpty());
        else
            ASSERT_TRUE(testsupport::makeJpeg(dir.file("a.jpg")));
        // The parent runs this test again with the folder in the environment and expects it to
        // have been killed.
        EXPECT_TRUE(testsupport::runTestAgain({kFolder, dir.path()}).killed);

        const qint64 pid = testsupport::contentOf(dir.file("pid")).toLongLong();
        ASSERT_GT(pid, 0);
        // processGroupAlive looks at the whole group led by that pid, so a helper that ExifTool
        // started also counts as left running.
        EXPECT_TRUE(waitUntil([&] { return !processGroupAlive(pid); })) << "left running";
        // A negative pid sends the signal to the whole process group.
        if (processGroupAlive(pid))
            ::kill(-pid_t(pid), SIGKILL);  // leave nothing behind, even when the test fails
    }
}
