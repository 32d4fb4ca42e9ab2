// Start-up removes the temporary files that an instance which ended without its own clean-up
// (killed, at logout) left behind, and leaves alone what running instances still use.
#include "app/app.h"
#include "app/product_page.h"
#include "app/startup_steps.h"
#include "platform/instance_temp.h"
#include "platform/kept_copy_note.h"
#include "platform/name_text.h"
#include "platform/private_temp.h"
#include "platform/test_seams.h"
#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>
#include <cerrno>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The application as a start finds it, whose update check reaches nothing; made fresh again
// when the guard returned goes.
auto freshApplication()
{
    testsupport::resetApplication();
    setProductPageForTesting(QUrl(QStringLiteral("http://127.0.0.1:9/products/tarvelin/")));
    return qScopeGuard([] {
        testsupport::resetApplication();
        setProductPageForTesting(QUrl());
    });
}

} // namespace

TEST(LeftoverTempFiles, StartUpRemovesThemButNotWhatARunningInstanceHolds)
{
    const auto reset = freshApplication();
    testsupport::TempDir base;
    const testsupport::EnvironmentScope tmp("TMPDIR", QFile::encodeName(base.path()));
    const QString folder = makePrivateTempFolder(base.path());
    ASSERT_FALSE(folder.isEmpty());
    ASSERT_TRUE(testsupport::writeFile(folder + QStringLiteral("trv-1.jpg"), "x"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("trv-work-left")));
    ASSERT_TRUE(testsupport::writeFile(folder + QStringLiteral("trv-work-left/trv-trial-1.jpg"), "x"));
    QString held;
    const int heldFd = makeHeldFolder(folder, &held);
    ASSERT_GE(heldFd, 0);
    const auto release = qScopeGuard([heldFd] { ::close(heldFd); });
    ASSERT_TRUE(testsupport::writeFile(held + QStringLiteral("trv-trial-2.jpg"), "x"));

    ASSERT_TRUE(app().Event_Opening());
    EXPECT_EQ(app().pathToTemp, folder);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QDir(held).dirName()});
    EXPECT_TRUE(QFileInfo::exists(held + QStringLiteral("trv-trial-2.jpg")));
}

// A copy of a file's earlier content that a batch ended before it finished left behind is
// named at the next start with its file, in the one message that names what start-up left out,
// and stays for the user; a later start does not name it again.
TEST(LeftoverTempFiles, StartUpNamesAKeptCopyWithItsFileBesideWhatItLeftOut)
{
    const auto reset = freshApplication();
    testsupport::TempDir base, photos;
    const testsupport::EnvironmentScope tmp("TMPDIR", QFile::encodeName(base.path()));
    const QString folder = makePrivateTempFolder(base.path());
    ASSERT_FALSE(folder.isEmpty());
    // As a killed program leaves them: the copy, and its note, which nothing holds any more.
    const QString photo = photos.file(QStringLiteral("photo 'ö'.jpg"));
    const QString keptName = QStringLiteral("kept-0123-photo 'ö'.jpg");
    ASSERT_TRUE(testsupport::writeFile(folder + keptName, "earlier content"));
    QString whyNot;
    const int note = writeKeptCopyNote(instanceTempFolder(), folder, QStringLiteral("0123"), photo, keptName,
                                       ExifToolWrites::NewFile, &whyNot);
    ASSERT_GE(note, 0) << whyNot.toStdString();
    ::close(note);
    const QString gone = photos.file(QStringLiteral("gone.jpg"));

    seams::scriptMessageAnswers({1});
    ASSERT_TRUE(app().Event_Opening());
    app().Event_OpenDocuments({gone});
    noticeLeftAtStart();
    ASSERT_TRUE(QTest::qWaitFor([] { return !seams::messagesShown().isEmpty(); }, 10000));
    EXPECT_EQ(seams::messagesShown(),
              QStringList{App::ltMsgLeftOut().arg(1).arg(gone + QStringLiteral(": ")
                                                          + App::ltLeftOutMissing().arg(qt_error_string(ENOENT)))
                          + QStringLiteral("\n\n")
                          + App::ltMsgKeptCopiesLeft().arg(1).arg(
                              displayedName(photo) + QStringLiteral(": ") + App::ltKeptCopyIn().arg(folder + keptName))});
    EXPECT_EQ(testsupport::contentOf(folder + keptName), "earlier content");
    EXPECT_TRUE(keptCopiesLeftBehind(folder).isEmpty());
    seams::messagesShown().clear();
}
