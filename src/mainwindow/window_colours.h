#pragma once
// The accent colours of the main window's labels, and the helper that sets a label's text
// colour.

#include <QColor>

class QWidget;

namespace colours {
inline const QColor statusLine{0x7E, 0x01, 0x00};
inline const QColor formatHint{0x7E, 0x00, 0x00};
inline const QColor darkAccent{0xFF, 0x80, 0x00}; // status line and hints in a dark appearance
inline const QColor warning{0xFF, 0x26, 0x00};
inline const QColor versionLabel{0x92, 0x92, 0x92};
inline const QColor presetLabel{0x00, 0x41, 0x00};
inline const QColor presetLabelDark{0x5B, 0xC8, 0x5B};
inline const QColor shiftLabelFixed{0xFF, 0x00, 0x00};
} // namespace colours

void setTextColour(QWidget *widget, const QColor &colour);
