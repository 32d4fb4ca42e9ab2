#pragma once
// Runs a dialog modally, or, when tests asked for it (seams::setAutoCloseModals), returns
// at once as if it had been closed. Also: work that must wait until no modal window is open.

#include <functional>

class QDialog;
class QObject;
class QWidget;

// Runs `dialog` modally. Opened over another modal window it belongs to that window, so a
// window manager keeps it in front where it can be answered. Once the program is ending (see
// answerModalWindowsForEnding) it is closed at once, unanswered.
int execModal(QDialog &dialog);

// The program is ending with nobody to answer (SIGTERM, the session's end): every modal window
// open now is closed as it would be without an answer (a message with its only button, a
// question as not agreed, a file dialog as cancelled), and every one opened from here on too,
// so that no wait for a click holds the program.
void answerModalWindowsForEnding();

// Makes `window` belong to the window of `owner` (nothing when `owner` is none), so that a
// window manager keeps it in front of that window: a click on the owner does not cover it.
void keepAbove(QWidget &window, QWidget *owner);

// Runs `action` from the event loop once no modal window is open, nor the loop of one that
// was just answered, and `busy` (when given) says false: at the next turn when that is so,
// otherwise as soon as it is. Nothing runs when `context` ends first.
void whenNoModalWindow(QObject *context, std::function<void()> action, std::function<bool()> busy = {});
