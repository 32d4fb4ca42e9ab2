// The colours the form gives its labels when it is created. Text fields and areas follow
// the palette, so that typed text stays readable in a dark appearance.
#include "mainwindow/window1.h"
#include "mainwindow/window_colours.h"

#include "platform/appearance.h"

#include <QLabel>
#include <QPalette>

void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

void Window1::applyColours()
{
    setTextColour(m_ProcInfo, colours::statusLine);
    setTextColour(m_lblVersion, colours::versionLabel);
    setTextColour(m_StaticText10, colours::formatHint);
    setTextColour(m_Label02, colours::formatHint);
    setTextColour(m_lblSetfile, colours::warning);
    // The preset labels' dark green cannot be read on a dark window; there they take a
    // lighter green of the same hue.
    const QColor presetGreen = isDarkAppearance() ? colours::presetLabelDark : colours::presetLabel;
    for (QLabel *label : {m_Label12, m_Label9, m_Label10, m_Label11})
        setTextColour(label, presetGreen);
}
