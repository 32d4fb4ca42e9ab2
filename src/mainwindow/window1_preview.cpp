// Opening a file's preview window from the file list.
#include "mainwindow/window1.h"

#include "app/app.h"
#include "app/file_types.h"
#include "platform/background_removal.h"
#include "platform/instance_temp.h"
#include "platform/interactive_run.h"
#include "preview/picture_decoder.h"
#include "preview/picture_fit.h"
#include "preview/tag_list_view.h"
#include "preview/tag_listing.h"
#include "preview/thumbnail_sources.h"
#include "preview/win_drawer.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QStandardPaths>

#include <algorithm>

namespace {

// The media type: the accepted file type's name, or what `file` answers for other files.
QString mediaTypeOf(const QString &path, const InteractiveRuns &runs)
{
    QString type = FileTypes1::typeNameOf(path).toLower();
    if (type.isEmpty()) {
        // A `file` that cannot start answers nothing (its error text is no MIME type), nor
        // does one that was stopped (its answer may be cut).
        const ToolRun answer = runs.run(QStringLiteral("file"), {QStringLiteral("--mime-type"), path}, kFileTypeRunMs);
        if (answer.result.started && !answer.endedEarly)
            type = mimeTypeOfFileAnswer(answer.result.output);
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

// The search fields at `fieldsTop` and the list at `listTop`, down to 20 above the bottom.
void placeFieldsAndList(winDrawer *drawer, int fieldsTop, int listTop)
{
    for (QLineEdit *field : {drawer->sfTag(), drawer->sfContent()})
        drawer->placeControl(field, QRect(field->x(), fieldsTop, field->width(), field->height()));
    QWidget *list = drawer->ListBox1();
    drawer->placeControl(list, QRect(list->x(), listTop, list->width(),
                                     listHeightFor(drawer->contentSize().height(), listTop)));
}

// `notice` shown where the picture would be, as high as its text needs.
void placeNotice(winDrawer *drawer, QLabel *notice)
{
    const int height = std::max(kNoticeLeastHeight, notice->heightForWidth(notice->width()));
    drawer->placeControl(notice, QRect(kNoticeLeft, kNoticeTop, notice->width(), height));
    notice->setVisible(true);
}

// While the file's tools run (a large file may hold the preview for a while), the window
// says that it is reading, where the picture or its notice will be.
void showReading(winDrawer *drawer)
{
    drawer->lblpicture()->setText(App::ltPreviewReading());
    placeNotice(drawer, drawer->lblpicture());
}

// The notice that says why there is no picture, if any, in place of the reading notice;
// returns it, or nullptr.
QLabel *showNotice(winDrawer *drawer, const Thumbnail &thumbnail)
{
    drawer->lblpicture()->setVisible(false);
    if (thumbnail.notice == ToolNotice::None)
        return nullptr;
    QLabel *notice = thumbnail.notice == ToolNotice::NoFfmpeg ? drawer->lblffmpeg()
                     : thumbnail.notice == ToolNotice::Picture ? drawer->lblpicture()
                                                               : drawer->lblraw();
    if (thumbnail.notice == ToolNotice::Picture)
        notice->setText(thumbnail.noticeText);
    placeNotice(drawer, notice);
    return notice;
}

// The picture into the viewer, and the search fields and the list under it; without a
// picture, under the notice if one is shown. The fit goes by the picture's own size, also
// when the picture came reduced. `listHeight` is the list's height as laid out, before the
// window was first placed.
void fitPictureInto(winDrawer *drawer, const Thumbnail &thumbnail, const QLabel *notice, int listHeight)
{
    QLabel *viewer = drawer->ImageWell1();
    viewer->setVisible(false);
    viewer->clear();
    const QImage &picture = thumbnail.picture;
    if (picture.isNull()) {
        const TopsWithoutPicture tops = topsWithoutPicture(notice ? notice->height() : 0);
        placeFieldsAndList(drawer, tops.fieldsTop, tops.listTop);
        return;
    }
    const PictureFit fit = fitPicture(thumbnail.size.isValid() ? thumbnail.size : picture.size(), viewer->width(),
                                      listHeight, drawer->largestContentHeight());
    QImage copy(fit.copy, QImage::Format_ARGB32_Premultiplied);
    copy.fill(Qt::transparent);
    QPainter painter(&copy);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), fit.copy), picture, picture.rect());
    painter.end();
    viewer->setPixmap(QPixmap::fromImage(copy));
    const QRect v = viewer->geometry();
    drawer->placeControl(viewer, QRect(v.x(), v.y(), v.width(), fit.viewerHeight));
    viewer->setVisible(true);
    // The list keeps its height while the window takes its new one, then fills the window.
    QWidget *list = drawer->ListBox1();
    drawer->placeControl(list, QRect(list->x(), fit.listTop, list->width(), list->height()));
    drawer->setContentHeight(fit.windowHeight);
    placeFieldsAndList(drawer, fit.fieldsTop, fit.listTop);
}

// A window the user has closed (the main window is forgotten the moment it closes).
bool closedWindow(const Window1 *window)
{
    return !Window1::exists() || Window1::instance() != window;
}

// The main window, when it closes while a preview's tool runs, is only hidden until the
// run is over and deleted then: the file list's handler that asked for the preview is
// still under way in it.
class KeptUntilTheRunEnds {
public:
    explicit KeptUntilTheRunEnds(Window1 *window)
        : m_window(window), m_deletes(window->testAttribute(Qt::WA_DeleteOnClose))
    {
        window->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    ~KeptUntilTheRunEnds()
    {
        if (!m_window)
            return;
        m_window->setAttribute(Qt::WA_DeleteOnClose, m_deletes);
        if (m_deletes && closedWindow(m_window))
            m_window->deleteLater();
    }
    KeptUntilTheRunEnds(const KeptUntilTheRunEnds &) = delete;
    KeptUntilTheRunEnds &operator=(const KeptUntilTheRunEnds &) = delete;

private:
    QPointer<Window1> m_window;
    bool m_deletes;
};

// The event loop turns while a preview's tools run, so another preview can be asked for
// meanwhile: it waits, and the previews are made one after the other, each to its end.
struct PreviewRequests {
    bool running = false;
    QStringList waiting; // paths, in the order asked
};

PreviewRequests &previewRequests()
{
    static PreviewRequests requests;
    return requests;
}

// A new preview window for `path`, titled and empty.
winDrawer *newPreview(const QString &path)
{
    auto *drawer = new winDrawer(path);
    drawer->setWindowTitle(QFileInfo(path).fileName());
    drawer->clearRows();
    drawer->lblffmpeg()->setVisible(false);
    drawer->lblraw()->setVisible(false);
    drawer->lblpicture()->setVisible(false);
    return drawer;
}

// A named pipe, a device or a folder in the list has no tags or picture to show: no tool is
// run on it, since reading a pipe waits for a writer that may never come.
bool isSpecialFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isFile();
}

// How long the listing of one file's tags may take: a tool stuck on a hung disk holds the
// preview no longer.
constexpr int kTagListingRunMs = 60'000;

// A file's tag listing as the preview shows it.
struct TagListing {
    QStringList lines;     // at most kMaxListedRows
    qsizetype leftOut = 0; // lines beyond those, left out of the list
    bool tooLarge = false; // the listing went past the output limit: nothing of it is shown
    bool cutShort = false; // ExifTool ran out of time (or was stopped): nothing of it is shown
    bool outOfTime = false; // it was cut short at its time limit
    bool outOfMemory = false; // ExifTool ended at its memory bound: nothing of it is shown
    bool ran = false;      // ExifTool was asked for it

    ListingEnd end() const
    {
        if (cutShort)
            return ListingEnd::RanOutOfTime;
        if (outOfMemory)
            return ListingEnd::RanOutOfMemory;
        return ran && !tooLarge && leftOut == 0 ? ListingEnd::Whole : ListingEnd::InPart;
    }
};

// The file's tags, listed as the metadata reader lists them ("-S -g0", the path after "--").
// The preview runs the listing itself, to know why one ended: a listing past the output
// limit is cut anywhere and is said to be too large, never shown as the file's tags. The
// file is looked up again, as the list may have changed while `file` ran.
TagListing readTags(const QString &path, bool special, const InteractiveRuns &runs)
{
    TagListing listing;
    if (!special && app().theFiles.contains(path) && !app().pathToExiftool.isEmpty()) {
        const ToolRun run = runs.run(app().pathToExiftool,
                                     {QStringLiteral("-S"), QStringLiteral("-g0"), QStringLiteral("--"), path},
                                     kTagListingRunMs);
        listing.ran = true;
        if (run.result.outputOverLimit) {
            listing.tooLarge = true;
        } else if (run.endedEarly) {
            listing.cutShort = true;
            listing.outOfTime = run.result.timedOut;
        } else if (run.result.outOfMemory) {
            listing.outOfMemory = true;
        } else {
            ListedLines listed = listedLinesOf(run.result.output);
            listing.lines = std::move(listed.lines);
            listing.leftOut = listed.leftOut;
        }
    }
    // Replaced only now, after the run, as the metadata reader replaces its listing.
    app().metaLines = listing.lines;
    return listing;
}

// The tag list from the lines read: one entry for each line, and after them the notes
// about the listing itself. A reading that gave nothing (ExifTool stopped, timed out or
// missing) is never shown as a file without tags; one too large to show says so, and one
// with more lines than the list takes says how many it leaves out.
void showTags(winDrawer *drawer, const TagListing &listing, bool special)
{
    QStringList &entries = drawer->MetaLines;
    QStringList notes;
    if (listing.tooLarge) {
        notes << App::ltPreviewTagsTooLarge().arg(kDefaultOutputLimit >> 20);
    } else if (listing.outOfTime) {
        notes << App::ltPreviewTagsTooLong().arg(kTagListingRunMs / 1000);
    } else if (listing.outOfMemory) {
        notes << App::ltPreviewTagsTooMuchMemory().arg(kToolMemoryBound >> 20);
    } else if (listing.lines.join(QString()).trimmed().isEmpty() && !special) {
        notes << App::ltPreviewNoTags();
    } else {
        entries.reserve(entries.size() + listing.lines.size() + 1);
        for (const QString &line : listing.lines) {
            const TagRow row = tagRowOfLine(line);
            entries.append(tagEntry(row.tag, row.value));
        }
        if (listing.leftOut > 0)
            notes << App::ltPreviewRowsLeftOut().arg(listing.leftOut);
    }
    const qsizetype notesFrom = entries.size();
    for (const QString &note : notes)
        entries.append(tagEntry(QString(), note));
    drawer->showListing(notesFrom);
}

ThumbnailTools previewTools(const InteractiveRuns &runs, const TagListing &listing)
{
    ThumbnailTools tools;
    tools.rawTool = app().pathTodcraw;
    tools.dcraw = QStandardPaths::findExecutable(QStringLiteral("dcraw"));
    tools.heifConverter = QStandardPaths::findExecutable(QStringLiteral("heif-convert"));
    tools.ffmpeg = app().pathToffmpeg;
    // ExifTool reads the whole file again for the picture it carries: it is asked only
    // when its listing says there is one to take.
    if (asksForEmbeddedPicture(listing.lines, listing.end()))
        tools.exiftool = app().pathToExiftool;
    // Temporary files go to this instance's own folder in the private folder, both checked
    // again now (another user may have replaced the private folder since start-up, or taken
    // every name under the shared folder), and never to the shared folder itself.
    tools.tempFolder = instanceTempFolder(&app().pathToTemp);
    tools.runs = runs;
    return tools;
}

// The picture, or why there is none. The file a tool wrote for it into the private folder is
// removed, also when the window closed meanwhile (one written beside the user's file is gone
// from there already).
Thumbnail makeThumbnail(const QString &path, bool special, bool video, const ThumbnailTools &tools)
{
    Thumbnail thumbnail;
    if (special || tools.tempFolder.isEmpty()) {
        // Laid out without a picture, as a file no source could read (with no private
        // folder at all, no tool may write one).
    } else if (video) {
        thumbnail = videoThumbnail(path, tools);
    } else {
        thumbnail = stillThumbnail(path, tools, [](const QString &text) { app().showMessage(text, QString()); });
    }
    if (!thumbnail.madeFile.isEmpty())
        removeInBackground(thumbnail.madeFile);
    return thumbnail;
}

// One file's preview. Its tools run for the main window and, once it exists, for the new
// preview window: closing either (Quit closes both) ends the run in progress, and the
// preview then shows what it has.
void previewFile(Window1 *main, const QString &path)
{
    if (closedWindow(main))
        return;
    // One preview per file, found by its full path (file names are case-sensitive here).
    if (winDrawer *open = openPreviewOf(path)) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }

    winDrawer *drawer = newPreview(path);
    const QPointer<winDrawer> alive(drawer);
    // Shown at once, so that a preview whose tools take long can be closed; that ends them.
    // Placing it may shorten it to the screen, and the list with it.
    const int laidOutListHeight = drawer->ListBox1()->height();
    drawer->show();
    const QSize openedSize = drawer->size();
    showReading(drawer);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    const InteractiveRuns runs({main, drawer});
    // The picture's decoder gets ready while the tags are read (no picture is made without a
    // private folder for the tools).
    if (!instanceTempFolder(&app().pathToTemp).isEmpty())
        prepareSpareDecoder();

    const QString mediaType = mediaTypeOf(path, runs);
    const bool special = isSpecialFile(path);
    const TagListing listing = readTags(path, special, runs);
    if (!alive || !runs.wanted())
        return;
    showTags(drawer, listing, special);
    const bool video = isVideoMedia(mediaType, mimeTypeOfListing(listing.lines));
    const Thumbnail thumbnail = makeThumbnail(path, special, video, previewTools(runs, listing));
    if (!alive || !runs.wanted())
        return;
    const QLabel *notice = showNotice(drawer, thumbnail);
    fitPictureInto(drawer, thumbnail, notice, laidOutListHeight);
    // The window opened before its picture was known: placed again for the size it took.
    if (drawer->size() != openedSize)
        drawer->Event_Opening();
    drawer->show();
    drawer->raise();
}

} // namespace

void Window1::showPreview(int row)
{
    // A preview's tools run in turns of the event loop: asked for in a turn of a batch, the
    // batch would wait for them. The batch empties the list at its end anyway.
    if (app().isProcessing)
        return;
    const QStringList &files = app().theFiles;
    if (row < 0 || row >= files.size() || files.at(row).isEmpty() || closedWindow(this))
        return;
    PreviewRequests &requests = previewRequests();
    const QString path = files.at(row);
    if (requests.running) {
        if (!requests.waiting.contains(path))
            requests.waiting.append(path);
        return;
    }
    requests.running = true;
    const auto done = qScopeGuard([&requests] {
        requests.running = false;
        requests.waiting.clear();
    });
    const KeptUntilTheRunEnds kept(this);
    previewFile(this, path);
    while (!requests.waiting.isEmpty() && !closedWindow(this)) {
        const QString next = requests.waiting.takeFirst();
        if (app().theFiles.contains(next))
            previewFile(this, next);
    }
}
