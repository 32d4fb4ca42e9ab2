// The names assistive technology reads for the main window's controls; none of it is drawn.
// Each field that stands beside a caption is that caption's buddy, so the caption names it and a
// screen reader finds the caption through the label relation. The fields that stand beside no
// caption of their own take a name made of their row's caption and their own part.
#include "mainwindow/window1.h"

#include "app/app.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableWidget>

namespace {

// "Set to Date/Time: Year".
QString partOf(const QString &row, const QString &part) { return row + QStringLiteral(": ") + part; }

void tieCaption(QLabel *caption, QWidget *field)
{
    caption->setBuddy(field);
    // The line edit of an editable box is the box's focused part for assistive technology, and
    // answers to the same caption.
    if (auto *box = qobject_cast<QComboBox *>(field); box && box->lineEdit())
        box->lineEdit()->setAccessibleName(caption->text());
}

void nameRow(const QString &row, const QList<QPair<QLineEdit *, QString>> &parts)
{
    for (const auto &[field, part] : parts)
        field->setAccessibleName(partOf(row, part));
}

} // namespace

void Window1::nameControls()
{
    const QPair<QLabel *, QWidget *> captioned[] = {
        // General Info
        {m_StaticText18, m_EditCaption},
        {m_StaticText24, m_EditDocname},
        {m_Label12, m_PopupMenuArtist},
        {m_StaticText1, m_EditArtist},
        {m_StaticText2, m_EditCopyright},
        {m_StaticText25, m_EditComment},
        {m_Label13, m_PopupMenuRemove},
        // Dates and Times; the two date rows are tied to their first field
        {m_Label1, m_PopupMenuDates},
        {m_StaticText3, m_EditYear},
        {m_StaticText16, m_EditDay1},
        {m_Label01, m_EditEXIFdate},
        {m_StaticText32, m_EditFilenamePattern},
        // Keywords and Geotags
        {m_Label9, m_PopupMenuKeywords},
        {m_StaticText4, m_EditKeyword},
        {m_Label10, m_PopupMenuGeotag},
        {m_StaticText19, m_GeoLatitude},
        {m_StaticText20, m_GeoLongitude},
        {m_Label2, m_GeoElevation},
        // Camera
        {m_Label11, m_PopupMenuCamera},
        {m_StaticText21, m_CameraMake},
        {m_StaticText22, m_CameraModel},
        {m_StaticText23, m_EditExtraInfo},
        {m_Label3, m_LensMake},
        {m_Label4, m_LensModel},
        {m_Label5, m_LensFocalMin},
        {m_Label7, m_LensApertureFMin},
        {m_Label6, m_LensFocalMax},
        {m_Label8, m_LensApertureFMax},
    };
    for (const auto &[caption, field] : captioned)
        tieCaption(caption, field);

    // Both Auto-fill boxes read "Auto-fill" on the page; each is told by the field it fills.
    m_CheckBoxAutoFill1->setAccessibleName(partOf(m_StaticText18->text(), m_CheckBoxAutoFill1->text()));
    m_CheckBoxAutoFill->setAccessibleName(partOf(m_StaticText24->text(), m_CheckBoxAutoFill->text()));

    nameRow(m_StaticText3->text(), {{m_EditYear, App::ltFieldYear()},
                                    {m_EditMonth, App::ltFieldMonth()},
                                    {m_EditDay, App::ltFieldDay()},
                                    {m_EditHour, App::ltFieldHour()},
                                    {m_EditMinute, App::ltFieldMinute()},
                                    {m_EditSecond, App::ltFieldSecond()},
                                    {m_EditSubSecond, App::ltFieldSubSecond()}});
    nameShiftFields();

    m_FileList->setAccessibleName(App::ltFieldFiles());
    m_EditOwnTags->setAccessibleName(App::ltPanelTitle5());
    // The contacts menu stands beside the longitude field, under no caption of its own.
    m_PopupMenuAdrBook->setAccessibleName(App::ltTab1Addr());
}

void Window1::nameShiftFields()
{
    // The shift row's caption says whether the shift is fixed or an interval; its fields say the same.
    nameRow(m_StaticText16->text(), {{m_EditDay1, App::ltFieldDays()},
                                     {m_EditHour1, App::ltFieldHours()},
                                     {m_EditMinute1, App::ltFieldMinutes()},
                                     {m_EditSecond1, App::ltFieldSeconds()},
                                     {m_EditSubSecond1, App::ltFieldSubSeconds()}});
}
