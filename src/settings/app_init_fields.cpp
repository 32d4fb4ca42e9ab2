// The reset of the file list and, for Start over, of the job form.
#include "app/app.h"
#include "app/popup_rows.h"
#include "mainwindow/window1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>

void App::initFields(const QString &mode)
{
    initSidebar();
    theFiles.clear();
    Window1 *w = Window1::instance();
    QListWidget *list = w->FileList();
    list->clear();
    list->addItem(App::ltDragFiles());
    list->setProperty("ColumnWidths", QStringLiteral("100%"));
    if (mode.compare(QLatin1String("A"), Qt::CaseInsensitive) != 0)
        return;

    // Start over: the job's fields return to their start values. Caption, artist and
    // copyright, the two mode menus, the contacts menu and the free-tag grid stay as they are.
    w->EditDocname()->setEditText(QString());
    for (QCheckBox *box : {w->CheckBoxAutoFill1(), w->CheckBoxRename(), w->CheckBoxAutoFill()})
        box->setChecked(false);
    w->EditComment()->setPlainText(QString());
    w->CheckBoxOverwrite()->setChecked(true);
    for (QLineEdit *field : {w->EditYear(), w->EditMonth(), w->EditDay(), w->EditHour(),
                             w->EditMinute(), w->EditSecond(), w->EditSubSecond(), w->EditDay1(),
                             w->EditHour1(), w->EditMinute1(), w->EditSecond1(), w->EditSubSecond1()})
        field->setText(QString());
    w->EditFilenamePattern()->setEditText(QString());
    w->EditEXIFdate()->setEditText(QString());
    w->CheckBoxCreateDate()->setChecked(true);
    w->CheckBoxCreateDateFile()->setChecked(false);
    w->CheckBoxPreserve()->setChecked(true);
    w->CheckBoxModifyDateFile()->setChecked(false);
    w->EditKeyword()->setPlainText(QString());
    w->RadioReplace()->setChecked(true);
    w->RadioAppend()->setChecked(false);
    w->CheckBoxRemove()->setChecked(false);
    for (QLineEdit *field : {w->GeoLatitude(), w->GeoLongitude(), w->GeoElevation()})
        field->setText(QString());
    w->CheckBoxAddress()->setChecked(false);
    for (QComboBox *box : {w->CameraMake(), w->CameraModel(), w->EditExtraInfo(), w->LensMake(),
                           w->LensModel(), w->LensFocalMin(), w->LensFocalMax(),
                           w->LensApertureFMin(), w->LensApertureFMax()})
        box->setEditText(QString());
    w->ProcInfo()->clear();
    // No preset is chosen any more; nothing is applied, saved or removed by that.
    for (QComboBox *menu : {w->PopupMenuArtist(), w->PopupMenuKeywords(), w->PopupMenuGeotag(),
                            w->PopupMenuCamera()})
        popup::select(menu, -1);
}
