// A photo dropped together with a link to it, or with a link to its folder, is one entry:
// the batch moves its date once.
#include "batch_fixture.h"

#include "mainwindow/window1.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QUrl>

using LinkedFilesBatch = ProcessBatchTest;

TEST_F(LinkedFilesBatch, AShiftMovesAFileReachedTwiceOnlyOnce)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("album")));
    const QString photo = dir.file(QStringLiteral("album/photo.jpg"));
    ASSERT_TRUE(testsupport::makeJpeg(photo));
    testsupport::exiftool({"-overwrite_original", "-DateTimeOriginal=2021:07:04 05:06:07", "--", photo});
    ASSERT_TRUE(QFile::link(photo, dir.file(QStringLiteral("link to photo.jpg"))));
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("album")), dir.file(QStringLiteral("link to album"))));

    Window1 *w = Window1::instance();
    app().theFiles.clear();
    w->Event_DropObject({QUrl::fromLocalFile(photo), QUrl::fromLocalFile(dir.file(QStringLiteral("link to photo.jpg"))),
                         QUrl::fromLocalFile(dir.file(QStringLiteral("link to album")))});
    ASSERT_EQ(app().theFiles, QStringList{photo});

    w->CheckBoxOverwrite()->setChecked(true);
    w->EditHour1()->setText(QStringLiteral("1"));
    app().useDate = 0;
    app().processBatch();
    ASSERT_TRUE(recorder.problems.isEmpty()) << recorder.problems.join("|").toStdString();
    EXPECT_EQ(tag(photo, "DateTimeOriginal"), QStringLiteral("2021:07:04 06:06:07"));
}
