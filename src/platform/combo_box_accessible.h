#pragma once
// What assistive technology reads of a combo box. On Linux Qt names a combo box by the text it
// shows, so a filled box is announced by its value ("%d-%t-%x.%n") and two boxes with the same
// value cannot be told apart. Here a box's name is its caption: its accessible name, else the
// label whose buddy it is; the text it shows is its value. A box with neither keeps its text as
// its name, as before.

// Lets QAccessible make the combo boxes' interfaces; once is enough, later calls do nothing.
// Call it before the first combo box is read by assistive technology: an interface once made is
// kept for the box's life.
void installComboBoxAccessibility();
