#pragma once
// A preview window: one per previewed file, showing the file's tags in a two-column list
// under its picture, with two search fields that filter the list by tag and by value.
// The controls sit at fixed points and keep their distance to the edges they are locked
// to; the window's height and the controls' places are those of the area below the menu
// bar.

#include "preview/anchored_layout.h"
#include "preview/tag_listing.h"

#include <QStringList>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QMenuBar;
class QTimer;
class TagListView;

class winDrawer : public QWidget {
    Q_OBJECT
public:
    explicit winDrawer(const QString &filePath, QWidget *parent = nullptr);

    // The file this window previews (windows are found by it).
    QString filePath() const { return m_filePath; }

    // One entry per row of the first listing: tag, "!~!", value.
    QStringList MetaLines;

    // --- Controls ---
    TagListView *ListBox1() const { return m_ListBox1; }
    QLabel *ImageWell1() const { return m_ImageWell1; }
    QLabel *lblffmpeg() const { return m_lblffmpeg; }
    QLabel *lblraw() const { return m_lblraw; }
    QLabel *lblpicture() const { return m_lblpicture; } // why a picture is not shown
    QLineEdit *sfTag() const { return m_sfTag; }
    QLineEdit *sfContent() const { return m_sfContent; }

    // The items of this window's menu bar by name ("About", "FileQuit", ...), or nullptr.
    QAction *menuItem(const QString &name) const;

    // --- The area below the menu bar, where the controls lie ---
    QSize contentSize() const;
    // Asks for a height of that area; the window keeps to its limits (620 to 32000).
    void setContentHeight(int height);
    // Moves a control, keeping the edges it is locked to.
    void placeControl(QWidget *control, const QRect &rect);
    // The highest that area can be on the screen the window opens on.
    int largestContentHeight() const;

    // --- Rows of the tag list ---
    void clearRows(); // the headings alone
    // The first listing: a row for each entry of MetaLines, set off as the listing sets it
    // off. The entries from `notesFrom` on are notes about the listing itself.
    void showListing(qsizetype notesFrom);

    // --- Handlers ---
    void filterTags();
    // Whether a filter asked for by a key is still to come (a long list is filtered once
    // the typing pauses).
    bool filterPending() const;
    bool Event_KeyDown(QKeyEvent *event);
    void Event_Opening();

    // Opening places the window (once), before it is first shown.
    void setVisible(bool visible) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void paintNoticesInTextColour();
    int menuBarHeight() const;
    // The number of preview windows open besides this one.
    int openPreviewsBefore() const;
    // Where the window opens (its frame's top left) as the `f`-th cascaded preview, and the
    // screen area it must keep to.
    QPoint openingPosition(int f) const;
    QRect openingScreenArea(QPoint at) const;
    // The frame the window manager puts around the window: as around the main window,
    // since this window has none before it is shown.
    QMargins expectedFrameMargins() const;

    // A key in a search field: a short list is filtered at once, a long one once the keys pause.
    void filterAfterKey();

    QString m_filePath;
    QTimer *m_filterTimer = nullptr;
    QMenuBar *m_menuBar = nullptr;
    QWidget *m_content = nullptr;
    AnchoredLayout m_layout;
    bool m_opened = false;

    TagListView *m_ListBox1 = nullptr;
    QLabel *m_ImageWell1 = nullptr;
    QLabel *m_lblffmpeg = nullptr;
    QLabel *m_lblraw = nullptr;
    QLabel *m_lblpicture = nullptr;
    QLineEdit *m_sfTag = nullptr;
    QLineEdit *m_sfContent = nullptr;
};
