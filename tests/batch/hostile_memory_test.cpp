// Files that would make ExifTool take gigabytes: each is named with the true reason and left
// as it was, and the batch goes on to write the good photo beside them, the whole program
// within 2.5 GB (hostile_memory.h says how that is watched).
#include "batch_fixture.h"
#include "hostile_memory.h"

#include "platform/tool_memory.h"

#include <QDir>
#include <cstdio>

namespace {

constexpr char kFolderVariable[] = "TRV_HOSTILE_BATCH_FOLDER";

const QStringList kNames{QStringLiteral("loop 'sub' $(x).tif"), QStringLiteral("bomb \"iptc\" é.png"),
                         QStringLiteral("good photo.jpg")};

class HostileBatch : public BatchTest {};

// The child: batches the folder's files, then reports what became of them.
TEST_F(HostileBatch, Child)
{
    const QString folder = qEnvironmentVariable(kFolderVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of HostileBatch's tests";
    QStringList paths;
    for (const QString &name : kNames)
        paths << QDir(folder).filePath(name);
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
    const QString output = hostile::runWatchedChild(QStringLiteral("HostileBatch.Child"), kFolderVariable, dir.path());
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

} // namespace
