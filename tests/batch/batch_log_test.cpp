// The batch log holds nothing that runs outside its own line: every command stands whole on
// one physical line, every other line begins with its label, and the whole log fed to a shell
// does nothing. An empty file is refused as empty, and its command logged as not run.
#include "batch_fixture.h"
#include "exiftool_proxy.h"
#include "iptc_bytes.h"

#include "batch/batch_log.h"
#include "batch/batch_state.h"
#include "batch/file_outcomes.h"
#include "batch/first_pass.h"
#include "batch/tag_args.h"
#include "batch/tag_run.h"
#include "platform/name_text.h"
#include "platform/no_replace_rename.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <cerrno>

namespace {

constexpr char kNotBegunVariable[] = "TRV_NOT_BEGUN_CHILD";

class BatchLogTest : public BatchTest {
protected:
    QString logText() { return QString::fromUtf8(testsupport::contentOf(batchLogPath())); }
    void expectPutBackAfterConversionLoggedUndone(const QByteArray &iptc, const QByteArray &answer, const QString &why);
};

// The whole log fed to each shell in an empty folder leaves nothing there and prints nothing.
void expectLogRunsNothingInAShell(const QString &text)
{
    for (const QString &shell : {QStringLiteral("/bin/sh"), QStringLiteral("bash")}) {
        SCOPED_TRACE(shell.toStdString());
        const testsupport::ShellFeed fed = testsupport::feedToShellInEmptyFolder(shell, text.toUtf8());
        ASSERT_TRUE(fed.ended);
        EXPECT_EQ(fed.made, QStringList()) << fed.errors.toStdString();
        EXPECT_EQ(fed.output, QByteArray());
    }
}

// The word a logged command begins with: the program.
QString programWord() { return shellQuoteWord(app().pathToExiftool); }

TEST_F(BatchLogTest, AMultiLineCaptionAndAnEmptyFileLeaveALogThatRunsNothingInAShell)
{
    const QString caption = QStringLiteral("Hot day\nRoute: Oslo -> Bergen");
    const QStringList files = jpegs({"hot $(touch made) 'day'.jpg"});
    const QString photo = files[0];
    const QString empty = dir.file(QStringLiteral("empty `touch made`\nname 'q'.jpg"));
    ASSERT_TRUE(testsupport::writeFile(empty, QByteArray()));
    app().theFiles = {photo, empty};
    BatchJob job;
    job.overwrite = true;
    job.caption = caption;
    run(job);

    EXPECT_EQ(tags(photo, {QStringLiteral("Caption-Abstract")}).value(QStringLiteral("Caption-Abstract")), caption);
    EXPECT_EQ(QFileInfo(empty).size(), 0);
    const QString emptyReason = errorHeadline(App::ltErrorFileEmpty());
    EXPECT_TRUE(std::any_of(recorder.notes.begin(), recorder.notes.end(),
                            [&](const QStringList &note) { return note.value(0) == emptyReason; }));
    ASSERT_EQ(recorder.afterBatch.size(), 1);
    EXPECT_TRUE(recorder.afterBatch[0].contains(empty + QStringLiteral(": ") + emptyReason))
        << recorder.afterBatch[0].toStdString();

    // Each line of the log is a time stamp or begins with its label.
    const QString text = logText();
    const QStringList lines = text.split(QLatin1Char('\n'));
    static const QRegularExpression labelled(QStringLiteral(
        "^(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d|shellCmd : .*|Shell error : .*|Shell result : .*|#( .*)?|)$"));
    for (const QString &line : lines)
        EXPECT_TRUE(labelled.match(line).hasMatch()) << line.toStdString() << "\nin\n" << text.toStdString();

    expectLogRunsNothingInAShell(text);

    // The photo's command, run as it was run.
    QStringList commands;
    for (const QString &line : lines)
        if (line.startsWith(QLatin1String("shellCmd : ")))
            commands << line.mid(11);
    ASSERT_FALSE(commands.isEmpty()) << text.toStdString();
    EXPECT_TRUE(commands[0].startsWith(programWord() + ' ')) << commands[0].toStdString();
    EXPECT_TRUE(commands[0].endsWith(" -- " + shellQuoteWord(photo))) << commands[0].toStdString();
    // The photo's command line, pasted into bash with a stand-in that prints its arguments in
    // place of ExifTool, gives back the arguments ExifTool got.
    BatchState s;
    s.mimeType = QStringLiteral("image/jpeg");
    addCaptionArgs(job, s);
    const std::optional<QStringList> arguments = fileTagRunArguments(job, s, photo);
    ASSERT_TRUE(arguments);
    ASSERT_FALSE(arguments->filter(QRegularExpression("^-[A-Za-z:-]+=" + QRegularExpression::escape(caption) + '$')).isEmpty())
        << arguments->join('|').toStdString();
    const QByteArray pasted = "printf '%s\\0'" + commands[0].mid(programWord().size()).toUtf8() + '\n';
    const testsupport::ShellFeed printed = testsupport::feedToShellInEmptyFolder(QStringLiteral("bash"), pasted);
    ASSERT_TRUE(printed.ended);
    EXPECT_EQ(printed.output, arguments->join(QChar(0)).toUtf8() + '\0') << printed.errors.toStdString();

    // The empty file's command, not run, with why.
    ASSERT_EQ(commands.size(), 2) << text.toStdString();
    EXPECT_TRUE(commands[1].startsWith(kNotRunMark + programWord() + ' ')
                && commands[1].endsWith(" -- " + shellQuoteWord(empty)))
        << commands[1].toStdString();
    EXPECT_TRUE(text.contains(commands[1] + "\nShell error : not run\nShell result : " + emptyReason + '\n'))
        << text.toStdString();
}

// A file refused for its IPTC before any run (damaged here: a value runs past the end of its
// block) is logged as not run too, with why, as every refused file is.
TEST_F(BatchLogTest, AFileRefusedForItsIptcIsLoggedAsNotRun)
{
    const QString damaged = jpegs({"damaged 'iptc'.jpg"})[0];
    QByteArray bytes = testsupport::contentOf(damaged);
    const QByteArray cut = iptcbytes::city("K\xc3\xb6ln").chopped(2);
    bytes.insert(2, iptcbytes::photoshopSegment(iptcbytes::iptcResource(cut)));
    ASSERT_TRUE(testsupport::writeFile(damaged, bytes));
    app().theFiles = {damaged};
    BatchJob job;
    job.overwrite = true;
    job.caption = QStringLiteral("Hot day");
    run(job);

    EXPECT_EQ(testsupport::contentOf(damaged), bytes);
    const QString reason = errorHeadline(App::ltErrorIptcDamaged());
    ASSERT_EQ(recorder.afterBatch.size(), 1);
    EXPECT_TRUE(recorder.afterBatch[0].contains(reason)) << recorder.afterBatch[0].toStdString();
    const QString text = logText();
    const QString notRun = kNotRunMark + programWord() + ' ';
    EXPECT_EQ(text.count(QStringLiteral("shellCmd : ")), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("shellCmd : ") + notRun)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(" -- ") + shellQuoteWord(damaged)
                              + "\nShell error : not run\nShell result : " + loggedText(reason) + '\n'))
        << text.toStdString();
}

// A photo whose IPTC (`iptc`, a block of datasets) the batch's caption beyond Latin-1 converts
// first, beside a plain photo, batched with ExifTool or a stand-in that answers as `answer`
// says (see exiftool_proxy.h; "@TARGET@" in it is the photo's path). The photo must be put
// back after its conversion: its conversion is then logged as undone, for `why` (unless
// empty), and none of its runs as run, so the log replayed gives what the batch left.
void BatchLogTest::expectPutBackAfterConversionLoggedUndone(const QByteArray &iptc, const QByteArray &answer,
                                                            const QString &why)
{
    const QString path = dir.file(QStringLiteral("photo 'ö'.jpg"));
    ASSERT_TRUE(iptcbytes::makeJpegWith(path, {iptcbytes::photoshopSegment(iptcbytes::iptcResource(iptc))}));
    // Beside it a photo the batch writes, whose run the replay makes too.
    const QString plain = dir.file(QStringLiteral("plain.jpg"));
    ASSERT_TRUE(testsupport::makeJpeg(plain));
    const QList<QByteArray> originals{testsupport::contentOf(path), testsupport::contentOf(plain)};
    if (!answer.isEmpty()) {
        app().pathToExiftool = writeExifToolProxy(dir.file(QStringLiteral("exiftool")),
                                                  QByteArray(answer).replace("@TARGET@", perlQuoted(path)));
        ASSERT_FALSE(app().pathToExiftool.isEmpty());
    }
    app().theFiles = {path, plain};
    BatchJob job;
    job.overwrite = true;
    job.caption = QStringLiteral("Łódź nocą");
    run(job);
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_EQ(testsupport::contentOf(path), originals[0]);
    EXPECT_NE(testsupport::contentOf(plain), originals[1]);

    const QString text = logText();
    const QString undone = QStringLiteral("shellCmd : ") + kUndoneMark + programWord() + ' ';
    bool photoUndone = false;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.endsWith(QStringLiteral(" -- ") + shellQuoteWord(path)) || !line.startsWith(QLatin1String("shellCmd : ")))
            continue;
        EXPECT_TRUE(line.startsWith(QLatin1String("shellCmd : #"))) << line.toStdString() << "\nin\n" << text.toStdString();
        photoUndone = photoUndone || line.startsWith(undone);
    }
    EXPECT_TRUE(photoUndone) << text.toStdString();
    if (!why.isEmpty()) {
        EXPECT_TRUE(text.contains(QStringLiteral("Shell result : ") + loggedText(App::ltLogUndone().arg(why)) + '\n'))
            << text.toStdString();
    }
    expectReplayGivesWhatTheBatchLeft(text, {path, plain}, originals);
}

// A photo put back after its conversion, on each way that puts it back, shows its runs as undone.
TEST_F(BatchLogTest, ReplayingTheLoggedRunsGivesWhatTheBatchLeft)
{
    const struct {
        const char *name;
        QByteArray iptc;
        QByteArray answer; // empty: ExifTool itself
        QString why;
    } cases[] = {
        {"the conversion lost the second of two cities", iptcbytes::city("K\xf6ln") + iptcbytes::city("D\xfcren"), {},
         errorHeadline(App::ltErrorIptcConversionLoses())},
        // The tag run, which follows the conversion, fails.
        {"the tag run failed after the conversion", iptcbytes::city("K\xf6ln"), R"(
sub answer {
    return () if $_[-1] ne '@TARGET@' || grep { $_ eq '-o' || $_ eq '-tagsFromFile' } @_;
    return ("Error: Error writing output file\n", 1);
}
)",
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString exiftool = app().pathToExiftool;
        expectPutBackAfterConversionLoggedUndone(c.iptc, c.answer, c.why);
        app().pathToExiftool = exiftool;
    }
}

// The child: a photo whose tag run is not begun after its conversion, for the file can no
// longer be read (its stand-in leaves it so); the checks run here, as a user to whom that
// happens (root reads every file).
TEST_F(BatchLogTest, NotBegunChild)
{
    if (qEnvironmentVariable(kNotBegunVariable).isEmpty())
        GTEST_SKIP() << "runs only as the child of BatchLogTest's tests";
    expectPutBackAfterConversionLoggedUndone(iptcbytes::city("K\xf6ln"), R"(
sub answer {
    return () if $_[-1] ne '@TARGET@' || !grep { $_ eq '-tagsFromFile' } @_;
    my @converted = run_real(@_);
    chmod 0200, $_[-1];
    return @converted;
}
)",
                                             errorHeadline(App::ltErrorChangedBeforeRun()));
}

TEST_F(BatchLogTest, ARunNotBegunAfterTheConversionLeavesTheConversionUndone)
{
    const testsupport::TestAgainRun child = testsupport::runTestAgain({.variable = kNotBegunVariable,
                                                                       .test = "BatchLogTest.NotBegunChild",
                                                                       .as = testsupport::TestAgain::As::OrdinaryUser,
                                                                       .folder = dir.path()});
    if (!child.available)
        GTEST_SKIP() << "no ordinary user to run as";
    EXPECT_TRUE(child.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << child.output.toStdString();
}

// What ExifTool printed, or a reason, stays on its "Shell result : " line, and that line fed
// to a shell does nothing; a shell reads quoted text back as it was.
TEST(LoggedText, StaysOnItsLineAsItIsOrQuotedAndRunsNothing)
{
    const struct {
        QString text;
        QString logged;  // empty: quoted, as read back below
    } cases[] = {
        {"", ""},
        {"Error: File is empty - /p/a b.jpg\n", "Error: File is empty - /p/a b.jpg"},
        {"Warning: [minor] x ~ # * ? {a} - /p/100%.jpg", "Warning: [minor] x ~ # * ? {a} - /p/100%.jpg"},
        {"Warning: first\nError: Route: Oslo -> Bergen\n", ""},
        {"Error: the file's IPTC (its IPTC could not be read)", ""},
        {"x; touch made & touch made2 | tee made3 $(touch made4) `touch made5` \"q\" \\", ""},
        {"line\rreturn\x1b[2J", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QString logged = loggedText(c.text);
        EXPECT_FALSE(holdsControlCharacter(logged)) << logged.toStdString();
        if (!c.logged.isEmpty() || c.text.isEmpty()) {
            EXPECT_EQ(logged, c.logged);
        } else {
            QString text = c.text;
            while (text.endsWith('\n'))
                text.chop(1);
            EXPECT_EQ(logged, shellQuoteWord(text));
        }
        const QByteArray line = "Shell result : " + logged.toUtf8() + '\n';
        for (const QString &shell : {QStringLiteral("/bin/sh"), QStringLiteral("bash")}) {
            const testsupport::ShellFeed fed = testsupport::feedToShellInEmptyFolder(shell, line);
            ASSERT_TRUE(fed.ended);
            EXPECT_EQ(fed.made, QStringList()) << shell.toStdString() << ": " << line.toStdString();
        }
    }
}

} // namespace

// Each rename and each file's new dates are named in the log before they are made, so a program
// killed at any moment leaves a log that names them; a rename the system then refuses is named
// so right after, with its reason, so that the log names only what was done. The names stay on
// their lines, and the whole log fed to a shell still runs nothing.
TEST_F(BatchLogTest, EachRenameAndEachFilesDatesAreNamedBeforeTheChange)
{
    QStringList names = testsupport::awkwardNames();
    names << QStringLiteral("line\nbreak $(touch made).jpg");
    // One whose new name another program takes between the check and the rename, and one whose
    // new name is longer than the folder takes (also from root).
    const QString raced = QStringLiteral("raced 'q'.jpg"), tooLong = QString(250, QLatin1Char('a')) + ".jpg";
    const QStringList files = jpegs(QStringList(names) << raced << tooLong);
    testsupport::exiftool(QStringList{"-m", "-q", "-overwrite_original", "-DateTimeOriginal=2019:05:12 14:33:10", "--"}
                          + files);
    const QString racedWanted = dir.file(QStringLiteral("raced 'q' x.jpg"));
    const QString racedNumbered = dir.file(QStringLiteral("raced 'q' x 1.jpg"));
    setBeforeNoReplaceRenameHookForTesting([&](const QString &, const QString &to) {
        if (to == racedWanted && !QFileInfo::exists(racedWanted))
            testsupport::writeFile(racedWanted, "someone else's file");
    });
    const auto noHook = qScopeGuard([] { setBeforeNoReplaceRenameHookForTesting({}); });
    BatchJob job;
    job.rename = true;
    job.docname = QStringLiteral("%n x");
    job.modifyDateFile = true;
    run(job);

    const QString text = logText();
    const QStringList lines = text.split(QLatin1Char('\n'));
    const auto lineOf = [&](const char *mark, const QString &from, const QString &to, const QString &why = {}) {
        return lines.indexOf(mark + shellQuoteWord(from) + ' ' + shellQuoteWord(to) + (why.isEmpty() ? "" : ": " + why));
    };
    // Each refused rename: its line, the refusal right after, and what came of the file.
    const QString tooLongWanted = dir.file(QString(250, QLatin1Char('a')) + " x.jpg");
    const struct {
        QString from, wanted, why, endsAs;
    } refused[] = {
        {files.at(names.size()), racedWanted, qt_error_string(EEXIST), racedNumbered},
        {files.at(names.size() + 1), tooLongWanted, qt_error_string(ENAMETOOLONG), files.at(names.size() + 1)},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.wanted.toStdString());
        const qsizetype at = lineOf(kRenamesMark, r.from, r.wanted);
        ASSERT_GE(at, 0) << text.toStdString();
        EXPECT_EQ(lineOf(kRenameFailedMark, r.from, r.wanted, r.why), at + 1) << text.toStdString();
        EXPECT_TRUE(QFileInfo::exists(r.endsAs));
        if (r.endsAs != r.from) {
            EXPECT_EQ(lineOf(kRenamesMark, r.from, r.endsAs), at + 2) << text.toStdString();
        }
    }
    EXPECT_EQ(testsupport::contentOf(racedWanted), "someone else's file");
    // A rename that was done has no such line.
    EXPECT_EQ(text.count(QLatin1String(kRenameFailedMark)), 2) << text.toStdString();

    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString renamed = files[i].chopped(4) + QStringLiteral(" x.jpg");
        EXPECT_TRUE(QFileInfo::exists(renamed)) << renamed.toStdString();
        const QString renameLine = kRenamesMark + shellQuoteWord(files[i]) + ' ' + shellQuoteWord(renamed);
        const QString datesLine = kFileDatesMark + shellQuoteWord(renamed) + " modification=2019-05-12T14:33:10";
        const qsizetype renameAt = lines.indexOf(renameLine);
        const auto datesAt = std::find_if(lines.begin(), lines.end(),
                                          [&](const QString &line) { return line.startsWith(datesLine); });
        EXPECT_GE(renameAt, 0) << renameLine.toStdString() << "\nin\n" << text.toStdString();
        EXPECT_NE(datesAt, lines.end()) << datesLine.toStdString() << "\nin\n" << text.toStdString();
    }
    expectLogRunsNothingInAShell(text);
}
