// The removal menu: a batch that only removes metadata. Choosing a removal empties and locks
// the fields whose tags it would otherwise write and overwrites each file in place; choosing
// the empty row unlocks them again without bringing back what was cleared.
#include "mainwindow/window1.h"

#include "app/app.h"
#include "app/popup_rows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

void Window1::PopupMenuRemove_SelectionChanged(QComboBox *menu)
{
    const int mode = menu->currentIndex();
    if (menu->count() == 0 || mode < 0)
        return;
    app().removeData = mode;
    if (mode > 0) {
        // Each value before its enabled state: the boxes' own rules run first and would
        // otherwise enable a field again.
        m_CheckBoxAutoFill1->setChecked(false);
        m_CheckBoxAutoFill1->setEnabled(false);
        m_EditCaption->clear();
        m_EditCaption->setEnabled(false);
        m_CheckBoxRename->setChecked(false);
        m_CheckBoxRename->setEnabled(false);
        m_CheckBoxAutoFill->setChecked(false);
        m_CheckBoxAutoFill->setEnabled(false);
        m_EditDocname->setEditText(QString());
        m_EditDocname->setEnabled(false);
        popup::select(m_PopupMenuArtist, -1);
        m_PopupMenuArtist->setEnabled(false);
        for (QComboBox *box : {m_EditArtist, m_EditCopyright}) {
            box->setEditText(QString());
            box->setEnabled(false);
        }
        m_EditComment->clear();
        m_EditComment->setEnabled(false);
        m_CheckBoxOverwrite->setChecked(true);
        m_CheckBoxCreateDate->setEnabled(true);
        return;
    }
    for (QWidget *control : std::initializer_list<QWidget *>{
             m_EditCaption, m_CheckBoxAutoFill1, m_EditDocname, m_CheckBoxRename, m_CheckBoxAutoFill,
             m_PopupMenuArtist, m_EditArtist, m_EditCopyright, m_EditComment, m_CheckBoxCreateDate})
        control->setEnabled(true);
}
