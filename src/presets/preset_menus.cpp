// The four preset menus of the main window: their rows and the loading of a chosen preset.
// (Saving and removing presets come with the preset-name dialog.)
#include "mainwindow/window1.h"

#include "app/app.h"
#include "mainwindow/popup_rows.h"
#include "presets/preset_records.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Rebuilds a preset menu from its records and selects the preset of that name; returns the
// selected row (-1 for none).
qint64 rebuildPresetMenu(QComboBox *menu, QStringList &records, const QString &saveRow,
                         const QString &select)
{
    sortPresetRecords(records);
    popup::clearRows(menu);
    int selected = -1;
    for (int i = 0; i < records.size(); ++i) {
        const QString name = presetName(records.at(i));
        popup::addRow(menu, name, i);
        if (!select.isEmpty() && name == select)
            selected = i;
    }
    popup::addSeparator(menu);
    popup::addRow(menu, saveRow, QStringLiteral("save"));
    if (!records.isEmpty())
        popup::addRow(menu, App::ltPresetRemove(), QStringLiteral("delete"));
    popup::select(menu, selected);
    return selected;
}

} // namespace

void Window1::buildPopSetArtist(const QString &select)
{
    popSelectedArtist = rebuildPresetMenu(m_PopupMenuArtist, app().setArtist, App::ltPresetArtist(), select);
}

void Window1::buildPopSetKeywords(const QString &select)
{
    popSelectedKeywords =
        rebuildPresetMenu(m_PopupMenuKeywords, app().setKeywords, App::ltPresetKeywords(), select);
}

void Window1::buildPopSetGeotags(const QString &select)
{
    // The first two entries are the default coordinates; the presets follow.
    QStringList &coords = app().setCoords;
    QStringList presets = coords.mid(2);
    popSelectedGeotag = rebuildPresetMenu(m_PopupMenuGeotag, presets, App::ltPresetGeotags(), select);
    if (coords.size() > 2)
        coords = coords.mid(0, 2) + presets;
}

void Window1::buildPopSetCamera(const QString &select)
{
    popSelectedCamera = rebuildPresetMenu(m_PopupMenuCamera, app().setCamera, App::ltPresetCamera(), select);
}

void Window1::PresetMenu_SelectionChanged(QComboBox *menu)
{
    const QVariant tag = menu->currentData();
    if (menu->currentIndex() < 0 || tag.typeId() != QMetaType::Int)
        return; // the save and remove rows come with the preset-name dialog
    const int index = tag.toInt();
    if (menu == m_PopupMenuArtist && index < app().setArtist.size()) {
        const QStringList fields = presetFields(app().setArtist.at(index), 3);
        m_EditArtist->setEditText(fields.at(1));
        m_EditCopyright->setEditText(fields.at(2));
        popSelectedArtist = index;
    } else if (menu == m_PopupMenuKeywords && index < app().setKeywords.size()) {
        m_EditKeyword->setPlainText(presetFields(app().setKeywords.at(index), 2).at(1));
        popSelectedKeywords = index;
    } else if (menu == m_PopupMenuGeotag && index + 2 < app().setCoords.size()) {
        const QStringList fields = presetFields(app().setCoords.at(index + 2), 5);
        m_GeoLatitude->setText(fields.at(1));
        m_GeoLongitude->setText(fields.at(2));
        m_GeoElevation->setText(fields.at(3));
        if (!fields.at(4).isEmpty()) {
            m_EditComment->setPlainText(fields.at(4));
            m_CheckBoxAddress->setChecked(true);
            popup::select(m_PopupMenuAdrBook, 0);
        }
        popSelectedGeotag = index;
    } else if (menu == m_PopupMenuCamera && index < app().setCamera.size()) {
        const QStringList fields = presetFields(app().setCamera.at(index), 10);
        const QList<QComboBox *> boxes = {m_CameraMake, m_CameraModel, m_EditExtraInfo,
                                          m_LensMake, m_LensModel, m_LensFocalMin,
                                          m_LensFocalMax, m_LensApertureFMin, m_LensApertureFMax};
        for (int i = 0; i < boxes.size(); ++i)
            boxes.at(i)->setEditText(fields.at(i + 1));
        popSelectedCamera = index;
    }
}

void Window1::EditKeyword_FocusLost(QPlainTextEdit *)
{
    app().arrangeKeywords();
}

void Window1::BtnTitleCase_Pressed(QPushButton *)
{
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
    // The map window comes with the map picker.
}
