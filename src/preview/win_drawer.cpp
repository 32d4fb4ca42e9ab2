#include "preview/win_drawer.h"

#include "app/app.h"
#include "app/menu_bar.h"
#include "mainwindow/window1.h"
#include "preview/drawer_placement.h"
#include "preview/tag_list_model.h"
#include "preview/tag_list_view.h"
#include "preview/tag_listing.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

namespace {
constexpr int kWidth = 460, kHeight = 700;
constexpr int kMinWidth = 460, kMaxWidth = 600, kMinHeight = 620, kMaxHeight = 32000;
// A list this long is filtered at each key (a real file's listing, a few thousand rows at
// most, takes a moment); a longer one once the keys pause for kFilterPauseMs, so that
// typing a search text does not go through it again at every key.
constexpr qsizetype kFilterAtEachKeyRows = 20'000;
constexpr int kFilterPauseMs = 250;
} // namespace

winDrawer::winDrawer(const QString &filePath, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::CustomizeWindowHint),
      m_filePath(filePath)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("winDrawer"));
    setWindowTitle(App::ltPreviewWin());
    m_menuBar = MenuBar1::build(this);
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("content"));
    const int bar = menuBarHeight();
    setMinimumSize(kMinWidth, kMinHeight + bar);
    setMaximumSize(kMaxWidth, kMaxHeight + bar);
    resize(kWidth, kHeight + bar);
    createControls();
    m_menuBar->setGeometry(0, 0, width(), bar);
    m_content->setGeometry(0, bar, width(), height() - bar);
    m_filterTimer = new QTimer(this);
    m_filterTimer->setSingleShot(true);
    m_filterTimer->setInterval(kFilterPauseMs);
    connect(m_filterTimer, &QTimer::timeout, this, &winDrawer::filterTags);
}

int winDrawer::menuBarHeight() const
{
    return m_menuBar->sizeHint().height();
}

void winDrawer::createControls()
{
    const QSize area(kWidth, kHeight);

    m_ListBox1 = new TagListView(m_content);
    m_ListBox1->setObjectName(QStringLiteral("ListBox1"));
    m_ListBox1->verticalHeader()->hide();
    m_ListBox1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_ListBox1->horizontalHeader()->setStretchLastSection(true);
    m_ListBox1->setColumnWidth(0, 170);
    m_ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_ListBox1->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_ListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab goes on to the next control; the arrow keys walk the rows.
    m_ListBox1->setTabKeyNavigation(false);
    m_ListBox1->setDragEnabled(false);
    m_ListBox1->setWordWrap(false);
    m_ListBox1->setShowGrid(true);
    m_ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_ListBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_layout.place(m_ListBox1, QRect(20, 370, 420, 310), area, LockLeft | LockTop | LockRight | LockBottom);

    m_ImageWell1 = new QLabel(m_content);
    m_ImageWell1->setObjectName(QStringLiteral("ImageWell1"));
    m_ImageWell1->setAlignment(Qt::AlignCenter);
    m_ImageWell1->setFocusPolicy(Qt::TabFocus);
    m_layout.place(m_ImageWell1, QRect(20, 20, 420, 300), area, LockLeft | LockTop | LockRight);

    // The notices lie outside the visible area until a thumbnail step shows one.
    auto notice = [&](QLabel *&label, const char *name, const QString &text, int top) {
        label = new QLabel(text, m_content);
        label->setObjectName(QLatin1String(name));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setEnabled(false);
        label->setVisible(false);
        m_layout.place(label, QRect(-321, top, 316, 58), area, LockLeft | LockTop);
    };
    notice(m_lblffmpeg, "lblffmpeg", App::ltErrNoFFMPEG(), 0);
    notice(m_lblraw, "lblraw", App::ltErrNoDCRAW(), 70);
    notice(m_lblpicture, "lblpicture", QString(), 140); // its text comes with the picture
    paintNoticesInTextColour();

    // Each field says, while it is empty, which column of the list below it filters, and
    // answers assistive technology by that column's heading.
    auto searchField = [&](QLineEdit *&field, const char *name, const QString &column, int left, int locks) {
        field = new QLineEdit(m_content);
        field->setObjectName(QLatin1String(name));
        field->setClearButtonEnabled(true);
        field->setPlaceholderText(column);
        field->setAccessibleName(column);
        m_layout.place(field, QRect(left, 336, 201, 22), area, locks);
        // Return, leaving the field, every key release and the clear button rebuild the list.
        connect(field, &QLineEdit::returnPressed, this, &winDrawer::filterTags);
        connect(field, &QLineEdit::textEdited, this, [this](const QString &text) {
            if (text.isEmpty())
                filterTags();
        });
        field->installEventFilter(this);
    };
    searchField(m_sfTag, "sfTag", App::ltTags(), 20, LockLeft | LockTop);
    searchField(m_sfContent, "sfContent", App::ltValue(), 233, LockTop | LockRight);

    setTabOrder(m_ListBox1, m_ImageWell1);
    setTabOrder(m_ImageWell1, m_sfTag);
    setTabOrder(m_sfTag, m_sfContent);
}

void winDrawer::paintNoticesInTextColour()
{
    // The notices stay disabled, as laid out, but their text takes the window's text colour
    // rather than the pale one of disabled text, in light and dark palettes alike.
    const QColor text = palette().color(QPalette::Active, QPalette::WindowText);
    for (QLabel *label : {m_lblffmpeg, m_lblraw, m_lblpicture}) {
        QPalette notice = label->palette();
        notice.setColor(QPalette::Disabled, QPalette::WindowText, text);
        label->setPalette(notice);
    }
}

void winDrawer::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paintNoticesInTextColour();
}

QAction *winDrawer::menuItem(const QString &name) const
{
    return MenuBar1::itemIn(m_menuBar, name);
}

QSize winDrawer::contentSize() const
{
    return QSize(width(), height() - menuBarHeight());
}

void winDrawer::setContentHeight(int contentHeight)
{
    resize(width(), contentHeight + menuBarHeight());
    const int bar = menuBarHeight();
    m_menuBar->setGeometry(0, 0, width(), bar);
    m_content->setGeometry(0, bar, width(), height() - bar);
    m_layout.apply(contentSize());
}

void winDrawer::placeControl(QWidget *control, const QRect &rect)
{
    m_layout.move(control, rect, contentSize());
}

void winDrawer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int bar = menuBarHeight();
    m_menuBar->setGeometry(0, 0, width(), bar);
    m_content->setGeometry(0, bar, width(), height() - bar);
    m_layout.apply(contentSize());
}

void winDrawer::clearRows()
{
    m_ListBox1->tagModel()->showListing({}, 0);
}

void winDrawer::showListing(qsizetype notesFrom)
{
    m_ListBox1->tagModel()->showListing(MetaLines, notesFrom);
}

void winDrawer::filterTags()
{
    m_filterTimer->stop();
    m_ListBox1->tagModel()->showFiltered(MetaLines, filterTagEntries(MetaLines, m_sfTag->text(), m_sfContent->text()));
}

bool winDrawer::filterPending() const
{
    return m_filterTimer->isActive();
}

void winDrawer::filterAfterKey()
{
    if (MetaLines.size() <= kFilterAtEachKeyRows)
        filterTags();
    else
        m_filterTimer->start();
}

bool winDrawer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_sfTag || watched == m_sfContent) {
        if (event->type() == QEvent::FocusOut)
            filterTags();
        else if (event->type() == QEvent::KeyRelease)
            filterAfterKey();
    }
    return QWidget::eventFilter(watched, event);
}

bool winDrawer::Event_KeyDown(QKeyEvent *event)
{
    if ((event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_W)
        close();
    return false;
}

void winDrawer::keyPressEvent(QKeyEvent *event)
{
    if (!Event_KeyDown(event))
        QWidget::keyPressEvent(event);
}

int winDrawer::openPreviewsBefore() const
{
    // This window counts itself among the open previews, so the first one gets f = 0.
    int f = -1;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<winDrawer *>(w) && (w == this || w->isVisible()))
            ++f;
    return f;
}

QPoint winDrawer::openingPosition(int f) const
{
    int mainTop = 0, mainLeft = 0, mainWidth = 0;
    if (Window1::exists()) {
        const Window1 *main = Window1::instance();
        mainTop = main->y();
        mainLeft = main->x();
        mainWidth = main->width();
    }
    return previewPosition(app().previewWin, f, mainTop, mainLeft, mainWidth);
}

QRect winDrawer::openingScreenArea(QPoint at) const
{
    // The screen at the window's place; where that lies off every screen, the main
    // window's screen.
    QScreen *screen = QGuiApplication::screenAt(at);
    if (!screen && Window1::exists())
        screen = Window1::instance()->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QMargins winDrawer::expectedFrameMargins() const
{
    if (!Window1::exists())
        return {};
    const Window1 *main = Window1::instance();
    const QRect frame = main->frameGeometry(), inner = main->geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                    frame.bottom() - inner.bottom());
}

int winDrawer::largestContentHeight() const
{
    const QRect area = openingScreenArea(openingPosition(openPreviewsBefore()));
    if (area.isEmpty())
        return kMaxHeight;
    const QMargins frame = expectedFrameMargins();
    return area.height() - frame.top() - frame.bottom() - menuBarHeight();
}

void winDrawer::Event_Opening()
{
    // The first preview's place kept on the screen, and this one cascaded on from there.
    const QPoint first = openingPosition(0);
    const QRect area = openingScreenArea(first);
    const QMargins margins = expectedFrameMargins();
    const QRect firstFrame = keptOnScreen(QRect(first, size().grownBy(margins)), area);
    const int steps = previewCascadeSteps(app().previewWin, openPreviewsBefore());
    const QRect frame = cascadedOnScreen(firstFrame, steps, minimumHeight() + margins.top() + margins.bottom(), area);
    const QRect client = clientInFrame(frame, margins);
    if (client.size() != size()) {
        // A screen smaller than the window's least size takes the window all the same.
        setMinimumSize(minimumSize().boundedTo(client.size()));
        resize(client.size());
    }
    // Before the window is made, and once its frame is known, a point places the frame; in
    // between (a window made before it was shown) it places the window's own area, inside
    // the frame the window manager is still to draw.
    const bool pointPlacesFrame = !testAttribute(Qt::WA_WState_Created) || frameGeometry() != geometry();
    move(placementPoint(frame, margins, pointPlacesFrame));
}

void winDrawer::setVisible(bool visible)
{
    // Placed before the window is made, so that the window manager puts the frame, title
    // bar included, at the point (once placed, the point would hold the window's own area).
    if (visible && !m_opened) {
        m_opened = true;
        Event_Opening();
    }
    QWidget::setVisible(visible);
}
