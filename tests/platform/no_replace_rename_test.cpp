// Renaming never replaces a file, even one that appears at the new name at the last moment.
#include "batch/rename_pass.h"
#include "platform/no_replace_rename.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using testsupport::contentOf;

class NoReplaceRenameTest : public ::testing::Test {
protected:
    void TearDown() override { setBeforeNoReplaceRenameHookForTesting({}); }
    testsupport::TempDir dir;
};

} // namespace

TEST_F(NoReplaceRenameTest, TakenNamesAreRefusedByBothWays)
{
    using Rename = std::function<NoReplaceRename(const QString &, const QString &)>;
    const std::pair<const char *, Rename> ways[] = {{"kernel no-replace rename", renameWithoutReplacing},
                                                    {"link, then unlink", linkThenUnlink}};
    for (const auto &[name, rename] : ways) {
        SCOPED_TRACE(name);
        const QString from = dir.file(QStringLiteral("Ærø $(x) 'a'.jpg"));
        const QString other = dir.file(QStringLiteral("taken.jpg"));
        const QString link = dir.file(QStringLiteral("link.jpg"));
        ASSERT_TRUE(testsupport::writeFile(from, "mine"));
        ASSERT_TRUE(testsupport::writeFile(other, "other"));
        ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("nowhere")), link));

        // A file, and a dangling link, at the new name: both stay as they are.
        for (const QString &target : {other, link}) {
            const NoReplaceRename r = rename(from, target);
            EXPECT_EQ(r.result, NoReplaceRename::TargetExists);
            EXPECT_EQ(contentOf(from), "mine");
        }
        EXPECT_EQ(contentOf(other), "other");
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), dir.file(QStringLiteral("nowhere")));

        // A free name: the file moves, nothing is left under the old one.
        const QString free = dir.file(QStringLiteral("free.jpg"));
        EXPECT_EQ(rename(from, free).result, NoReplaceRename::Renamed);
        EXPECT_EQ(contentOf(free), "mine");
        EXPECT_FALSE(QFileInfo::exists(from));

        // Other failures say why.
        const NoReplaceRename missing = rename(from, dir.file(QStringLiteral("x.jpg")));
        EXPECT_EQ(missing.result, NoReplaceRename::Failed);
        EXPECT_FALSE(missing.errorText.isEmpty());
        for (const QString &p : {free, other, link})
            QFile::remove(p);
    }
}

TEST_F(NoReplaceRenameTest, RenamePassTakesTheNextNumberWhenTheNameIsTakenAtTheLastMoment)
{
    const QString path = dir.file(QStringLiteral("IMG_1.jpg"));
    ASSERT_TRUE(testsupport::writeFile(path, "photo"));
    const QString wanted = dir.file(QStringLiteral("Holiday.jpg"));
    // Another program writes its file under the wanted name just before the rename.
    int calls = 0;
    setBeforeNoReplaceRenameHookForTesting([&](const QString &, const QString &to) {
        if (++calls == 1 && to == wanted)
            testsupport::writeFile(wanted, "someone else's file");
    });
    RenamePlan plan;
    plan.newName = QStringLiteral("Holiday");
    plan.baseName = QStringLiteral("IMG_1");
    plan.extension = QStringLiteral(".jpg");
    const RenameOutcome outcome = renameFile(path, plan, false);

    EXPECT_EQ(outcome.renErr, 0);
    EXPECT_EQ(outcome.newPath, dir.file(QStringLiteral("Holiday 1.jpg")));
    EXPECT_EQ(contentOf(wanted), "someone else's file");
    EXPECT_EQ(contentOf(outcome.newPath), "photo");
    EXPECT_FALSE(QFileInfo::exists(path));
}
