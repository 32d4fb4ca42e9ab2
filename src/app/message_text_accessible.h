#pragma once
// What assistive technology reads of the message text: its whole text as its name, as a
// label's, and a read-only text interface, so a screen reader can move through it by line or
// word and find where each character is drawn. Nothing is copied or laid out until asked for.

// Lets QAccessible make the message text's interface; once is enough, later calls do nothing.
void installMessageTextAccessibility();
