// Check boxes that change what other fields mean: removing all keywords, renaming by the
// document-name pattern, filling the caption from the file name, and the two file-date
// options with the warning that the creation date cannot be set here.
#include "mainwindow/window1.h"

#include "app/app.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

void Window1::CheckBoxRemove_ValueChanged(QCheckBox *box)
{
    if (box->isChecked()) {
        m_EditKeyword->clear();
        m_EditKeyword->setEnabled(false);
        // Exclusive radio buttons cannot be turned off one by one; lift it for the moment.
        for (QRadioButton *radio : {m_RadioAppend, m_RadioReplace}) {
            radio->setAutoExclusive(false);
            radio->setChecked(false);
            radio->setAutoExclusive(true);
            radio->setEnabled(false);
        }
    } else {
        for (QWidget *control : std::initializer_list<QWidget *>{m_EditKeyword, m_RadioAppend, m_RadioReplace})
            control->setEnabled(true);
    }
}

bool Window1::Radio_MouseDown(QRadioButton *)
{
    m_CheckBoxRemove->setChecked(false);
    return false; // the press goes on to the button
}

void Window1::CheckBoxRename_ValueChanged(QCheckBox *box)
{
    if (box->isChecked()) {
        m_EditDocname->setEnabled(true);
        m_CheckBoxAutoFill->setChecked(true);
        // Only an empty field gets the default pattern; anything typed is the pattern.
        if (m_EditDocname->currentText().isEmpty())
            m_EditDocname->setEditText(QStringLiteral("%d-%t-%x.%n"));
    } else {
        m_EditDocname->setEditText(QString());
        m_CheckBoxAutoFill->setChecked(false);
    }
}

void Window1::CheckBoxAutoFill1_ValueChanged(QCheckBox *box)
{
    if (box->isChecked() && !m_CheckBoxRename->isChecked()) {
        m_EditCaption->clear();
        m_EditCaption->setEnabled(false);
    } else {
        m_EditCaption->setEnabled(true);
    }
}

void Window1::CheckBoxPreserve_ValueChanged(QCheckBox *box)
{
    // Keeping the modification date and setting it exclude each other.
    if (box->isChecked())
        m_CheckBoxModifyDateFile->setChecked(false);
}

void Window1::CheckBoxModifyDateFile_ValueChanged(QCheckBox *box)
{
    if (box->isChecked()) {
        m_CheckBoxPreserve->setChecked(false);
        if (app().pathToSetfile.isEmpty())
            m_lblSetfile->setText(App::ltMsgSetfile());
    } else if (!m_CheckBoxCreateDateFile->isChecked()) {
        m_lblSetfile->clear();
    }
}

void Window1::CheckBoxCreateDateFile_ValueChanged(QCheckBox *box)
{
    if (box->isChecked()) {
        if (app().pathToSetfile.isEmpty())
            m_lblSetfile->setText(App::ltMsgSetfile());
    } else if (!m_CheckBoxModifyDateFile->isChecked()) {
        m_lblSetfile->clear();
    }
}
