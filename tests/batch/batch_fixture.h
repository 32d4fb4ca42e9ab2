#pragma once
// Running whole batches in tests: real ExifTool on files the test makes, with the
// notifications and messages recorded instead of shown.

#include "app/app.h"
#include "app/writable_tags.h"
#include "batch/batch_run.h"
#include "batch/batch_services.h"
#include "platform/background_removal.h"
#include "qt_printers.h"
#include "test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QStandardPaths>
#include <gtest/gtest.h>

struct BatchRecorder {
    QList<QStringList> notes;
    QStringList problems;
    QStringList afterBatch;  // messages shown once the batch has ended
    int progressShown = 0;
    int exifReads = 0;

    BatchServices services()
    {
        BatchServices s;
        s.notify = [this](const QStringList &n) { notes << n; };
        s.readExif = [this](ExifToolSession &session, qint64 row, const QString &tag, const ListingSearchOrder &order) {
            ++exifReads;
            return app().readEXIF(int(row), tag, &session, order);
        };
        s.showProblems = [this](const QString &text) { problems << text; };
        s.showProgress = [this] { ++progressShown; };
        s.closeMessage = [] {};
        s.showAfterBatch = [this](const QString &text) { afterBatch << text; };
        s.resetFileList = [] { app().theFiles.clear(); };
        return s;
    }
};

// Lines of a note at the end of the batch log as the log holds them: each a shell comment.
inline QString asLogNotes(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += (line.isEmpty() ? QStringLiteral("#") : QStringLiteral("# ") + line) + QLatin1Char('\n');
    return text;
}

// Puts `before` back into `paths` and runs the log's runnable commands on them in their order,
// each as the plain ExifTool command it names.
inline testsupport::ShellFeed replayLog(const QString &log, const QStringList &paths, const QList<QByteArray> &before)
{
    for (qsizetype i = 0; i < paths.size(); ++i)
        EXPECT_TRUE(testsupport::writeFile(paths[i], before[i]));
    QByteArray replay;
    for (const QString &line : log.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("shellCmd : ")) && !line.startsWith(QLatin1String("shellCmd : #")))
            replay += line.mid(11).toUtf8() + '\n';
    testsupport::ShellFeed fed = testsupport::feedToShellInEmptyFolder(QStringLiteral("bash"), replay);
    EXPECT_TRUE(fed.ended);
    fed.errors.prepend(replay + '\n');
    return fed;
}

// The log's runnable commands, run in their order on the files as they were before the batch
// (`before`), give exactly what the batch left in them.
inline void expectReplayGivesWhatTheBatchLeft(const QString &log, const QStringList &paths,
                                              const QList<QByteArray> &before)
{
    QList<QByteArray> left;
    for (const QString &path : paths)
        left << testsupport::contentOf(path);
    const testsupport::ShellFeed fed = replayLog(log, paths, before);
    for (qsizetype i = 0; i < paths.size(); ++i)
        EXPECT_EQ(testsupport::contentOf(paths[i]), left[i]) << paths[i].toStdString() << '\n' << fed.errors.toStdString();
}

class BatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::resetApplication();
        app().pathToExiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
        ASSERT_FALSE(app().pathToExiftool.isEmpty());
        app().isStatic = 1;
        app().setDates = {QStringLiteral("0-DateTimeOriginal"), QStringLiteral("1-CreateDate")};
        app().setNumbers = {QStringLiteral("0-SequenceNumber")};
        app().setDigits = QStringLiteral("0-3");
        // The free-tag rows are checked against what ExifTool reports, as after start-up.
        static const QString listing = testsupport::exiftool(exifToolListArguments());
        app().exifTags = parseWritableTags(listing).value_or(QStringList());
        app().exifGroups = parseTagGroups(listing);
        app().exifShortcuts = parseShortcuts(listing);
    }

    // Makes JPEGs with the given names and lists them.
    QStringList jpegs(const QStringList &names)
    {
        QStringList paths;
        for (const QString &name : names) {
            const QString path = dir.file(name);
            EXPECT_TRUE(testsupport::makeJpeg(path)) << name.toStdString();
            paths << path;
        }
        app().theFiles = paths;
        return paths;
    }

    // The removals the batch handed over are done before the test looks at its folders.
    void run(BatchJob &job)
    {
        runBatch(job, recorder.services());
        finishBackgroundRemovals();
    }

    QString tag(const QString &path, const QString &name) { return testsupport::readTag(path, name); }

    // Several tags in one ExifTool run, values exactly as stored (line breaks kept);
    // `numeric` reads them without print conversion.
    QMap<QString, QString> tags(const QString &path, const QStringList &names, bool numeric = false)
    {
        return tagsOfAll({path}, names, numeric).value(0);
    }

    // The same for several files at once, in the order given.
    QList<QMap<QString, QString>> tagsOfAll(const QStringList &paths, const QStringList &names, bool numeric = false)
    {
        QStringList arguments{QStringLiteral("-j")};
        if (numeric)
            arguments << QStringLiteral("-n");
        for (const QString &n : names)
            arguments << QLatin1Char('-') + n;
        arguments << QStringLiteral("--") << paths;
        const QJsonArray all = QJsonDocument::fromJson(testsupport::exiftool(arguments).toUtf8()).array();
        QList<QMap<QString, QString>> out;
        for (const QJsonValue &file : all) {
            QMap<QString, QString> values;
            const QJsonObject o = file.toObject();
            for (auto it = o.begin(); it != o.end(); ++it)
                values.insert(it.key(), it.value().toVariant().toString());
            out << values;
        }
        return out;
    }

    testsupport::TempDir dir;
    BatchRecorder recorder;
};

// Batches started as the process button starts them, with the same recorded services.
class ProcessBatchTest : public BatchTest {
protected:
    void SetUp() override
    {
        BatchTest::SetUp();
        setBatchServicesForTesting([this] { return recorder.services(); });
    }
    void TearDown() override { setBatchServicesForTesting({}); }
};
