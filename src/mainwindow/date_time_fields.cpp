// The date and time fields of the Dates and Times page: their lengths, and the label in
// front of the shift row, which says whether the shift is fixed or an interval per file.
#include "mainwindow/window1.h"

#include "app/app.h"
#include "mainwindow/date_time_check.h"
#include "mainwindow/window_colours.h"
#include "platform/appearance.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

void Window1::checkDateTime()
{
    QStringList setTo;
    for (QLineEdit *field : {m_EditYear, m_EditMonth, m_EditDay, m_EditHour, m_EditMinute,
                             m_EditSecond, m_EditSubSecond})
        setTo.append(field->text());
    const DateTimeCheck check = ::checkDateTime(setTo, app().useDate, isDarkAppearance());
    m_StaticText16->setText(check.labelText);
    nameShiftFields();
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
