// The order in which Tab and Shift+Tab pass the window's controls: the file list, the tab
// panel, the controls of the page on show, row by row and left to right, then the toolbar's
// Process and Start over, and round again. Qt's own focus chain goes astray once compound widgets (editable combo boxes, the
// tab panel) are reordered in it, so the window walks its own list instead.
#include "mainwindow/window1.h"

#include "app/toolbar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

QList<QWidget *> Window1::tabStopsOfPage(int index) const
{
    switch (index) {
    case 0:
        return {m_EditCaption, m_CheckBoxAutoFill1, m_EditDocname, m_CheckBoxRename,
                m_CheckBoxAutoFill, m_PopupMenuArtist, m_EditArtist, m_EditCopyright,
                m_EditComment, m_CheckBoxOverwrite, m_PopupMenuRemove};
    case 1:
        return {m_PopupMenuDates, m_EditYear, m_EditMonth, m_EditDay, m_EditHour, m_EditMinute,
                m_EditSecond, m_EditSubSecond, m_EditDay1, m_EditHour1, m_EditMinute1,
                m_EditSecond1, m_EditSubSecond1, m_EditEXIFdate, m_CheckBoxCreateDate,
                m_CheckBoxCreateDateFile, m_CheckBoxPreserve, m_CheckBoxModifyDateFile,
                m_EditFilenamePattern};
    case 2:
        return {m_PopupMenuKeywords, m_RadioReplace, m_EditKeyword, m_RadioAppend,
                m_BtnTitleCase, m_BtnTitleCase1, m_CheckBoxRemove, m_PopupMenuGeotag,
                m_GeoLatitude, m_btnGeotag, m_GeoLongitude, m_PopupMenuAdrBook, m_GeoElevation,
                m_CheckBoxAddress};
    case 3:
        return {m_PopupMenuCamera, m_CameraMake, m_CameraModel, m_EditExtraInfo, m_LensMake,
                m_LensModel, m_LensFocalMin, m_LensApertureFMin, m_LensFocalMax,
                m_LensApertureFMax};
    case 4:
        return {m_EditOwnTags};
    default:
        return {};
    }
}

QList<QWidget *> Window1::tabStops() const
{
    return QList<QWidget *>{m_FileList, m_TabPanel1} + tabStopsOfPage(m_TabPanel1->currentIndex())
        + QList<QWidget *>{m_Toolbar11->button(m_Toolbar11->tbProcess),
                           m_Toolbar11->button(m_Toolbar11->tbStartOver)};
}

bool Window1::focusNextPrevChild(bool next)
{
    const QList<QWidget *> stops = tabStops();
    QWidget *focused = focusWidget();
    // The stop that holds the focus: the control itself or one of its parts (the line edit
    // of a combo box, the tab bar of the panel). The panel holds every page, so it counts
    // only for its own tab bar.
    qsizetype current = -1;
    for (qsizetype i = 0; i < stops.size() && focused; ++i) {
        QWidget *stop = stops.at(i);
        const bool holds = stop == m_TabPanel1
            ? focused == m_TabPanel1 || focused == m_TabPanel1->tabBar()
            : stop == focused || stop->isAncestorOf(focused);
        if (holds) {
            current = i;
            break;
        }
    }
    const qsizetype count = stops.size();
    // Before any stop has the focus, Tab starts at the top of the round.
    if (current < 0)
        current = next ? count - 1 : 0;

    for (qsizetype step = 1; step <= count; ++step) {
        QWidget *candidate = stops.at((current + (next ? step : count - step)) % count);
        // Every control of the list is a tab stop: Qt takes the tab focus from the radio
        // button that is not selected, but the form passes both.
        if (candidate->isEnabled() && candidate->isVisibleTo(this)
            && candidate->focusPolicy() != Qt::NoFocus) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;
}
