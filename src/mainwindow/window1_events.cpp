// Binding of the controls' events to the window's handlers. Qt delivers keys, focus and
// mouse events to the widgets themselves; the window watches them and calls the handler
// named after the control and the event.
#include "mainwindow/window1.h"

#include "app/app.h"
#include "app/message_after_batch.h"
#include "mainwindow/free_tag_delegate.h"
#include "app/popup_rows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

namespace {

// A loss of focus to the combo box's own popup list is no loss of focus for the form.
bool focusReallyLost(const QEvent *event)
{
    return static_cast<const QFocusEvent *>(event)->reason() != Qt::PopupFocusReason;
}

// Input that Qt still shows the event filters of a disabled control.
bool takesNoInput(const QObject *watched, QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
        break;
    default:
        return false;
    }
    const auto *control = qobject_cast<const QWidget *>(watched);
    return control && !control->isEnabled();
}

// A press, a wheel turn or a key (other than the focus round's) on a menu: each can choose
// a row, and a row of these menus fills the form.
bool choosesFromMenu(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const int key = static_cast<const QKeyEvent *>(event)->key();
        return key != Qt::Key_Tab && key != Qt::Key_Backtab;
    }
    default:
        return false;
    }
}

} // namespace

// No exception may leave a handler into Qt's event loop: it is reported and the handler ends.
// A handler may run in a turn of a batch, which the report must not hold.
bool Window1::guarded(const std::function<bool()> &handler)
{
    try {
        return handler();
    } catch (const std::exception &e) {
        showMessageAfterBatch(App::ltError() + QStringLiteral(": ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showMessageAfterBatch(App::ltError());
    }
    return true;
}

void Window1::bindEvents()
{
    m_FileList->installEventFilter(this);
    m_FileList->viewport()->installEventFilter(this);
    connect(m_FileList, &QListWidget::doubleClicked, this,
            [this] { FileList_DoublePressed(m_FileList); });
    connect(m_TabPanel1, &QTabWidget::currentChanged, this, [this] {
        guarded([this] { TabPanel1_PanelChanged(m_TabPanel1); return true; });
    });

    const auto onToggle = [this](QCheckBox *box, void (Window1::*handler)(QCheckBox *)) {
        connect(box, &QCheckBox::toggled, this, [this, box, handler] { (this->*handler)(box); });
    };
    onToggle(m_CheckBoxAutoFill, &Window1::CheckBoxAutoFill_ValueChanged);
    onToggle(m_CheckBoxAutoFill1, &Window1::CheckBoxAutoFill1_ValueChanged);
    onToggle(m_CheckBoxRename, &Window1::CheckBoxRename_ValueChanged);
    onToggle(m_CheckBoxRemove, &Window1::CheckBoxRemove_ValueChanged);
    onToggle(m_CheckBoxPreserve, &Window1::CheckBoxPreserve_ValueChanged);
    onToggle(m_CheckBoxModifyDateFile, &Window1::CheckBoxModifyDateFile_ValueChanged);
    onToggle(m_CheckBoxCreateDateFile, &Window1::CheckBoxCreateDateFile_ValueChanged);

    // Popup menus act on the user's choice, also when the same row is chosen again.
    const auto onChoice = [this](QComboBox *menu, void (Window1::*handler)(QComboBox *)) {
        connect(menu, &QComboBox::activated, this, [this, menu, handler] { (this->*handler)(menu); });
    };
    onChoice(m_PopupMenuDates, &Window1::PopupMenuDates_SelectionChanged);
    onChoice(m_PopupMenuRemove, &Window1::PopupMenuRemove_SelectionChanged);
    onChoice(m_PopupMenuAdrBook, &Window1::PopupMenuAdrBook_SelectionChanged);
    for (QComboBox *menu : {m_PopupMenuArtist, m_PopupMenuKeywords, m_PopupMenuGeotag, m_PopupMenuCamera})
        onChoice(menu, &Window1::PresetMenu_SelectionChanged);

    for (QLineEdit *field : {m_EditSecond1, m_EditMinute1, m_EditHour1, m_EditDay1, m_EditSecond,
                             m_EditMinute, m_EditHour, m_EditDay, m_EditMonth, m_EditYear,
                             m_EditSubSecond, m_EditSubSecond1})
        DateField_Opening(field);
    for (QLineEdit *field : {m_EditSecond, m_EditMinute, m_EditHour, m_EditDay, m_EditMonth,
                             m_EditYear, m_EditSubSecond, m_EditSubSecond1})
        connect(field, &QLineEdit::textChanged, this, [this, field] { DateField_TextChanged(field); });

    connect(m_BtnTitleCase, &QPushButton::clicked, this, [this] { BtnTitleCase_Pressed(m_BtnTitleCase); });
    connect(m_BtnTitleCase1, &QPushButton::clicked, this, [this] { BtnTitleCase1_Pressed(m_BtnTitleCase1); });
    connect(m_btnGeotag, &QPushButton::clicked, this, [this] { btnGeotag_Pressed(m_btnGeotag); });

    for (QObject *watched : std::initializer_list<QObject *>{
             m_RadioAppend, m_RadioReplace, m_EditKeyword, m_GeoLatitude, m_GeoLongitude,
             m_GeoElevation, m_EditDocname, m_EditArtist, m_EditCopyright, m_EditFilenamePattern,
             m_CameraMake, m_CameraModel, m_EditExtraInfo, m_LensMake, m_LensModel, m_LensFocalMin,
             m_LensFocalMax, m_LensApertureFMin, m_LensApertureFMax, m_EditEXIFdate,
             m_PopupMenuArtist, m_PopupMenuKeywords, m_PopupMenuGeotag, m_PopupMenuCamera, m_PopupMenuAdrBook})
        watched->installEventFilter(this);

    // The columns follow the room inside the grid, which Qt sizes after the grid itself.
    m_EditOwnTags->viewport()->installEventFilter(this);
    connect(m_EditOwnTags, &QTableWidget::cellPressed, this,
            [this](int row, int column) { EditOwnTags_CellPressed(row, column); });
    connect(m_EditOwnTags, &QTableWidget::cellClicked, this,
            [this](int row, int column) { EditOwnTags_MouseUp(row, column); });
    if (auto *cells = qobject_cast<FreeTagDelegate *>(m_EditOwnTags->itemDelegate())) {
        connect(cells, &FreeTagDelegate::cellEdited, this,
                [this](int row, int column) { EditOwnTags_CellAction(row, column); });
        // Tab out of the grid goes on along the window's own round.
        connect(cells, &FreeTagDelegate::leaveGrid, this, [this](bool forward) { focusNextPrevChild(forward); });
        connect(cells, &FreeTagDelegate::operatorMenuRequested, this,
                [this](int row) { OperatorCell_Choose(row, QString()); });
    }
}

bool Window1::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();

    if (watched == m_FileList || watched == m_FileList->viewport()) {
        if (type == QEvent::Enter && watched == m_FileList->viewport())
            FileList_MouseEnter(m_FileList);
        else if (type == QEvent::Leave && watched == m_FileList->viewport())
            FileList_MouseExit(m_FileList);
        else if (type == QEvent::KeyPress && watched == m_FileList) {
            auto *key = static_cast<QKeyEvent *>(event);
            return guarded([&] { return FileList_KeyDown(m_FileList, key->key(), key->text()); });
        }
        return QMainWindow::eventFilter(watched, event);
    }

    if (watched == m_EditOwnTags->viewport() && type == QEvent::Resize) {
        fitFreeTagColumns();
        return QMainWindow::eventFilter(watched, event);
    }

    // The preset and contacts menus fill the form (and a preset's save row asks for a name in
    // a loop of its own, which would hold the batch): during a batch they do not even open,
    // so they keep showing what they showed.
    if (watched == m_PopupMenuArtist || watched == m_PopupMenuKeywords || watched == m_PopupMenuGeotag
        || watched == m_PopupMenuCamera || watched == m_PopupMenuAdrBook)
        return (app().isProcessing && choosesFromMenu(event)) || QMainWindow::eventFilter(watched, event);

    // A disabled control takes no input, so no handler runs for a press or a key on it.
    if (takesNoInput(watched, type))
        return QMainWindow::eventFilter(watched, event);

    if (type == QEvent::MouseButtonPress) {
        if (auto *radio = qobject_cast<QRadioButton *>(watched))
            return Radio_MouseDown(radio);
    }

    if (watched == m_EditKeyword) {
        if (type == QEvent::FocusOut && focusReallyLost(event))
            EditKeyword_FocusLost(m_EditKeyword);
        else if (type == QEvent::KeyPress
                 && EditKeyword_KeyDown(m_EditKeyword, static_cast<QKeyEvent *>(event)->text()))
            return true;
        return QMainWindow::eventFilter(watched, event);
    }

    if (type == QEvent::KeyPress
        && (watched == m_GeoLatitude || watched == m_GeoLongitude || watched == m_GeoElevation)) {
        const QString key = static_cast<QKeyEvent *>(event)->text();
        const bool swallowed = watched == m_GeoLatitude ? GeoLatitude_KeyDown(m_GeoLatitude, key)
            : watched == m_GeoLongitude                ? GeoLongitude_KeyDown(m_GeoLongitude, key)
                                                        : GeoElevation_KeyDown(m_GeoElevation, key);
        return swallowed || QMainWindow::eventFilter(watched, event);
    }

    if (auto *box = qobject_cast<QComboBox *>(watched)) {
        if (type == QEvent::KeyPress)
            return RecentBox_KeyDown(box, static_cast<QKeyEvent *>(event));
        if (type == QEvent::KeyRelease)
            RecentBox_KeyUp(box, static_cast<QKeyEvent *>(event));
        else if (type == QEvent::FocusOut && focusReallyLost(event))
            RecentBox_FocusLost(box);
    }
    return QMainWindow::eventFilter(watched, event);
}

// While a batch works through the list, what is dragged over the window is refused there and
// then, so the drag shows it and its source keeps its files (a move does not remove them).
bool Window1::takesDropNow(const QDropEvent *event) const
{
    return m_acceptsDrops && !app().isProcessing && event->mimeData()->hasUrls();
}

void Window1::dragEnterEvent(QDragEnterEvent *event)
{
    if (takesDropNow(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void Window1::dragMoveEvent(QDragMoveEvent *event)
{
    if (takesDropNow(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void Window1::dropEvent(QDropEvent *event)
{
    if (!takesDropNow(event)) {
        event->ignore();
        return;
    }
    const QList<QUrl> urls = event->mimeData()->urls();
    guarded([&] { Event_DropObject(urls); return true; });
    event->acceptProposedAction();
}

void Window1::fitFreeTagColumns()
{
    // Name and value take 48 % of the grid each, the operator the rest (room for "+=").
    const int width = m_EditOwnTags->viewport()->width();
    const int op = qMax(width * 4 / 100, 32);
    const int name = qMax((width - op) / 2, 40);
    m_EditOwnTags->setColumnWidth(0, name);
    m_EditOwnTags->setColumnWidth(1, op);
    m_EditOwnTags->setColumnWidth(2, qMax(width - op - name, 40));
}
