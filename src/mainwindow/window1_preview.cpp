// Opening a file's preview window from the file list.
#include "mainwindow/window1.h"

#include "app/app.h"
#include "app/file_types.h"
#include "platform/private_temp.h"
#include "platform/process_runner.h"
#include "preview/picture_fit.h"
#include "preview/tag_listing.h"
#include "preview/thumbnail_sources.h"
#include "preview/win_drawer.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTableWidget>

namespace {

// The media type: the accepted file type's name, or what `file` answers for other files.
QString mediaTypeOf(const QString &path)
{
    QString type = FileTypes1::typeNameOf(path).toLower();
    if (type.isEmpty()) {
        // A `file` that cannot start answers nothing (its error text is no MIME type).
        const ProcessResult answer = runProgram(QStringLiteral("file"), {QStringLiteral("--mime-type"), path});
        if (answer.started)
            type = mimeTypeOfFileAnswer(answer.output);
    }
    return type;
}

winDrawer *openPreviewOf(const QString &path)
{
    winDrawer *found = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *drawer = qobject_cast<winDrawer *>(window);
        if (drawer && drawer->isVisible() && drawer->filePath() == path)
            found = drawer;
    }
    return found;
}

void listTags(winDrawer *drawer, const QStringList &lines)
{
    for (const QString &line : lines) {
        const TagRow row = tagRowOfLine(line);
        drawer->addRow(row.tag, row.value, row.valueBold, row.valueItalic);
        drawer->MetaLines.append(tagEntry(row.tag, row.value));
    }
}

// The picture into the viewer, and the search fields and the list under it.
// `size` is the picture's own size: the fit goes by it, also when the picture came reduced.
void fitPictureInto(winDrawer *drawer, const QImage &picture, QSize size)
{
    QLabel *viewer = drawer->ImageWell1();
    QTableWidget *list = drawer->ListBox1();
    viewer->setVisible(false);
    viewer->clear();
    if (picture.isNull()) {
        for (QLineEdit *field : {drawer->sfTag(), drawer->sfContent()})
            drawer->placeControl(field, QRect(field->x(), kFieldsTopWithoutPicture, field->width(), field->height()));
        const QRect l = list->geometry();
        drawer->placeControl(list, QRect(l.x(), kListTopWithoutPicture, l.width(),
                                         listHeightFor(drawer->contentSize().height(), kListTopWithoutPicture)));
        return;
    }
    const PictureFit fit = fitPicture(size.isValid() ? size : picture.size(), viewer->width(), list->height(),
                                      drawer->largestContentHeight());
    if (!fit.copy.isEmpty()) {
        QImage copy(fit.copy, QImage::Format_ARGB32_Premultiplied);
        copy.fill(Qt::transparent);
        QPainter painter(&copy);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(0, 0), fit.copy), picture, picture.rect());
        painter.end();
        viewer->setPixmap(QPixmap::fromImage(copy));
    }
    const QRect v = viewer->geometry();
    drawer->placeControl(viewer, QRect(v.x(), v.y(), v.width(), fit.viewerHeight));
    viewer->setVisible(true);
    for (QLineEdit *field : {drawer->sfTag(), drawer->sfContent()})
        drawer->placeControl(field, QRect(field->x(), fit.fieldsTop, field->width(), field->height()));
    const QRect l = list->geometry();
    drawer->placeControl(list, QRect(l.x(), fit.listTop, l.width(), l.height()));
    drawer->setContentHeight(fit.windowHeight);
    drawer->placeControl(list, QRect(l.x(), fit.listTop, l.width(),
                                     listHeightFor(drawer->contentSize().height(), fit.listTop)));
}

} // namespace

void Window1::showPreview(int row)
{
    const QStringList &files = app().theFiles;
    if (row < 0 || row >= files.size() || files.at(row).isEmpty())
        return;
    const QString path = files.at(row);
    const QString mediaType = mediaTypeOf(path);

    // One preview per file, found by its full path (file names are case-sensitive here).
    if (winDrawer *open = openPreviewOf(path)) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }

    auto *drawer = new winDrawer(path);
    drawer->setWindowTitle(QFileInfo(path).fileName());
    drawer->clearRows();
    drawer->lblffmpeg()->setVisible(false);
    drawer->lblraw()->setVisible(false);
    drawer->lblpicture()->setVisible(false);

    // A named pipe, a device or a folder in the list has no tags or picture to show: no
    // tool is run on it, since reading a pipe waits for a writer that may never come.
    const QFileInfo info(path);
    const bool special = info.exists() && !info.isFile();
    if (special)
        app().metaLines.clear();
    else
        app().readEXIF(row, QString());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });

    const QStringList lines = app().metaLines;
    listTags(drawer, lines);
    const bool video = isVideoMedia(mediaType, mimeTypeOfListing(lines));

    ThumbnailTools tools;
    tools.rawTool = app().pathTodcraw;
    tools.dcraw = QStandardPaths::findExecutable(QStringLiteral("dcraw"));
    tools.heifConverter = QStandardPaths::findExecutable(QStringLiteral("heif-convert"));
    tools.ffmpeg = app().pathToffmpeg;
    tools.exiftool = app().pathToExiftool;
    // Temporary files go to the private folder, checked again now (another user may have
    // replaced it since start-up, or taken every name under the shared folder), and never
    // to the shared folder itself.
    app().pathToTemp = privateTempFolderNow(app().pathToTemp);
    tools.tempFolder = app().pathToTemp;

    Thumbnail thumbnail;
    if (special || tools.tempFolder.isEmpty()) {
        // Laid out without a picture, as a file no source could read (with no private
        // folder at all, no tool may write one).
    } else if (video) {
        thumbnail = videoThumbnail(path, tools);
    } else {
        thumbnail = stillThumbnail(path, tools, [](const QString &text) {
            app().showMessage(text, QString());
        });
    }
    if (thumbnail.notice != ToolNotice::None) {
        QLabel *notice = thumbnail.notice == ToolNotice::NoFfmpeg ? drawer->lblffmpeg()
                         : thumbnail.notice == ToolNotice::Picture ? drawer->lblpicture()
                                                                   : drawer->lblraw();
        if (thumbnail.notice == ToolNotice::Picture)
            notice->setText(thumbnail.noticeText);
        drawer->placeControl(notice, QRect(96, 20, notice->width(), notice->height()));
        notice->setVisible(true);
    }

    fitPictureInto(drawer, thumbnail.picture, thumbnail.size);
    if (!thumbnail.madeFile.isEmpty() && QFileInfo::exists(thumbnail.madeFile))
        QFile::remove(thumbnail.madeFile);
    drawer->show();
    drawer->raise();
}
