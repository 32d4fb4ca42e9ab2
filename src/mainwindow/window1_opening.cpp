// The main window's opening, which turns the freshly created form into the one the user
// starts with, and its closing.
#include "mainwindow/window1.h"

#include "app/app.h"
#include "batch/batch_stop.h"
#include "mainwindow/free_tag_grid.h"
#include "app/popup_rows.h"
#include "mainwindow/temp_cleanup.h"
#include "mainwindow/window_colours.h"
#include "platform/appearance.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

namespace {

// A free-tag row: the name, the operator (text and tag "=" from the start) and the value.
void appendFreeTagRow(QTableWidget *grid, const QString &name)
{
    const int row = grid->rowCount();
    grid->insertRow(row);
    grid->setItem(row, 0, new QTableWidgetItem(name));
    auto *op = new QTableWidgetItem(QStringLiteral("="));
    op->setData(Qt::UserRole, QStringLiteral("="));
    op->setFlags(op->flags() & ~Qt::ItemIsEditable);
    op->setTextAlignment(Qt::AlignCenter);
    grid->setItem(row, 1, op);
    grid->setItem(row, 2, new QTableWidgetItem(QString()));
}

} // namespace

void Window1::Event_Opening()
{
    m_CheckBoxCreateDate->setChecked(true);
    m_CheckBoxOverwrite->setChecked(true);
    m_CheckBoxPreserve->setChecked(true);

    m_EditFilenamePattern->setEditText(QString());
    m_EditFilenamePattern->setEnabled(false);
    m_EditEXIFdate->setEditText(QString());
    m_EditEXIFdate->setEnabled(false);

    popSelectedArtist = -1;
    popSelectedGeotag = -1;
    popSelectedKeywords = -1;
    popSelectedCamera = -1;
    buildPopSetArtist(QString());
    buildPopSetKeywords(QString());
    buildPopSetGeotags(QString());
    buildPopSetCamera(QString());

    m_PopupMenuAdrBook->setEnabled(true);
    m_PopupMenuAdrBook->setVisible(true);
    buildPopAdrBook();

    for (const auto &[box, list] : recentLists())
        popup::setRecentRows(box, *list);

    popup::clearRows(m_PopupMenuRemove);
    for (const QString &row : {QString(), App::ltTab0Remove1(), App::ltTab0Remove2()})
        popup::addRow(m_PopupMenuRemove, row);
    popup::select(m_PopupMenuRemove, 0);
    PopupMenuRemove_SelectionChanged(m_PopupMenuRemove);

    popup::clearRows(m_PopupMenuDates);
    for (const QString &row : {App::ltTab1DateTimeUse1(), App::ltTab1DateTimeUse2(),
                               App::ltTab1DateTimeUse3(), App::ltTab1DateTimeUse4(),
                               App::ltTab1DateTimeUse5(), App::ltTab1DateTimeUse6(),
                               App::ltTab1DateTimeUse7()})
        popup::addRow(m_PopupMenuDates, row);
    popup::select(m_PopupMenuDates, 0);
    PopupMenuDates_SelectionChanged(m_PopupMenuDates);

    // The free-tag grid: headings, editable name and value cells, then the rows.
    m_EditOwnTags->verticalHeader()->setDefaultSectionSize(20);
    m_EditOwnTags->setRowCount(0);
    m_EditOwnTags->setHorizontalHeaderLabels(
        {App::ltTab4OtherHead1(), QStringLiteral("="), App::ltTab4OtherHead2()});
    m_EditOwnTags->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                                   | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);

    if (isDarkAppearance()) {
        for (QLabel *label : {m_ProcInfo, m_StaticText10, m_Label02})
            setTextColour(label, colours::darkAccent);
    }

    for (const QString &tag : app().setOwnTags)
        appendFreeTagRow(m_EditOwnTags, tag);
    // Favourite tags are checked as they enter the grid. At start-up ExifTool's names are not
    // known yet when the window opens: the opening event checks the grid once it has them.
    if (!app().exifTags.isEmpty())
        markUnwritableFreeTagNames(m_EditOwnTags, app().exifTags, app().exifGroups, app().exifShortcuts);
    for (int i = 0; i < 11; ++i)
        appendFreeTagRow(m_EditOwnTags, QString());

    m_RadioReplace->setChecked(true);

    m_acceptsDrops = true;
    setAcceptDrops(true);

    app().initFields(QStringLiteral("N"));
    // Until the settings' reset is complete it may leave the list as it was; the window
    // opens with no file either way.
    app().theFiles.clear();
    showFileList();

    checkDateTime();
    m_lblVersion->setText(QStringLiteral("v") + App::Version());
}

void Window1::Event_Closing()
{
    removeTempFilesAtEnd(app().pathToTemp);
    app().initSidebar();
}

void Window1::closeEvent(QCloseEvent *event)
{
    // The batch runs inside an event handler of this window: closing now would pull the form
    // from under it. The batch is asked to end after its current file (a stuck ExifTool is
    // stopped after a while), and the window closes as soon as the batch has ended.
    if (app().isProcessing) {
        requestBatchStop();
        event->ignore();
        QTimer::singleShot(200, this, [this] { close(); });
        return;
    }
    Event_Closing();
    event->accept();
    forgetInstance();
    // The menu bar lives in this window: without it the application has nothing left to offer.
    if (QGuiApplication::quitOnLastWindowClosed())
        QCoreApplication::quit();
}
