// Handlers of the fields beside the keyword and geotag preset menus: typing in a preset's
// field leaves the preset (the menu shows none, the remove row still knows it), the keyword
// field keeps its text normalised, and the case buttons change the keywords' letter case.
#include "mainwindow/window1.h"

#include "app/app.h"
#include "mainwindow/map_engine_start.h"
#include "mainwindow/win_geodata.h"
#include "app/popup_rows.h"
#include "presets/preset_records.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

void Window1::EditKeyword_FocusLost(QPlainTextEdit *)
{
    app().arrangeKeywords();
}

bool Window1::EditKeyword_KeyDown(QPlainTextEdit *, const QString &)
{
    popup::select(m_PopupMenuKeywords, -1);
    return false;
}

bool Window1::GeoLatitude_KeyDown(QLineEdit *, const QString &)
{
    popup::select(m_PopupMenuGeotag, -1);
    return false;
}

bool Window1::GeoLongitude_KeyDown(QLineEdit *, const QString &)
{
    popup::select(m_PopupMenuGeotag, -1);
    return false;
}

bool Window1::GeoElevation_KeyDown(QLineEdit *, const QString &)
{
    popup::select(m_PopupMenuGeotag, -1);
    return false;
}

void Window1::BtnTitleCase_Pressed(QPushButton *)
{
    // Normalised first, so the case change keeps the sorted list and its separators.
    app().arrangeKeywords();
    m_EditKeyword->setPlainText(titleCase(m_EditKeyword->toPlainText()));
}

void Window1::BtnTitleCase1_Pressed(QPushButton *)
{
    app().arrangeKeywords();
    m_EditKeyword->setPlainText(m_EditKeyword->toPlainText().toLower());
}

void Window1::btnGeotag_Pressed(QPushButton *)
{
    // The map window fills the geotag fields, and it waits in a loop of its own, which would
    // hold a batch: refused while one runs, as the other commands that change the form are.
    if (app().isProcessing)
        return;
    // The map's web engine would end the whole program where it cannot start: the user is
    // told why instead, and keeps the list and the form.
    if (!mapEngineCanStartHere()) {
        app().showMessage(App::ltErrorMapAsRoot(), QString());
        return;
    }
    // What the map window changes when it closes is its own business.
    winGeodata::instance()->ShowModal();
}
