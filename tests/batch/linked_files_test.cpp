// A photo dropped together with a link to it, or with a link to its folder, is one entry:
// the batch moves its date once. A dropped link is the photo it leads to: the batch writes
// the photo and leaves the link as it was.
#include "batch_fixture.h"

#include "mainwindow/window1.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QUrl>

class LinkedFilesBatch : public ProcessBatchTest {
protected:
    // album/photo.jpg, taken at 05:06:07.
    QString datedPhoto()
    {
        EXPECT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("album")));
        const QString photo = dir.file(QStringLiteral("album/photo.jpg"));
        EXPECT_TRUE(testsupport::makeJpeg(photo));
        testsupport::exiftool({"-overwrite_original", "-DateTimeOriginal=2021:07:04 05:06:07", "--", photo});
        return photo;
    }
    // Runs a batch over the list that moves the dates by one hour, and checks the photo moved once.
    void shiftAnHour(const QString &photo, bool overwriteOriginal)
    {
        Window1 *w = Window1::instance();
        w->CheckBoxOverwrite()->setChecked(overwriteOriginal);
        w->EditHour1()->setText(QStringLiteral("1"));
        app().useDate = 0;
        app().processBatch();
        ASSERT_TRUE(recorder.problems.isEmpty()) << recorder.problems.join("|").toStdString();
        EXPECT_EQ(tag(photo, "DateTimeOriginal"), QStringLiteral("2021:07:04 06:06:07"));
    }
};

TEST_F(LinkedFilesBatch, AShiftMovesAFileReachedTwiceOnlyOnce)
{
    const QString photo = datedPhoto();
    ASSERT_TRUE(QFile::link(photo, dir.file(QStringLiteral("link to photo.jpg"))));
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("album")), dir.file(QStringLiteral("link to album"))));

    app().theFiles.clear();
    Window1::instance()->Event_DropObject({QUrl::fromLocalFile(photo),
                                           QUrl::fromLocalFile(dir.file(QStringLiteral("link to photo.jpg"))),
                                           QUrl::fromLocalFile(dir.file(QStringLiteral("link to album")))});
    ASSERT_EQ(app().theFiles, QStringList{photo});
    shiftAnHour(photo, true);
}

TEST_F(LinkedFilesBatch, ADroppedLinkIsWrittenThroughToItsPhotoAndLeftALink)
{
    const QString photo = datedPhoto();
    // A chain: a relative link to the photo, and a link to that link.
    const QString link = dir.file(QStringLiteral("link to photo.jpg"));
    const QString chain = dir.file(QStringLiteral("link to link.jpg"));
    ASSERT_TRUE(QFile::link(QStringLiteral("album/photo.jpg"), link));
    ASSERT_TRUE(QFile::link(link, chain));

    app().theFiles.clear();
    Window1::instance()->Event_DropObject({QUrl::fromLocalFile(chain)});
    EXPECT_EQ(app().theFiles, QStringList{QFileInfo(photo).canonicalFilePath()});

    // Without "overwrite original" ExifTool keeps the file it replaces as "_original": the
    // photo's own copy beside it, and no copy in place of either link.
    shiftAnHour(photo, false);
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), photo);
    EXPECT_EQ(QFileInfo(chain).symLinkTarget(), link);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{"album", "link to link.jpg", "link to photo.jpg"}));
    EXPECT_EQ(QDir(dir.file(QStringLiteral("album"))).entryList(QDir::Files),
              (QStringList{"photo.jpg", "photo.jpg_original"}));
}
