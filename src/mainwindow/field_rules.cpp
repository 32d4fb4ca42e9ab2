// The rules that keep the job fields consistent with each other: the date-source and removal
// modes, the date fields' limits, the keyword and file-date options and the recent entries.
#include "mainwindow/window1.h"

#include "app/app.h"
#include "mainwindow/date_time_check.h"
#include "mainwindow/free_tag_names.h"
#include "mainwindow/lens_number_rules.h"
#include "mainwindow/popup_rows.h"
#include "mainwindow/window_colours.h"
#include "platform/appearance.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>

namespace {

void setEnabledAll(std::initializer_list<QWidget *> widgets, bool enabled)
{
    for (QWidget *w : widgets)
        w->setEnabled(enabled);
}

} // namespace

void Window1::checkDateTime()
{
    QStringList setTo;
    for (QLineEdit *field : {m_EditYear, m_EditMonth, m_EditDay, m_EditHour, m_EditMinute,
                             m_EditSecond, m_EditSubSecond})
        setTo.append(field->text());
    const DateTimeCheck check = ::checkDateTime(setTo, app().useDate, isDarkAppearance());
    m_StaticText16->setText(check.labelText);
    setTextColour(m_StaticText16,
                  check.labelColour.value_or(QApplication::palette().color(QPalette::WindowText)));
    app().isStatic = check.isStatic;
}

void Window1::DateField_Opening(QLineEdit *field)
{
    int limit = 0;
    if (field == m_EditYear)
        limit = 4;
    else if (field == m_EditMonth || field == m_EditDay || field == m_EditHour
             || field == m_EditMinute || field == m_EditSecond)
        limit = 2;
    else if (field == m_EditDay1)
        limit = 5;
    else
        limit = 3; // sub-seconds and the hour, minute and second of the shift
    field->setMaxLength(limit);
}

void Window1::DateField_TextChanged(QLineEdit *)
{
    checkDateTime();
}

void Window1::PopupMenuDates_SelectionChanged(QComboBox *menu)
{
    const int mode = menu->currentIndex();
    if (menu->count() > 0 && mode >= 0) {
        app().useDate = mode;
        const std::initializer_list<QLineEdit *> dateFields = {
            m_EditYear, m_EditMonth, m_EditDay, m_EditHour, m_EditMinute, m_EditSecond,
            m_EditSubSecond, m_EditDay1, m_EditHour1, m_EditMinute1, m_EditSecond1, m_EditSubSecond1};
        if (mode == 0) {
            for (QLineEdit *field : dateFields)
                field->setEnabled(true);
            setEnabledAll({m_CheckBoxCreateDate, m_CheckBoxCreateDateFile, m_CheckBoxPreserve,
                           m_CheckBoxModifyDateFile}, true);
        } else {
            for (QLineEdit *field : dateFields) {
                field->clear();
                field->setEnabled(false);
            }
            m_CheckBoxCreateDate->setChecked(true);
            m_CheckBoxCreateDate->setEnabled(mode == 6);
            if (mode == 3 || mode == 4)
                setEnabledAll({m_EditDay, m_EditHour, m_EditMinute, m_EditSecond, m_EditSubSecond,
                               m_EditHour1, m_EditMinute1, m_EditSecond1, m_EditSubSecond1}, true);
        }
        if (mode == 1)
            m_CheckBoxCreateDateFile->setChecked(false);
        m_CheckBoxCreateDateFile->setEnabled(mode != 1);
        if (mode == 2)
            m_CheckBoxModifyDateFile->setChecked(false);
        m_CheckBoxModifyDateFile->setEnabled(mode != 2);
        const bool keepModifyDate = mode == 2 || mode == 3 || mode == 4;
        if (keepModifyDate)
            m_CheckBoxPreserve->setChecked(true);
        m_CheckBoxPreserve->setEnabled(!keepModifyDate);

        if (mode == 3 || mode == 4) {
            m_EditFilenamePattern->setEditText(QStringLiteral("%Y%m%d%h%i%s%x"));
            m_EditFilenamePattern->setEnabled(true);
            m_EditFilenamePattern->setFocus();
        } else {
            m_EditFilenamePattern->setEditText(QString());
            m_EditFilenamePattern->setEnabled(false);
        }
        if (mode == 5) {
            m_EditEXIFdate->setEnabled(true);
            m_EditEXIFdate->setFocus();
        } else {
            m_EditEXIFdate->setEditText(QString());
            m_EditEXIFdate->setEnabled(false);
        }
        const bool fromSideFile = mode == 6;
        if (fromSideFile)
            for (QLineEdit *field : {m_EditCaption, m_GeoLatitude, m_GeoLongitude, m_GeoElevation})
                field->clear();
        setEnabledAll({m_EditCaption, m_GeoLatitude, m_GeoLongitude, m_GeoElevation,
                       m_PopupMenuGeotag, m_btnGeotag}, !fromSideFile);
    }
    checkDateTime();
}

void Window1::PopupMenuRemove_SelectionChanged(QComboBox *menu)
{
    const int mode = menu->currentIndex();
    if (menu->count() == 0 || mode < 0)
        return;
    app().removeData = mode;
    const bool removing = mode > 0;
    if (removing) {
        for (QCheckBox *box : {m_CheckBoxAutoFill1, m_CheckBoxRename, m_CheckBoxAutoFill})
            box->setChecked(false);
        m_EditCaption->clear();
        m_EditComment->clear();
        for (QComboBox *box : {m_EditDocname, m_EditArtist, m_EditCopyright})
            box->setEditText(QString());
        popup::select(m_PopupMenuArtist, -1);
        m_CheckBoxOverwrite->setChecked(true);
        m_CheckBoxCreateDate->setEnabled(true);
    }
    setEnabledAll({m_CheckBoxAutoFill1, m_CheckBoxRename, m_CheckBoxAutoFill, m_EditCaption,
                   m_EditDocname, m_EditArtist, m_EditCopyright, m_EditComment, m_PopupMenuArtist},
                  !removing);
}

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
        setEnabledAll({m_EditKeyword, m_RadioAppend, m_RadioReplace}, true);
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
    if (box->isChecked())
        m_CheckBoxModifyDateFile->setChecked(false);
}

void Window1::CheckBoxModifyDateFile_ValueChanged(QCheckBox *box)
{
    if (box->isChecked()) {
        if (app().pathToSetfile.isEmpty())
            m_lblSetfile->setText(App::ltMsgSetfile());
        m_CheckBoxPreserve->setChecked(false);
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

QStringList *Window1::recentListFor(QComboBox *box) const
{
    App &a = app();
    const QList<QPair<QComboBox *, QStringList *>> lists = {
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
    for (const auto &[candidate, list] : lists)
        if (candidate == box)
            return list;
    return nullptr;
}

void Window1::RecentBox_Commit(QComboBox *box, bool byKey)
{
    // The document name is a recent entry by its key only while it holds the rename pattern.
    if (byKey && box == m_EditDocname && !m_CheckBoxRename->isChecked())
        return;
    if (QStringList *list = recentListFor(box))
        *list = updateComboBox(box, *list, box == m_EditFilenamePattern);
}

QStringList Window1::updateComboBox(QComboBox *box, const QStringList &list, bool caseSensitive)
{
    QStringList updated = list;
    const QString text = box->currentText();
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (!text.isEmpty() && !updated.contains(text, cs)) {
        updated.prepend(text);
        while (updated.size() > 10)
            updated.removeLast();
    }
    popup::setRecentRows(box, updated);
    if (!text.isEmpty()) {
        const QSignalBlocker block(box);
        box->setCurrentIndex(box->findText(text, caseSensitive ? Qt::MatchFixedString | Qt::MatchCaseSensitive
                                                               : Qt::MatchFixedString));
        box->setEditText(text);
    }
    return updated;
}

QString Window1::getStringNumeric(const QString &text)
{
    // Digits and the last dot.
    const qsizetype lastDot = text.lastIndexOf(QLatin1Char('.'));
    QString numeric;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i).isDigit() || i == lastDot)
            numeric.append(text.at(i));
    return numeric;
}

void Window1::OperatorCell_Choose(int row, const QString &op)
{
    if (row < 0 || row >= m_EditOwnTags->rowCount())
        return;
    QString chosen = op;
    if (chosen.isEmpty()) {
        m_EditOwnTags->selectRow(row);
        QMenu menu(this);
        for (const QString &choice : {QStringLiteral("="), QStringLiteral("+="), QStringLiteral("-=")})
            menu.addAction(choice);
        QAction *picked = menu.exec(QCursor::pos());
        if (!picked)
            return;
        chosen = picked->text();
    }
    QTableWidgetItem *cell = m_EditOwnTags->item(row, 1);
    if (!cell)
        return;
    cell->setData(Qt::UserRole, chosen);
    cell->setText(chosen);
}

bool Window1::LensNumber_KeyDown(QComboBox *box, QKeyEvent *key)
{
    const LensKeyDecision d = lensNumberKey(box->currentText(), key->text(), key->key());
    if (d.leavesPreset)
        popup::select(m_PopupMenuCamera, -1);
    if (!d.replacement.isEmpty())
        box->setEditText(d.replacement);
    return d.refuse;
}

void Window1::LensNumber_FocusLost(QComboBox *box)
{
    box->setEditText(getStringNumeric(box->currentText()));
    RecentBox_Commit(box, false);
    // A focal length without its aperture gets "0.0" so the row is complete.
    const QList<QPair<QComboBox *, QComboBox *>> rows = {{m_LensFocalMin, m_LensApertureFMin},
                                                         {m_LensFocalMax, m_LensApertureFMax}};
    for (const auto &[focal, aperture] : rows)
        if ((box == focal || box == aperture) && aperture->currentText().isEmpty()
            && !focal->currentText().isEmpty())
            aperture->setEditText(QStringLiteral("0.0"));
}

void Window1::FreeTagName_Edited(QTableWidgetItem *cell)
{
    const QString marked = markedTagName(cell->text(), app().exifTags);
    if (marked == cell->text())
        return;
    const QSignalBlocker block(m_EditOwnTags);
    cell->setText(marked);
    QFont font = cell->font();
    font.setItalic(true);
    cell->setFont(font);
}
