// The toolbar's commands, the page change of the tab panel and the document-name auto-fill.
#include "mainwindow/window1.h"

#include "app/app.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>

void Window1::Toolbar11_Pressed(Toolbar1 *, QAction *item)
{
    app().initSidebar();
    // A batch works through the list and the form; neither command may run under it.
    if (app().isProcessing || !item)
        return;
    const QString name = item->objectName().toLower();
    if (name == QStringLiteral("tbstartover")) {
        app().initFields(QStringLiteral("A"));
    } else if (name == QStringLiteral("tbprocess")) {
        // Settings that could not be written stop the command before the batch (the user
        // has been told why).
        if (!app().Preferences(QStringLiteral("S")))
            return;
        app().processBatch();
    }
}

void Window1::TabPanel1_PanelChanged(QTabWidget *panel)
{
    // In a removal mode the form stays on its first page, where the removal menu is.
    if (app().removeData > 0 && panel->currentIndex() > 0)
        panel->setCurrentIndex(0);
    app().Preferences(QStringLiteral("S"));
}

void Window1::CheckBoxAutoFill_ValueChanged(QCheckBox *box)
{
    if (box->isChecked() && !m_CheckBoxRename->isChecked()) {
        m_EditDocname->setEditText(QString());
        m_EditDocname->setEnabled(false);
    } else {
        m_EditDocname->setEnabled(true);
    }
}
