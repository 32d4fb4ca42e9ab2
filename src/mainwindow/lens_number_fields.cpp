// The four lens number fields of the Camera page (focal lengths and the apertures at them):
// typing keeps them short plain numbers, leaving one cleans it, and a focal length without
// its aperture gets "0.0" so the lens row is complete.
#include "mainwindow/window1.h"

#include "mainwindow/lens_number_rules.h"
#include "app/popup_rows.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

QString Window1::getStringNumeric(const QString &text)
{
    return numericText(text);
}

bool Window1::LensNumber_KeyDown(QComboBox *box, QKeyEvent *key)
{
    const LensKeyDecision d = lensNumberKey(box->currentText(), key->text(), key->key());
    if (d.text != box->currentText())
        box->setEditText(d.text);
    if (d.accepted) {
        // The key always goes in at the end, whatever was selected.
        if (QLineEdit *edit = box->lineEdit()) {
            edit->deselect();
            edit->end(false);
        }
    }
    if (d.leavesPreset)
        popup::select(m_PopupMenuCamera, -1);
    return d.drop;
}

void Window1::LensNumber_FocusLost(QComboBox *box)
{
    const bool focal = box == m_LensFocalMin || box == m_LensFocalMax;
    QComboBox *aperture = box == m_LensFocalMin ? m_LensApertureFMin
        : box == m_LensFocalMax                 ? m_LensApertureFMax
                                                : box;
    QComboBox *focalBox = box == m_LensApertureFMin ? m_LensFocalMin
        : box == m_LensApertureFMax                 ? m_LensFocalMax
                                                    : box;
    box->setEditText(getStringNumeric(box->currentText()));
    const bool completes = aperture->currentText().isEmpty() && !focalBox->currentText().isEmpty();
    if (focal) {
        RecentBox_Commit(box);
        if (completes)
            aperture->setEditText(QStringLiteral("0.0"));
    } else {
        // The aperture's own "0.0" is recorded with it.
        if (completes)
            box->setEditText(QStringLiteral("0.0"));
        RecentBox_Commit(box);
    }
}
