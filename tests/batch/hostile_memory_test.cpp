// Files that would make ExifTool, or our own readers, take gigabytes: each gets a true
// outcome, and the batch goes on to write the good photo beside them, the whole program
// within 2.5 GB (hostile_memory.h says how that is watched).
#include "batch_fixture.h"
#include "hostile_memory.h"
#include "iptc_bytes.h"

#include "platform/tool_memory.h"

#include <QDir>
#include <cstdio>

namespace {

// The folder, then the names of the files to batch in it, one a line.
constexpr char kFilesVariable[] = "TRV_HOSTILE_BATCH_FILES";

const QStringList kNames{QStringLiteral("loop 'sub' $(x).tif"), QStringLiteral("bomb \"iptc\" é.png"),
                         QStringLiteral("good photo.jpg")};

class HostileBatch : public BatchTest {
protected:
    // Batches the files in a watched child and returns all it printed.
    QString batchInChild(const QStringList &names)
    {
        return hostile::runWatchedChild(QStringLiteral("HostileBatch.Child"), kFilesVariable,
                                        (QStringList{dir.path()} + names).join(QLatin1Char('\n')));
    }
};

// The child: batches the files, then reports what became of them.
TEST_F(HostileBatch, Child)
{
    QStringList names = qEnvironmentVariable(kFilesVariable).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (names.isEmpty())
        GTEST_SKIP() << "runs only as the child of HostileBatch's tests";
    const QDir folder(names.takeFirst());
    QStringList paths;
    for (const QString &name : names)
        paths << folder.filePath(name);
    app().theFiles = paths;
    BatchJob job;
    job.caption = QStringLiteral("Harbour");
    run(job);
    for (const QString &text : recorder.afterBatch + recorder.problems)
        std::printf("after: %s\n", qPrintable(QString(text).replace(QLatin1Char('\n'), QLatin1String("\\n"))));
    for (const QStringList &note : recorder.notes)
        std::printf("note: %s\n", qPrintable(note.join(QLatin1String(" | ")).replace(QLatin1Char('\n'), QLatin1String("\\n"))));
    std::printf("caption: %s\n", qPrintable(tag(paths.last(), QStringLiteral("Caption-Abstract"))));
    std::printf("own peak: %lld\ntools peak: %lld\n", hostile::ownPeakKb(), hostile::toolsPeakKb());
    std::fflush(stdout);
}

TEST_F(HostileBatch, FilesThatTakeGigabytesAreNamedAndTheGoodPhotoIsWritten)
{
    const QList<QByteArray> contents{hostile::loopingTiff(), hostile::iptcBombPng()};
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(testsupport::writeFile(dir.file(kNames.at(i)), contents.at(i)));
    ASSERT_TRUE(testsupport::makeJpeg(dir.file(kNames.at(2))));
    const QString output = batchInChild(kNames);
    SCOPED_TRACE(output.toStdString());

    // ExifTool writes the looping TIFF without following the loop; the bomb is named with
    // the true reason, in the list after the batch too, and left as it was.
    const QString why = errorHeadline(App::ltErrorToolMemory().arg(kToolMemoryBound >> 20));
    EXPECT_TRUE(output.contains(QStringLiteral("note: EXIF Data processed | 1 of 3: ") + kNames.at(0)));
    EXPECT_TRUE(output.contains(QStringLiteral("note: %1 | 2 of 3: %2").arg(why, kNames.at(1))));
    EXPECT_TRUE(output.contains(QStringLiteral("%1: %2").arg(dir.file(kNames.at(1)), why)));
    EXPECT_EQ(testsupport::contentOf(dir.file(kNames.at(1))), hostile::iptcBombPng());
    // The batch went on with a fresh ExifTool and wrote the good photo.
    EXPECT_TRUE(output.contains(QStringLiteral("note: EXIF Data processed | 3 of 3: ") + kNames.at(2)));
    EXPECT_TRUE(output.contains(QStringLiteral("\ncaption: Harbour\n")));

    // ExifTool ended at its bound, and the whole program stayed within 2.5 GB.
    hostile::expectWithinBounds(output, kToolMemoryBound);
}

TEST_F(HostileBatch, FilesNamingTheirIptcThousandsOfTimesCostOurReadersLittle)
{
    const QList<std::pair<QString, QByteArray>> files = iptcbytes::filesNamingIptcThousandsOfTimes();
    QStringList names;
    for (const auto &[name, bytes] : files) {
        ASSERT_TRUE(testsupport::writeFile(dir.file(name), bytes));
        names << name;
    }
    names << QStringLiteral("good photo.jpg");
    ASSERT_TRUE(testsupport::makeJpeg(dir.file(names.last())));
    const QString output = batchInChild(names);
    SCOPED_TRACE(output.toStdString());

    // Not followed by our reader, each goes to a trial copy: the one copy in the IPTC tag is
    // written; where the copies stand elsewhere, ExifTool adds one beside them, and the file is
    // named with that reason and left as it was.
    const QString beside = errorHeadline(App::ltErrorIptcTrialCopy());
    EXPECT_TRUE(output.contains(QStringLiteral("note: EXIF Data processed | 1 of 4: ") + names.at(0)));
    for (int i : {1, 2}) {
        EXPECT_TRUE(output.contains(QStringLiteral("note: %1 | %2 of 4: %3").arg(beside).arg(i + 1).arg(names.at(i))));
        EXPECT_EQ(testsupport::contentOf(dir.file(names.at(i))), files.at(i).second);
    }
    EXPECT_TRUE(output.contains(QStringLiteral("note: EXIF Data processed | 4 of 4: ") + names.at(3)));
    EXPECT_TRUE(output.contains(QStringLiteral("\ncaption: Harbour\n")));

    // The program itself stayed within a few hundred megabytes, the whole within its bound.
    const qint64 ownKb = hostile::reportedNumber(output, QStringLiteral("own peak"));
    ASSERT_GT(ownKb, 0);
    EXPECT_LT(ownKb, 256 * 1024);
    hostile::expectWithinBounds(output, kToolMemoryBound);
}

} // namespace
