// What a batch says it did, in the window, in its notifications and in its log: the three count
// alike, and the log shows a command as run on a file only where it ran there, so that its
// commands pasted into a terminal do nothing to a file the batch left alone.
#include "../batch/batch_fixture.h"
#include "../batch/iptc_bytes.h"

#include "batch/batch_stop.h"
#include "batch/file_outcomes.h"
#include "batch/tag_run.h"
#include "mainwindow/window1.h"
#include "platform/name_text.h"
#include "platform/process_runner.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

namespace {

using namespace iptcbytes;

QString logText() { return QString::fromUtf8(testsupport::contentOf(batchLogPath())); }

// The commands of the log's "shellCmd : " lines, as a user would copy them.
QStringList loggedCommands()
{
    QStringList commands;
    for (const QString &line : logText().split('\n'))
        if (line.startsWith(QLatin1String("shellCmd : ")))
            commands << line.mid(11);
    return commands;
}

class BatchAccounts : public ProcessBatchTest {
protected:
    void SetUp() override
    {
        ProcessBatchTest::SetUp();
        w = Window1::instance();
        w->show();
    }
    void TearDown() override
    {
        ProcessBatchTest::TearDown();
        testsupport::resetApplication();
    }
    Window1 *w = nullptr;
};

} // namespace

// A written file, one cut short (refused before any run), one whose IPTC ExifTool would write
// beside a copy of its own (refused after its trial copy) and one gone before the batch.
TEST_F(BatchAccounts, NotificationStatusLineAndLogAgreeAndThePastedLogLeavesRefusedFilesAlone)
{
    const QStringList files = jpegs({"ok.jpg", "cut 'short'.jpg", "old $(iptc).jpg", "gone.jpg"});
    const QString ok = files[0], cut = files[1], old = files[2], gone = files[3];
    testsupport::exiftool({"-overwrite_original", "-Make=Maker", "-Model=M1", "--", cut});
    ASSERT_TRUE(QFile(cut).resize(300));
    ASSERT_TRUE(makeJpegWith(old, {oldPhotoshopSegment(iptcResource(city("K\xf6ln")))}));
    const QByteArray cutBefore = testsupport::contentOf(cut), oldBefore = testsupport::contentOf(old);
    w->showFileList();
    ASSERT_TRUE(QFile::remove(gone));
    w->EditCaption()->setText(QStringLiteral("cap"));
    w->CheckBoxOverwrite()->setChecked(true);

    app().processBatch();

    EXPECT_EQ(tag(ok, "ImageDescription"), QStringLiteral("cap"));
    EXPECT_EQ(testsupport::contentOf(cut), cutBefore);
    EXPECT_EQ(testsupport::contentOf(old), oldBefore);
    const QString counts = QStringLiteral("1 file(s) processed. 3 file(s) not written.");
    EXPECT_EQ(w->ProcInfo()->text(), "Processing finished. " + counts);
    ASSERT_FALSE(recorder.notes.isEmpty());
    EXPECT_EQ(recorder.notes.last(), (QStringList{"Processing finished", counts}));

    // Each refused file's notification is its reason in the message after the batch and in the
    // log; the log ends with that message.
    QMap<QString, QString> reasons;
    for (const QStringList &note : recorder.notes)
        for (const QString &path : {cut, old})
            if (note.value(1).endsWith(QFileInfo(path).fileName()))
                reasons[path] = note.value(0);
    ASSERT_EQ(reasons.size(), 2);
    EXPECT_EQ(reasons[cut], errorHeadline(App::ltErrorMeasureSegments()));
    EXPECT_EQ(reasons[old], errorHeadline(App::ltErrorIptcTrialCopy()));
    ASSERT_EQ(recorder.afterBatch.size(), 1);
    const QStringList message = recorder.afterBatch[0].split('\n');
    EXPECT_TRUE(message.contains(cut + ": " + reasons[cut]));
    EXPECT_TRUE(message.contains(old + ": " + reasons[old]));
    EXPECT_TRUE(message.contains(gone + ": " + App::ltErrNoFile()));
    EXPECT_TRUE(logText().endsWith(asLogNotes(message))) << logText().toStdString();

    // The refused files' own commands are marked as not run, with the reason; the trial ran on
    // a copy, which its command names. Only the file written has a command run on it, and the
    // file gone has none.
    const QStringList commands = loggedCommands();
    const auto on = [&](const QString &path) {
        QStringList found;
        for (const QString &c : commands)
            if (c.endsWith(" -- " + shellQuoteWord(path)))
                found << c;
        return found;
    };
    const QRegularExpression trialCopy(QStringLiteral(" -o \\S*trv-trial-[^ ]+\\.jpg -- "));
    for (const QString &path : {cut, old}) {
        SCOPED_TRACE(path.toStdString());
        const QStringList own = on(path).filter(QRegularExpression("^" + QRegularExpression::escape(kNotRunMark)));
        EXPECT_EQ(own.size(), 1) << commands.join('\n').toStdString();
        EXPECT_TRUE(logText().contains("shellCmd : " + own.value(0) + "\nShell error : not run\nShell result : "
                                       + reasons[path] + '\n'));
        for (const QString &c : on(path))
            EXPECT_TRUE(own.contains(c) || c.contains(trialCopy)) << c.toStdString();
    }
    EXPECT_EQ(on(old).filter(trialCopy).size(), 1) << commands.join('\n').toStdString();
    EXPECT_EQ(on(ok).size(), 1);
    EXPECT_FALSE(on(ok).value(0).startsWith('#'));
    EXPECT_EQ(on(gone), QStringList());

    // Every logged command pasted into a terminal: the files refused stay as they are.
    QStringList copies;
    for (const QString &command : commands) {
        const ProcessResult pasted = runProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
        EXPECT_NE(pasted.exitCode, 127) << command.toStdString();
        if (const QRegularExpressionMatch m = QRegularExpression(QStringLiteral(" -o (\\S+) ")).match(command); m.hasMatch())
            copies << m.captured(1);
    }
    for (const QString &copy : copies)
        QFile::remove(copy);
    EXPECT_EQ(testsupport::contentOf(cut), cutBefore);
    EXPECT_EQ(testsupport::contentOf(old), oldBefore);
    EXPECT_FALSE(QFileInfo::exists(gone));
}

// Quit during a batch: the log ends saying that the batch was stopped, and which files each
// work asked for did not reach.
TEST_F(BatchAccounts, AStoppedBatchSaysInItsLogWhatItLeftUndone)
{
    const struct {
        const char *name;
        const char *stopAt;  // the headline of the notification at which the user quits
        QStringList undone;  // after the stop line
    } cases[] = {
        {"in pass 1", "EXIF Data processed", {"2 file(s) not written.", "b.jpg", "c.jpg", "3 file(s) not renamed.",
                                              "a.jpg", "b.jpg", "c.jpg"}},
        {"in the rename pass", "File renamed", {"2 file(s) not renamed.", "b.jpg", "c.jpg"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList files = jpegs({"a.jpg", "b.jpg", "c.jpg"});
        BatchJob job;
        job.caption = QStringLiteral("cap");
        job.rename = true;
        job.docname = QStringLiteral("new_%n");
        BatchServices services = recorder.services();
        services.notify = [&](const QStringList &note) {
            recorder.notes << note;
            if (note.value(0) == QLatin1String(c.stopAt))
                requestBatchStop();
        };
        runBatch(job, services);

        QStringList expected{App::ltProcessingStopped()};
        for (const QString &line : c.undone)
            expected << (line.endsWith(".jpg") ? dir.file(line) : line);
        EXPECT_TRUE(logText().endsWith(asLogNotes(expected))) << logText().toStdString();
        EXPECT_EQ(app().theFiles.size(), 3) << "the list keeps its files";
        for (const char *name : {"new_a.jpg", "new_b.jpg", "new_c.jpg"})
            QFile::remove(dir.file(name));
    }
}
