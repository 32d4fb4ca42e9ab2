// The date-source menu: where each file's new date comes from. Choosing a source empties
// and locks the fields that source does not use and opens the ones it needs; leaving it
// restores enabled states only, never a text or value it cleared.
#include "mainwindow/window1.h"

#include "app/app.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

void setEnabledAll(std::initializer_list<QWidget *> widgets, bool enabled)
{
    for (QWidget *w : widgets)
        w->setEnabled(enabled);
}

// Dates read from names: year, month, day, hour, minute, second and sub-second.
const char *const kDefaultNamePattern = "%Y%m%d%h%i%s%x";

} // namespace

void Window1::PopupMenuDates_SelectionChanged(QComboBox *menu)
{
    const int mode = menu->currentIndex();
    if (menu->count() > 0 && mode >= 0) {
        app().useDate = mode;
        const std::initializer_list<QLineEdit *> dateFields = {
            m_EditYear, m_EditMonth, m_EditDay, m_EditHour, m_EditMinute, m_EditSecond,
            m_EditSubSecond, m_EditDay1, m_EditHour1, m_EditMinute1, m_EditSecond1, m_EditSubSecond1};
        const std::initializer_list<QWidget *> geotagControls = {
            m_EditCaption, m_PopupMenuGeotag, m_GeoLatitude, m_GeoLongitude, m_GeoElevation, m_btnGeotag};
        if (mode == 0) {
            for (QLineEdit *field : dateFields)
                field->setEnabled(true);
            setEnabledAll({m_CheckBoxCreateDate, m_CheckBoxCreateDateFile, m_CheckBoxModifyDateFile,
                           m_CheckBoxPreserve}, true);
            m_EditFilenamePattern->setEditText(QString());
            m_EditFilenamePattern->setEnabled(false);
            m_EditEXIFdate->setEditText(QString());
            m_EditEXIFdate->setEnabled(false);
            setEnabledAll(geotagControls, true);
        } else {
            // Every text change of a set-to field re-runs the shift label on its own.
            for (QLineEdit *field : dateFields) {
                field->clear();
                field->setEnabled(false);
            }
            m_CheckBoxCreateDate->setChecked(true);
            m_CheckBoxCreateDate->setEnabled(false);

            if (mode == 1) {
                m_CheckBoxCreateDateFile->setEnabled(false);
                m_CheckBoxCreateDateFile->setChecked(false);
            } else {
                m_CheckBoxCreateDateFile->setEnabled(true);
            }

            if (mode == 2) {
                m_CheckBoxModifyDateFile->setEnabled(false);
                m_CheckBoxModifyDateFile->setChecked(false);
                m_CheckBoxPreserve->setChecked(true);
                m_CheckBoxPreserve->setEnabled(false);
            } else {
                m_CheckBoxModifyDateFile->setEnabled(true);
                m_CheckBoxPreserve->setEnabled(true);
            }

            if (mode == 3 || mode == 4) {
                // The day and the time of day are taken from here for names that lack them.
                setEnabledAll({m_EditDay, m_EditHour, m_EditMinute, m_EditSecond, m_EditSubSecond,
                               m_EditHour1, m_EditMinute1, m_EditSecond1, m_EditSubSecond1}, true);
                m_CheckBoxPreserve->setChecked(true);
                m_CheckBoxPreserve->setEnabled(false);
                m_EditFilenamePattern->setEditText(QString::fromLatin1(kDefaultNamePattern));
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

            if (mode == 6) {
                // The side file brings its own description and position.
                m_EditCaption->clear();
                m_EditCaption->setEnabled(false);
                m_CheckBoxCreateDate->setChecked(true);
                m_CheckBoxCreateDate->setEnabled(true);
                m_PopupMenuGeotag->setEnabled(false);
                for (QLineEdit *field : {m_GeoLatitude, m_GeoLongitude, m_GeoElevation}) {
                    field->clear();
                    field->setEnabled(false);
                }
                m_btnGeotag->setEnabled(false);
            } else {
                setEnabledAll(geotagControls, true);
            }
        }
    }
    checkDateTime();
}
