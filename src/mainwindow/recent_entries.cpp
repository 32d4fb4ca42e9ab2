// The fourteen combo boxes that remember their recent entries: Enter, Return or leaving the
// box records its text; typing into a field that a preset filled leaves that preset.
#include "mainwindow/window1.h"

#include "app/app.h"
#include "app/popup_rows.h"
#include "mainwindow/recent_entries.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>

namespace {

bool isEnterOrReturn(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Enter || key->key() == Qt::Key_Return;
}

} // namespace

QList<QPair<QComboBox *, QStringList *>> Window1::recentLists() const
{
    App &a = app();
    return {
        {m_EditDocname, &a.last10docnames},
        {m_EditArtist, &a.last10artists},
        {m_EditCopyright, &a.last10copyrights},
        {m_EditEXIFdate, &a.last10EditEXIFdates},
        {m_EditFilenamePattern, &a.last10FilenamePatterns},
        {m_CameraMake, &a.last10CameraMakes},
        {m_CameraModel, &a.last10CameraModels},
        {m_EditExtraInfo, &a.last10EditExtraInfos},
        {m_LensMake, &a.last10LensMakes},
        {m_LensModel, &a.last10LensModels},
        {m_LensFocalMin, &a.last10LensFocalMins},
        {m_LensFocalMax, &a.last10LensFocalMaxs},
        {m_LensApertureFMin, &a.last10LensApertureFMins},
        {m_LensApertureFMax, &a.last10LensApertureFMaxs},
    };
}

QStringList *Window1::recentListFor(QComboBox *box) const
{
    for (const auto &[candidate, list] : recentLists())
        if (candidate == box)
            return list;
    return nullptr;
}

QStringList Window1::updateComboBox(QComboBox *box, const QStringList &list, bool caseSensitive)
{
    const QString text = box->currentText();
    const RecentUpdate update = updateRecentList(list, text, caseSensitive);
    popup::setRecentRows(box, update.list);
    if (update.row >= 0) {
        // Selecting a row would show the entry's spelling; the field keeps what was typed.
        const QSignalBlocker block(box);
        box->setCurrentIndex(update.row);
        box->setEditText(text);
    }
    return update.list;
}

void Window1::RecentBox_Commit(QComboBox *box)
{
    // The document name counts as an entry only while it holds the rename pattern.
    if (box == m_EditDocname && !m_CheckBoxRename->isChecked())
        return;
    if (QStringList *list = recentListFor(box))
        *list = updateComboBox(box, *list, box == m_EditFilenamePattern);
}

bool Window1::RecentBox_KeyDown(QComboBox *box, QKeyEvent *key)
{
    if (box == m_LensFocalMin || box == m_LensFocalMax || box == m_LensApertureFMin
        || box == m_LensApertureFMax)
        return LensNumber_KeyDown(box, key);
    if (isEnterOrReturn(key))
        return false;
    // Typing into a field of a preset leaves the preset (its last used row stays).
    if (box == m_EditArtist || box == m_EditCopyright)
        popup::select(m_PopupMenuArtist, -1);
    else if (box == m_CameraMake || box == m_CameraModel || box == m_EditExtraInfo
             || box == m_LensMake || box == m_LensModel)
        popup::select(m_PopupMenuCamera, -1);
    return false;
}

void Window1::RecentBox_KeyUp(QComboBox *box, QKeyEvent *key)
{
    if (isEnterOrReturn(key))
        RecentBox_Commit(box);
}

void Window1::RecentBox_FocusLost(QComboBox *box)
{
    if (box == m_LensFocalMin || box == m_LensFocalMax || box == m_LensApertureFMin
        || box == m_LensApertureFMax)
        LensNumber_FocusLost(box);
    else
        RecentBox_Commit(box);
}
