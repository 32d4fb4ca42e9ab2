#pragma once
// Scripting real modal windows in the tests: find an open message by its text, and act
// from the event loop once a window has come up (while the code under test waits in it).

#include "app/message_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace openwindows {

// The open message whose text is `text` (or starts with it), or nullptr.
inline Message *message(const QString &text)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<Message *>(w); m && m->isVisible() && m->StaticText1()->text().startsWith(text))
            return m;
    return nullptr;
}

// Runs `act` from the event loop once `ready` holds (checked every 10 ms, for 5 s at most).
inline void once(std::function<bool()> ready, std::function<void()> act, int triesLeft = 500)
{
    QTimer::singleShot(10, [=] {
        if (ready())
            act();
        else if (triesLeft > 0)
            once(ready, act, triesLeft - 1);
        else
            ADD_FAILURE() << "the awaited window never came";
    });
}

// Runs `act` on the message whose text starts with `text` once it is open.
inline void onMessage(const QString &text, std::function<void(Message *)> act)
{
    once([text] { return message(text) != nullptr; }, [text, act] { act(message(text)); });
}

} // namespace openwindows
