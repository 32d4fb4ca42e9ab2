// Files that would make ExifTool take gigabytes to list their tags: the preview says that
// reading them needed more memory than allowed, and the whole program stays within 2.5 GB
// (hostile_memory.h says how that is watched).
#include "child_preview.h"
#include "hostile_memory.h"
#include "tag_list_cells.h"

#include "app/app.h"
#include "platform/interactive_run.h"
#include "platform/tool_memory.h"
#include "preview/win_drawer.h"

#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

constexpr char kFolderVariable[] = "TRV_HOSTILE_PREVIEW_FOLDER";

const QStringList kNames{QStringLiteral("loop 'sub' $(x).tif"), QStringLiteral("bomb \"iptc\" é.png")};

// The child: previews each file in turn, reporting its tag list and picture, then the peaks.
TEST(HostilePreviewChild, PreviewsEachFile)
{
    const QString folder = qEnvironmentVariable(kFolderVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of HostilePreview's tests";
    testsupport::TempDir temp;
    // Only the memory bound is to end these listings: on a busy machine ExifTool can take
    // longer than the listing's time limit to reach it.
    setRunLimitForTesting(QStandardPaths::findExecutable(QStringLiteral("exiftool")), 250'000);
    for (const QString &name : kNames) {
        winDrawer *d = previewAsOnlyFile(QDir(folder).filePath(name), temp.path());
        if (!d)
            continue;
        QStringList values;
        for (int r = 0; r < listRows(d); ++r)
            values << listCell(d, r, 1).toString();
        std::printf("tags %s: %s\n", qPrintable(name), qPrintable(values.join(QLatin1String(" | "))));
        d->close();
    }
    std::printf("own peak: %lld\ntools peak: %lld\n", hostile::ownPeakKb(), hostile::toolsPeakKb());
    std::fflush(stdout);
}

TEST(HostilePreview, TagsThatTakeGigabytesToReadAreSaidToNeedMoreMemory)
{
    testsupport::TempDir files;
    ASSERT_TRUE(testsupport::writeFile(files.file(kNames.at(0)), hostile::loopingTiff()));
    ASSERT_TRUE(testsupport::writeFile(files.file(kNames.at(1)), hostile::iptcBombPng()));
    const QString output =
        hostile::runWatchedChild(QStringLiteral("HostilePreviewChild.PreviewsEachFile"), kFolderVariable, files.path());
    SCOPED_TRACE(output.toStdString());

    const QString note = App::ltPreviewTagsTooMuchMemory().arg(kToolMemoryBound >> 20);
    for (const QString &name : kNames)
        EXPECT_TRUE(output.contains(QStringLiteral("tags %1: %2\n").arg(name, note))) << name.toStdString();

    // ExifTool ended at its bound, and the whole program stayed within 2.5 GB.
    hostile::expectWithinBounds(output, kToolMemoryBound);
}

} // namespace
