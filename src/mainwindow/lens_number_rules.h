#pragma once
// Typing into the four lens number fields (focal lengths and apertures): plain numbers with
// at most one decimal point.

#include <QString>

struct LensKeyDecision {
    bool refuse = false;         // the key does not reach the field
    bool leavesPreset = false;   // the camera preset menu loses its selection
    QString replacement;         // when not empty: the field's new text (the key is refused)
};

// `text` is the field's text before the key; `keyText` the key's character (may be empty),
// `qtKey` Qt's key code.
LensKeyDecision lensNumberKey(const QString &text, const QString &keyText, int qtKey);
