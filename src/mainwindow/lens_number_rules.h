#pragma once
// Typing into the four lens number fields (focal lengths and apertures): short plain numbers
// with one decimal point, cleaned when the field is left.

#include <QString>

struct LensKeyDecision {
    QString text;              // the field's text before the key goes in (trimmed, maybe cut)
    bool accepted = false;     // a digit or decimal point: it goes in at the end of the text
    bool drop = false;         // the key does not reach the field
    bool leavesPreset = false; // the camera preset menu loses its selection
};

// `text` is the field's text before the key; `keyText` the key's character (may be empty),
// `qtKey` Qt's key code. A digit, or "." / "," while the text holds no ".", is accepted:
// a text of more than 4 characters is cut to 4 first (so the key replaces the fifth), and a
// "," already typed becomes ".". Return and Enter pass untouched; the editing and moving
// keys pass but leave the preset; every other key is dropped and leaves the preset.
LensKeyDecision lensNumberKey(const QString &text, const QString &keyText, int qtKey);

// The text with only its ASCII digits and its last "." (that one too when it ends the text),
// each "," read as a "." first.
QString numericText(const QString &text);
