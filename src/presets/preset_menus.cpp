// The four preset menus of the main window (artist, keywords, geotags, camera): their rows,
// and what choosing a preset, the save row or the remove row does. The four are one
// mechanism; a PresetKind says what differs. Decisions about records live in
// preset_records; this file reads the form, calls them and writes back.
#include "mainwindow/window1.h"

#include "app/app.h"
#include "app/popup_rows.h"
#include "presets/preset_records.h"
#include "presets/save_as_set.h"
#include "settings/preference_format.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <functional>

namespace {

const QString SaveTag = QStringLiteral("save");
const QString DeleteTag = QStringLiteral("delete");

// What one preset menu works on.
struct PresetKind {
    QComboBox *menu;
    QStringList &records;
    int firstPreset;          // entries before it are no presets (the default coordinates)
    qint64 &lastUsed;         // entry index of the preset loaded last, -1 for none
    void (Window1::*build)(const QString &);
    int fieldCount;           // the name included
    std::function<bool()> hasSomethingToSave;
    std::function<QStringList()> fieldsToSave; // fields 2 and following, from the form
    std::function<void(const QStringList &)> load; // all fields, padded to fieldCount
};

bool blank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// Selects a row from code and runs the menu's handler for it, as a user's choice would:
// a preset row loads that preset, -1 does nothing.
void selectRow(Window1 *w, QComboBox *menu, int row)
{
    popup::select(menu, row);
    w->PresetMenu_SelectionChanged(menu);
}

// The menu row that shows the entry, or -1.
int rowOfEntry(const QComboBox *menu, qint64 entry)
{
    for (int row = 0; row < menu->count(); ++row) {
        const QVariant tag = menu->itemData(row);
        if (tag.typeId() == QMetaType::Int && tag.toInt() == entry)
            return row;
    }
    return -1;
}

// Rows: one per preset in name order (the row remembers its entry), a separator, the save
// row and, once a preset exists, the remove row. Then the preset named `select` (ignoring
// letter case, the last of equal names) is selected and thereby loaded.
void buildPresetMenu(Window1 *w, QComboBox *menu, QStringList &records, int firstPreset,
                     const QString &saveRow, const QString &select, qint64 &lastUsed)
{
    sortPresetRecords(records, firstPreset);
    popup::clearRows(menu);
    int selectedRow = -1;
    int selectedEntry = -1;
    for (int i = firstPreset; i < records.size(); ++i) {
        if (isBlankPreset(records.at(i)))
            continue;
        const QString name = presetName(records.at(i));
        if (!select.isEmpty() && QString::compare(name, select, Qt::CaseInsensitive) == 0) {
            selectedRow = menu->count();
            selectedEntry = i;
        }
        popup::addRow(menu, name, i);
    }
    popup::addSeparator(menu);
    popup::addRow(menu, saveRow, SaveTag);
    if (menu->count() > 2)
        popup::addRow(menu, App::ltPresetRemove(), DeleteTag);
    selectRow(w, menu, selectedRow);
    lastUsed = selectedRow >= 0 ? selectedEntry : -1;
}

void savePreset(Window1 *w, const PresetKind &kind)
{
    if (!kind.hasSomethingToSave()) {
        (w->*kind.build)(w->newSetName);
        return;
    }
    QStringList names;
    for (int i = kind.firstPreset; i < kind.records.size(); ++i) {
        if (!isBlankPreset(kind.records.at(i)))
            names.append(presetName(kind.records.at(i)));
    }
    {
        SaveAsSet dialog(w);
        popup::setRecentRows(dialog.ComboBox1(), names);
        w->newSetName.clear();
        dialog.ShowModal();
    }
    if (w->newSetName.isEmpty()) {
        (w->*kind.build)(w->newSetName);
        return;
    }
    const QStringList fields = QStringList{w->newSetName} + kind.fieldsToSave();
    storePreset(kind.records, makePresetRecord(fields), kind.firstPreset,
                {defaultLatitude(), defaultLongitude()});
    app().Preferences(QStringLiteral("S"));
    (w->*kind.build)(w->newSetName);
}

void removeLastUsedPreset(Window1 *w, const PresetKind &kind)
{
    const qint64 entry = kind.lastUsed;
    if (entry < kind.firstPreset || entry >= kind.records.size())
        return;
    // The last used preset comes back into the form first, whatever was typed since.
    selectRow(w, kind.menu, rowOfEntry(kind.menu, entry));
    removePreset(kind.records, presetName(kind.records.at(entry)), kind.firstPreset);
    app().Preferences(QStringLiteral("S"));
    (w->*kind.build)(QString());
    selectRow(w, kind.menu, -1);
}

void runPresetMenu(Window1 *w, const PresetKind &kind)
{
    const int row = kind.menu->currentIndex();
    if (row < 0 || kind.menu->count() == 0)
        return;
    const QVariant tag = kind.menu->itemData(row);
    if (tag.typeId() == QMetaType::QString) {
        if (tag.toString().compare(SaveTag, Qt::CaseInsensitive) == 0)
            savePreset(w, kind);
        else if (tag.toString().compare(DeleteTag, Qt::CaseInsensitive) == 0)
            removeLastUsedPreset(w, kind);
        return;
    }
    if (tag.typeId() != QMetaType::Int)
        return; // the separator stands for no preset
    const int entry = tag.toInt();
    if (entry < kind.firstPreset || entry >= kind.records.size())
        return;
    kind.lastUsed = entry;
    kind.load(presetFields(kind.records.at(entry), kind.fieldCount));
}

} // namespace

void Window1::buildPopSetArtist(const QString &select)
{
    buildPresetMenu(this, m_PopupMenuArtist, app().setArtist, 0, App::ltPresetArtist(), select,
                    popSelectedArtist);
}

void Window1::buildPopSetKeywords(const QString &select)
{
    buildPresetMenu(this, m_PopupMenuKeywords, app().setKeywords, 0, App::ltPresetKeywords(), select,
                    popSelectedKeywords);
}

void Window1::buildPopSetGeotags(const QString &select)
{
    // Entries 0 and 1 are the default coordinates; the presets follow them.
    buildPresetMenu(this, m_PopupMenuGeotag, app().setCoords, 2, App::ltPresetGeotags(), select,
                    popSelectedGeotag);
}

void Window1::buildPopSetCamera(const QString &select)
{
    buildPresetMenu(this, m_PopupMenuCamera, app().setCamera, 0, App::ltPresetCamera(), select,
                    popSelectedCamera);
}

void Window1::PresetMenu_SelectionChanged(QComboBox *menu)
{
    if (menu == m_PopupMenuArtist)
        PopupMenuArtist_SelectionChanged(menu);
    else if (menu == m_PopupMenuKeywords)
        PopupMenuKeywords_SelectionChanged(menu);
    else if (menu == m_PopupMenuGeotag)
        PopupMenuGeotag_SelectionChanged(menu);
    else if (menu == m_PopupMenuCamera)
        PopupMenuCamera_SelectionChanged(menu);
}

void Window1::PopupMenuArtist_SelectionChanged(QComboBox *)
{
    runPresetMenu(this, {
        m_PopupMenuArtist, app().setArtist, 0, popSelectedArtist, &Window1::buildPopSetArtist, 3,
        [this] { return !blank(m_EditArtist->currentText()) || !blank(m_EditCopyright->currentText()); },
        [this] {
            // The signs are stored spelt out, and the field shows what is stored.
            m_EditCopyright->setEditText(spellOutSigns(m_EditCopyright->currentText()));
            return QStringList{m_EditArtist->currentText(), m_EditCopyright->currentText()};
        },
        [this](const QStringList &f) {
            m_EditArtist->setEditText(f.at(1));
            m_EditCopyright->setEditText(f.at(2));
        }});
}

void Window1::PopupMenuKeywords_SelectionChanged(QComboBox *)
{
    // Loading keywords leaves the remove-keywords box and the replace/append choice alone.
    runPresetMenu(this, {
        m_PopupMenuKeywords, app().setKeywords, 0, popSelectedKeywords, &Window1::buildPopSetKeywords, 2,
        [this] { return !blank(m_EditKeyword->toPlainText()); },
        [this] { return QStringList{App::convertKeywords(m_EditKeyword->toPlainText())}; },
        [this](const QStringList &f) { m_EditKeyword->setPlainText(f.at(1)); }});
}

void Window1::PopupMenuGeotag_SelectionChanged(QComboBox *)
{
    runPresetMenu(this, {
        m_PopupMenuGeotag, app().setCoords, 2, popSelectedGeotag, &Window1::buildPopSetGeotags, 5,
        [this] { return !blank(m_GeoLatitude->text()) && !blank(m_GeoLongitude->text()); },
        [this] {
            const QString address = m_CheckBoxAddress->isChecked() ? m_EditComment->toPlainText() : QString();
            return QStringList{m_GeoLatitude->text(), m_GeoLongitude->text(), address, m_GeoElevation->text()};
        },
        [this](const QStringList &f) {
            m_GeoLatitude->setText(f.at(1));
            m_GeoLongitude->setText(f.at(2));
            m_GeoElevation->setText(f.at(4));
            if (!f.at(3).isEmpty()) {
                m_EditComment->setPlainText(f.at(3));
                m_CheckBoxAddress->setChecked(true);
            }
            // The position is no longer the chosen contact's.
            popup::select(m_PopupMenuAdrBook, m_PopupMenuAdrBook->count() > 0 ? 0 : -1);
            PopupMenuAdrBook_SelectionChanged(m_PopupMenuAdrBook);
        }});
}

void Window1::PopupMenuCamera_SelectionChanged(QComboBox *)
{
    const QList<QComboBox *> boxes = {m_CameraMake, m_CameraModel, m_EditExtraInfo, m_LensMake, m_LensModel,
                                      m_LensFocalMin, m_LensFocalMax, m_LensApertureFMin, m_LensApertureFMax};
    // The lens numbers are loaded and saved as they stand: no clean-up, no recent entries.
    runPresetMenu(this, {
        m_PopupMenuCamera, app().setCamera, 0, popSelectedCamera, &Window1::buildPopSetCamera, 10,
        [this] { return !blank(m_CameraMake->currentText()); },
        [boxes] {
            QStringList fields;
            for (const QComboBox *box : boxes)
                fields.append(box->currentText());
            return fields;
        },
        [boxes](const QStringList &f) {
            for (int i = 0; i < boxes.size(); ++i)
                boxes.at(i)->setEditText(f.at(i + 1));
        }});
}
